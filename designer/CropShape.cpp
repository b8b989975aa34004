/*
 * Draws the arrange editor's crop outline and resizes it when the user drags its edges. A left
 * press on an edge band, as SizingHitTest finds it, starts a drag and records the sides that
 * SizingSides reports. Each later move passes its screen-coordinate delta to dragBy, which moves
 * those sides, keeps them inside the parent editor and at the minimum size, sets the geometry and
 * calls OnResized. Without a drag, a move only sets the sizing cursor. The drag state (dragging_,
 * sides_, lastPoint_) lasts from the press to the release.
 */
#include "designer/CropShape.h"

#include "base/ColorToRGB.h"
#include "widgets/ScreenCursor.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

constexpr int kCropPenWidth = 2;

} // namespace

TCropShape::TCropShape(QWidget* editor) : QWidget(editor) {
    setObjectName(QStringLiteral("CropRect"));
    setMouseTracking(true);
    hide();
}

void TCropShape::paintEvent(QPaintEvent* /*event*/) {
    // A clear brush: only the outline, drawn inside the bounds.
    QPainter painter(this);
    painter.setPen(QPen(toQColor(clRed), kCropPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so the rectangle is inset by half the pen width to keep the
    // whole line inside the widget. For a 100×50 widget it draws (1, 1, 98, 48), and the 2-pixel
    // line covers pixels 0..99 and 0..49.
    const qreal half = kCropPenWidth / 2.0;
    painter.drawRect(QRectF(half, half, width() - kCropPenWidth, height() - kCropPenWidth));
}

void TCropShape::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !SizingHitTest(width(), height(), at.x(), at.y(), true).OnEdge)
        return;
    // The press grabs the mouse until the release, so the drag goes on beyond the outline.
    dragging_ = true;
    sides_ = SizingSides(width(), height(), at.x(), at.y());
    // A global position is used because dragging the left or top edge moves the widget, so local
    // coordinates would shift under the mouse.
    lastPoint_ = event->globalPosition().toPoint();
}

void TCropShape::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        const QPoint at = event->position().toPoint();
        // While the eyedropper cursor is up, hovering does not replace it.
        if (ScreenCursor() != TSizeablePanel::crEyedropper)
            SetScreenCursor(SizingHitTest(width(), height(), at.x(), at.y(), true).Cursor);
        return;
    }
    const QPoint point = event->globalPosition().toPoint();
    dragBy(point.x() - lastPoint_.x(), point.y() - lastPoint_.y());
    lastPoint_ = point;
}

void TCropShape::mouseReleaseEvent(QMouseEvent* /*event*/) {
    if (!dragging_)
        return;
    dragging_ = false;
    sides_ = 0;
    SetScreenCursor(crDefault);
}

void TCropShape::contextMenuEvent(QContextMenuEvent* event) {
    // The editor's own menu serves the shape too.
    event->ignore();
}

void TCropShape::dragBy(int dx, int dy) {
    const QRect bounds = geometry();
    int left = bounds.x();
    int top = bounds.y();
    int right = bounds.x() + bounds.width();
    int bottom = bounds.y() + bounds.height();
    if (sides_ & psLeft)
        left += dx;
    if (sides_ & psTop)
        top += dy;
    if (sides_ & psRight)
        right += dx;
    if (sides_ & psBottom)
        bottom += dy;
    // Without a parent, the widget's own size is the limit.
    const QSize editor = parentWidget() ? parentWidget()->size() : size();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, editor.width());
    bottom = std::min(bottom, editor.height());
    // A dragged side stops short of the side across from it, so the outline keeps edges to take.
    if (right - left < kMinSize) {
        if (sides_ & psLeft)
            left = right - kMinSize;
        else
            right = left + kMinSize;
    }
    if (bottom - top < kMinSize) {
        if (sides_ & psTop)
            top = bottom - kMinSize;
        else
            bottom = top + kMinSize;
    }
    setGeometry(left, top, right - left, bottom - top);
    if (OnResized)
        OnResized();
}
