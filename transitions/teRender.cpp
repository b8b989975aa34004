/*
 * Supplies the pictures and the overlay a transition run uses. RenderControl copies a control's
 * own picture when the control implements TransitionPictureSource and has no other visible child;
 * otherwise it paints the widget tree with QWidget::render. Both paths write into a black RGB32
 * frame from newFramePicture, which throws when allocation fails. TTERenderWindow only copies its
 * surface in paint events, and IsWindowAreaObscured climbs from a widget to its top-level window,
 * checking siblings stacked above and each parent's bounds.
 */
#include "transitions/teRender.h"

#include "transitions/RasterKit.h"
#include "transitions/TransEff.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

TTERenderWindow::TTERenderWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("teRenderWindow"));
    setWindowTitle(QStringLiteral("teRenderWindow"));
    // Every pixel comes from the surface: Qt need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    hide();
}

void TTERenderWindow::setSurface(const QImage* surface) {
    surface_ = surface;
}

void TTERenderWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect r = event->rect();
    // Surface pixels map one to one onto widget pixels, so only the exposed rectangle is copied,
    // to the same place.
    if (surface_)
        painter.drawImage(r, *surface_, r);
    else
        painter.fillRect(r, QColor(128, 0, 128));
}

namespace {

// A visible non-window child other than skip would be missing from the control's own picture, so
// RenderControl then falls back to renderTree.
bool hasOtherVisibleChildren(const QWidget* control, const QWidget* skip) {
    for (const QObject* o : control->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (w && w != skip && !w->isWindow() && w->isVisible())
            return true;
    }
    return false;
}

// Renders the control and its children, bottom to top, leaving out `skip`.
void renderTree(QWidget* control, const QRect& rect, const QWidget* skip, QImage& target) {
    QPainter painter(&target);
    // The control is painted first without its children; the children are then painted in
    // child-list order, which is their stacking order from bottom to top.
    control->render(&painter, QPoint(0, 0), QRegion(rect), QWidget::DrawWindowBackground);
    for (QObject* o : control->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child == skip || child->isWindow() || !child->isVisible())
            continue;
        const QRect part = child->geometry().intersected(rect);
        if (part.isEmpty())
            continue;
        // With rect (10, 10, 100, 100) and a child at (50, 20) sized 80 x 80, part is (50, 20, 60,
        // 80), drawn at (40, 10) from the child's region (0, 0, 60, 80).
        child->render(&painter, part.topLeft() - rect.topLeft(), QRegion(part.translated(-child->pos())),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
}

} // namespace

QImage RenderControl(QWidget* control, const QRect& rect, const QWidget* skip) {
    // The picture is made first, so the early return still yields a black picture of rect's size.
    QImage image = newFramePicture(rect.width(), rect.height());
    if (!control || rect.isEmpty())
        return image;
    const auto* source = dynamic_cast<const TransitionPictureSource*>(control);
    if (source && !hasOtherVisibleChildren(control, skip)) {
        QImage picture = source->transitionPicture();
        if (picture.format() != QImage::Format_RGB32)
            picture = picture.convertToFormat(QImage::Format_RGB32);
        // Only the part of rect inside the control is copied; the rest stays black.
        const QRect inside = rect.intersected(control->rect());
        lvraster::copyRect(image, inside.topLeft() - rect.topLeft(), picture, inside);
        return image;
    }
    renderTree(control, rect, skip, image);
    return image;
}

QImage newFramePicture(int width, int height, bool black) {
    QImage image = lvraster::recycledImage(width, height, QImage::Format_RGB32);
    // A zero or negative size gives a null picture without an error.
    if (width > 0 && height > 0 && image.isNull())
        throw ETransitionEffectError(
            QStringLiteral("Not enough memory for a picture of %1 x %2 pixels").arg(width).arg(height));
    if (black)
        image.fill(0xFF000000u);
    return image;
}

QImage CreateSolidBitmap(const QWidget* control, int width, int height, const QColor& color) {
    QColor fill = color;
    if (!fill.isValid())
        fill = control ? control->palette().color(control->backgroundRole()) : QColor(Qt::black);
    QImage image = newFramePicture(width, height);
    image.fill(lvraster::opaque(fill.rgb()));
    return image;
}

int RowBytes(int width, int bitsPerPixel, int alignment) {
    if (width <= 0 || bitsPerPixel <= 0 || alignment <= 0)
        return 0;
    // The product is widened to avoid int overflow; for example, width 10 at 24 bits with
    // alignment 32 gives 271, then 256 bits, which is 32 bytes.
    const long long bits = static_cast<long long>(width) * bitsPerPixel + alignment - 1;
    return static_cast<int>(bits / alignment * alignment / 8);
}

bool IsWindowAreaObscured(const QWidget* window, const QWidget* skip, const QRect& screenRect) {
    // With a null window the loop does not run and the answer is false; otherwise the return
    // inside the loop ends it at the first widget without a parent.
    for (const QWidget* w = window; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
        if (!parent) {
            const QScreen* screen = w->screen();
            // At the top, the area counts as obscured when it is not wholly on the widget's
            // screen; a widget with no screen gives false.
            return screen && !screen->geometry().contains(screenRect);
        }
        // Siblings later in the child list are stacked above w.
        const QObjectList& siblings = parent->children();
        // This turns true once w itself is passed, so only siblings stacked above w are tested.
        bool above = false;
        for (const QObject* o : siblings) {
            if (o == w) {
                above = true;
                continue;
            }
            const auto* sibling = qobject_cast<const QWidget*>(o);
            if (!above || !sibling || sibling == skip || sibling->isWindow() || !sibling->isVisible())
                continue;
            const QRect siblingOnScreen(sibling->mapToGlobal(QPoint(0, 0)), sibling->size());
            if (siblingOnScreen.intersects(screenRect))
                return true;
        }
        const QRect parentOnScreen(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        if (!parentOnScreen.contains(screenRect))
            return true;
    }
    return false;
}

void RefreshWindowTree(QWidget* window) {
    if (window && window->isVisible())
        window->update();
}

namespace {
bool g_hasMMX = true;
bool g_hasExtendedMMX = true;
} // namespace

bool HasMMX() {
    return g_hasMMX;
}

bool HasExtendedMMX() {
    return g_hasExtendedMMX;
}

void setProcessorFeaturesForTesting(bool hasMMX, bool hasExtendedMMX) {
    g_hasMMX = hasMMX;
    g_hasExtendedMMX = hasExtendedMMX;
}

QString TransEffVersion() {
    return QStringLiteral("Version 3.4");
}
