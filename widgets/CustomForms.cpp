#include "widgets/CustomForms.h"

#include "base/ColorToRGB.h"
#include "compose/CaptionDraw.h"
#include "model/FontDesc.h"
#include "model/Slide.h"
#include "model/SlideCaption.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

// The arrow keys: Shift resizes through the right or bottom edge, Ctrl moves, each by one pixel
// (five with Ctrl and Shift) in the arrow's direction. dx and dy are mouse steps (last point less
// new point), so a positive step goes left or up.
struct ArrowKey {
    int key;
    TPanelSides sides;
    int dx;
    int dy;
};
constexpr ArrowKey kArrowKeys[] = {
    {Qt::Key_Left, psRight, 1, 0},
    {Qt::Key_Right, psRight, -1, 0},
    {Qt::Key_Up, psBottom, 0, 1},
    {Qt::Key_Down, psBottom, 0, -1},
};
constexpr int kFastKeyStep = 5;

const ArrowKey* findArrowKey(int key) {
    for (const ArrowKey& k : kArrowKeys) {
        if (k.key == key)
            return &k;
    }
    return nullptr;
}

// Where a caption placed by rule sits along one axis of the screen: 1 centred, 2 flush with the
// start, 3 flush with the end (2 pixels in from the edge); 0 keeps the proposed coordinate.
int rulePosition(int rule, int screenExtent, int size, int proposed) {
    switch (rule) {
    case 1:
        return (screenExtent - size) / 2;
    case 2:
        return 2;
    case 3:
        return screenExtent - size - 2;
    default:
        return proposed;
    }
}

// Holds one axis of a dragged panel, from oldStart..oldEnd to start..end, so that at least
// kPanelKeepVisible of it (all of it when it is smaller) stays within 0..extent. A panel that
// already lay further out is not pulled in; it only goes no further. A move shifts both ends, a
// resize stops the dragged end.
void keepReachable(int& start, int& end, int oldStart, int oldEnd, int extent, bool moving) {
    const int keep = std::min(kPanelKeepVisible, oldEnd - oldStart);
    const int lowestEnd = std::min(oldEnd, keep);
    const int highestStart = std::max(oldStart, extent - keep);
    if (end < lowestEnd) {
        if (moving)
            start += lowestEnd - end;
        end = lowestEnd;
    }
    if (start > highestStart) {
        if (moving)
            end -= start - highestStart;
        start = highestStart;
    }
}

TColor colorOfPixel(QRgb pixel) {
    return static_cast<TColor>(qRed(pixel) | qGreen(pixel) << 8 | qBlue(pixel) << 16);
}

std::int16_t toInt16(int value) {
    return static_cast<std::int16_t>(std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

} // namespace

TSizingHit SizingHitTest(int width, int height, int x, int y, bool topBottomBands) {
    // On the left edge the top corner runs from top left to bottom right, on the right edge
    // the other way.
    if (x < kSizingEdge) {
        if (y < kSizingCorner)
            return {true, crSizeNWSE};
        if (y > height - kSizingCorner)
            return {true, crSizeNESW};
        return {true, crSizeWE};
    }
    if (x > width - kSizingEdge) {
        if (y < kSizingCorner)
            return {true, crSizeNESW};
        if (y > height - kSizingCorner)
            return {true, crSizeNWSE};
        return {true, crSizeWE};
    }
    if (topBottomBands && (y < kSizingEdge || y > height - kSizingEdge))
        return {true, crSizeNS};
    return {};
}

TPanelSides SizingSides(int width, int height, int x, int y) {
    const auto corner = [&]() -> TPanelSides {
        if (y < kSizingCorner)
            return psTop;
        if (y > height - kSizingCorner)
            return psBottom;
        return 0;
    };
    if (x < kSizingEdge)
        return psLeft | corner();
    if (x > width - kSizingEdge)
        return psRight | corner();
    if (y < kSizingEdge)
        return psTop;
    if (y > height - kSizingEdge)
        return psBottom;
    return 0;
}

// ---------------------------------------------------------------------------------------------

TSizeablePanel::TSizeablePanel(QWidget* owner) : QWidget(owner) {
    // Hovering shows the sizing cursors, so moves arrive without a button held too.
    setMouseTracking(true);
    // The focus comes from a press (outside eyedropper mode) or from the editor, never from Tab.
    setFocusPolicy(Qt::NoFocus);
}

TSizeablePanel::~TSizeablePanel() = default;

void TSizeablePanel::SetFrameColor(TColor color) {
    frameColor_ = color;
    update();
}

void TSizeablePanel::SetBounds(int left, int top, int width, int height) {
    setGeometry(placeBounds(QRect(left, top, width, height)));
}

QRect TSizeablePanel::placeBounds(const QRect& proposed) {
    return {proposed.x(), proposed.y(), std::max(proposed.width(), minWidth_),
            std::max(proposed.height(), minHeight_)};
}

void TSizeablePanel::prepareMove(int& /*dx*/, int& /*dy*/) {}

void TSizeablePanel::Select() {
    if (QWidget* parent = parentWidget()) {
        for (QObject* child : parent->children()) {
            auto* panel = qobject_cast<TSizeablePanel*>(child);
            if (panel && panel != this)
                panel->SetFrameColor(clGray);
        }
    }
    raise();
    SetFrameColor(clRed);
}

void TSizeablePanel::Deselect() {
    SetFrameColor(clGray);
}

bool TSizeablePanel::HitTest(int X, int Y, bool SetCursor) {
    if (mode_ == TPanelMode::Eyedropper) {
        SetScreenCursor(crEyedropper);
        return false;
    }
    const TSizingHit hit = SizingHitTest(width(), height(), X, Y, verticalSizing_);
    if (SetCursor && ScreenCursor() != crEyedropper)
        SetScreenCursor(hit.Cursor);
    return hit.OnEdge;
}

void TSizeablePanel::ApplyDrag(bool sizing, bool moving, int dx, int dy) {
    if (!sizing && !moving)
        return;
    const QRect bounds = geometry();
    int left = bounds.x();
    int top = bounds.y();
    int right = bounds.x() + bounds.width();
    int bottom = bounds.y() + bounds.height();
    if (sizing) {
        if (sides_ & psLeft)
            left -= dx;
        if (sides_ & psTop)
            top -= dy;
        if (sides_ & psRight)
            right -= dx;
        if (sides_ & psBottom)
            bottom -= dy;
        // A dragged side stops at the minimum size instead of crossing the side across from it,
        // which would turn the panel inside out.
        if (right - left < minWidth_) {
            if (sides_ & psLeft)
                left = right - minWidth_;
            else
                right = left + minWidth_;
        }
        if (bottom - top < minHeight_) {
            if (sides_ & psTop)
                top = bottom - minHeight_;
            else
                bottom = top + minHeight_;
        }
    }
    if (moving) {
        prepareMove(dx, dy);
        left -= dx;
        right -= dx;
        top -= dy;
        bottom -= dy;
    }
    if (const QWidget* parent = parentWidget()) {
        keepReachable(left, right, bounds.x(), bounds.x() + bounds.width(), parent->width(), moving);
        keepReachable(top, bottom, bounds.y(), bounds.y() + bounds.height(), parent->height(), moving);
    }
    SetBounds(left, top, right - left, bottom - top);
    update();
}

void TSizeablePanel::paintContent(QPainter& painter) {
    painter.fillRect(rect(), palette().window());
}

void TSizeablePanel::drawFrame(QPainter& painter) const {
    // A 4-pixel pen along the panel's outer edge: half of it falls outside, so 2 pixels show on
    // every side.
    DrawPenOutline(painter, 0, 0, width(), height(), kPanelFrameWidth, toQColor(frameColor_));
}

void TSizeablePanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintContent(painter);
    drawFrame(painter);
}

void TSizeablePanel::mousePressEvent(QMouseEvent* event) {
    // In eyedropper mode the press only waits for the release, which picks the colour.
    if (mode_ == TPanelMode::Eyedropper)
        return;
    // The panel pressed is the one the arrow keys act on.
    setFocus(Qt::MouseFocusReason);
    Select();
    moving_ = false;
    sizing_ = false;
    lastPoint_ = event->globalPosition().toPoint();
    sides_ = 0;
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (HitTest(at.x(), at.y(), false)) {
            sizing_ = true;
            sides_ = SizingSides(width(), height(), at.x(), at.y());
        } else {
            moving_ = true;
            SetScreenCursor(crHandPoint);
        }
    }
    // Without vertical sizing a corner drags only its left or right edge.
    if (sizing_ && !verticalSizing_)
        sides_ &= static_cast<TPanelSides>(~(psTop | psBottom));
    if (!moving_ && !sizing_ && OnMouseDown)
        OnMouseDown(*this, event->button(), event->modifiers(), at.x(), at.y());
}

void TSizeablePanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->globalPosition().toPoint();
    const int dx = lastPoint_.x() - point.x();
    const int dy = lastPoint_.y() - point.y();
    if (dx == 0 && dy == 0)
        return;
    ApplyDrag(sizing_, moving_, dx, dy);
    if (moving_ || sizing_) {
        lastPoint_ = point;
        return;
    }
    const QPoint at = event->position().toPoint();
    HitTest(at.x(), at.y(), true);
    if (OnMouseMove)
        OnMouseMove(*this, event->modifiers(), at.x(), at.y());
}

void TSizeablePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (moving_ || sizing_) {
        moving_ = false;
        sizing_ = false;
        SetScreenCursor(crDefault);
        return;
    }
    if (OnMouseUp) {
        const QPoint at = event->position().toPoint();
        OnMouseUp(*this, event->button(), event->modifiers(), at.x(), at.y());
    }
}

void TSizeablePanel::keyPressEvent(QKeyEvent* event) {
    const ArrowKey* arrow = findArrowKey(event->key());
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        // Taken here, so that the editor does not move the focus on either.
        event->accept();
        return;
    }
    if (!arrow || (!ctrl && !shift)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int factor = ctrl && shift ? kFastKeyStep : 1;
    sides_ = arrow->sides;
    ApplyDrag(!ctrl, ctrl, arrow->dx * factor, arrow->dy * factor);
    sides_ = 0;
    event->accept();
}

void TSizeablePanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (OnEnter)
        OnEnter(*this);
}

void TSizeablePanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A popup menu of the panel takes the focus only while it is open; the panel stays selected.
    if (event->reason() != Qt::PopupFocusReason && OnExit)
        OnExit(*this);
}

void TSizeablePanel::contextMenuEvent(QContextMenuEvent* event) {
    if (!popupMenu_) {
        event->ignore();
        return;
    }
    popupMenu_->popup(event->globalPos());
    event->accept();
}

bool TSizeablePanel::focusNextPrevChild(bool /*next*/) {
    return false;
}

// ---------------------------------------------------------------------------------------------

TPreviewForm::TPreviewForm(QWidget* owner) : TSizeablePanel(owner) {
    SetMode(TPanelMode::Normal);
    SetFrameColor(clGray);
    OnEnter = [](TSizeablePanel& sender) { sender.Select(); };
    OnExit = [](TSizeablePanel& sender) { sender.Deselect(); };
}

void TPreviewForm::moveEvent(QMoveEvent* event) {
    TSizeablePanel::moveEvent(event);
    if (editor_)
        editor_->arrangementChanged();
}

void TPreviewForm::resizeEvent(QResizeEvent* event) {
    TSizeablePanel::resizeEvent(event);
    if (editor_)
        editor_->arrangementChanged();
}

// ---------------------------------------------------------------------------------------------

TImagePreviewForm::TImagePreviewForm(QWidget* owner) : TPreviewForm(owner) {}

void TImagePreviewForm::SetBitmap(const QImage& bitmap) {
    bitmap_ = bitmap;
    stretched_ = QImage();
    bitmapWidth_ = bitmap.width();
    bitmapHeight_ = bitmap.height();
    update();
}

QImage TImagePreviewForm::StretchedBitmap() const {
    if (bitmap_.isNull() || width() <= 0 || height() <= 0)
        return {};
    // Kept between paints: a drag repaints the panel at every step.
    if (stretched_.size() != size()) {
        const QImage sized = bitmap_.size() == size()
                                 ? bitmap_
                                 : bitmap_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        stretched_ = sized.convertToFormat(QImage::Format_RGB32);
    }
    return stretched_;
}

void TImagePreviewForm::prepareMove(int& /*dx*/, int& /*dy*/) {
    // A picture placed by hand is no longer centred on the screen.
    if (Slide())
        Slide()->Center = false;
}

void TImagePreviewForm::paintContent(QPainter& painter) {
    const QImage shown = StretchedBitmap();
    if (shown.isNull())
        TPreviewForm::paintContent(painter);
    else
        painter.drawImage(0, 0, shown);
}

void TImagePreviewForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && Mode() == TPanelMode::Eyedropper) {
        pickColor(event->position().toPoint());
        SetMode(TPanelMode::Normal);
        SetScreenCursor(crDefault);
    }
    TPreviewForm::mouseReleaseEvent(event);
}

void TImagePreviewForm::pickColor(QPoint at) {
    // The colour is read from the picture exactly as the panel shows it; a release outside the
    // panel (the mouse moved on while the button was held) takes the nearest pixel.
    const QImage shown = StretchedBitmap();
    if (shown.isNull())
        return;
    const int x = std::clamp(at.x(), 0, shown.width() - 1);
    const int y = std::clamp(at.y(), 0, shown.height() - 1);
    const TColor color = colorOfPixel(shown.pixel(x, y));
    if (Slide())
        Slide()->Background.Color = color;
    if (Editor()) {
        Editor()->setEditorColor(color);
        Editor()->arrangementChanged();
    }
}

// ---------------------------------------------------------------------------------------------

TSlideCaptionPreviewForm::TSlideCaptionPreviewForm(QWidget* owner) : TPreviewForm(owner) {
    SetVerticalSizing(false);
}

void TSlideCaptionPreviewForm::takeCaptionFont() {
    const QFont font = ToQFont(caption_->Font);
    setFont(font);
    SetMinWidth(QFontMetrics(font).horizontalAdvance(QLatin1Char('W')));
}

QSize TSlideCaptionPreviewForm::screenSize() const {
    if (const QWidget* parent = parentWidget())
        return parent->size();
    return screen()->size();
}

QRect TSlideCaptionPreviewForm::placeBounds(const QRect& proposed) {
    if (!Slide() || !caption_)
        return TPreviewForm::placeBounds(proposed);
    takeCaptionFont();
    const QRect bounds = TPreviewForm::placeBounds(proposed);
    // Measured as the editor draws it: wrapped at the panel's width.
    const QRect text = DrawCaption(*caption_, nullptr, QRect(QPoint(0, 0), bounds.size()), QPoint(), nullptr,
                                   SlideNumber(), Slide(), true, TCaptionFields());
    const QSize screen = screenSize();
    const int x = rulePosition(caption_->HorzPosition, screen.width(), text.width(), bounds.x());
    const int y = rulePosition(caption_->VertPosition, screen.height(), text.height(), bounds.y());
    return {x, y, bounds.width(), text.height()};
}

void TSlideCaptionPreviewForm::prepareMove(int& dx, int& dy) {
    // A caption placed by rule moves only along the axis the rule leaves free.
    if (!caption_)
        return;
    if (caption_->HorzPosition != 0)
        dx = 0;
    if (caption_->VertPosition != 0)
        dy = 0;
}

void TSlideCaptionPreviewForm::paintContent(QPainter& painter) {
    if (!Slide() || !caption_) {
        TPreviewForm::paintContent(painter);
        return;
    }
    QImage image(size(), QImage::Format_RGB32);
    image.fill(palette().window().color());
    {
        QPainter canvas(&image);
        QRect drawn;
        caption_->Draw(canvas, QRect(QPoint(0, 0), size()), drawn, nullptr, SlideNumber(), Slide(), true,
                       true);
    }
    painter.drawImage(0, 0, image);
}

void TSlideCaptionPreviewForm::resizeEvent(QResizeEvent* event) {
    TPreviewForm::resizeEvent(event);
    if (!Slide() || !caption_)
        return;
    takeCaptionFont();
    caption_->CaptionWidth = toInt16(width());
}

// ---------------------------------------------------------------------------------------------

TNoScrolllistbox::TNoScrolllistbox(QWidget* parent) : QListWidget(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
