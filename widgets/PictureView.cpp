/*
 * Keeps the full picture in RGB32 and a shown copy, either the picture itself or a smooth scaling
 * to FitSize of the viewport, and puts that copy on the surface widget held by the scroll area.
 * SetPicture, SetActualSize and resizeEvent all lead to rescale, which rebuilds the shown copy
 * only when its size has to change. Rescaled is emitted after a new picture every time, otherwise
 * only when the shown size changed. The coordinate mappers scale by the ratio of shown_ to
 * picture_ through scaleDown, so they are valid only after rescale has run for the current
 * picture.
 */
#include "widgets/PictureView.h"

#include "compose/ImageControl.h"

#include <QResizeEvent>

#include <algorithm>
#include <cstdint>

namespace {

// n * to / from, rounded down, without overflow for any picture size.
int scaleDown(int n, int to, int from) {
    // An empty side (from zero) leaves the value unscaled.
    if (from <= 0)
        return n;
    // A 64-bit product: 40000 * 40000 would overflow int.
    const std::int64_t product = static_cast<std::int64_t>(n) * to;
    std::int64_t q = product / from;
    // Division truncates toward zero; this rounds negatives down instead: n=-1, to=1, from=2 gives
    // product -1, q 0, then -1.
    if (product % from != 0 && product < 0)
        --q;
    return static_cast<int>(q);
}

} // namespace

TPictureView::TPictureView(QWidget* parent) : QScrollArea(parent), surface_(new TImage) {
    setFrameShape(QFrame::NoFrame);
    // The surface keeps the shown size, so scroll bars appear in actual-size mode instead of the
    // area squeezing it.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    surface_->resize(0, 0);
    setWidget(surface_);
}

TPictureView::~TPictureView() = default;

QSize TPictureView::FitSize(QSize picture, QSize room) {
    if (picture.isEmpty())
        return {0, 0};
    if (picture.width() <= room.width() && picture.height() <= room.height())
        return picture;
    // A zero room still gives a 1x1 result.
    const int w = std::max(room.width(), 1);
    const int h = std::max(room.height(), 1);
    // The side that limits the scale takes the whole room; the other follows, rounded down.
    if (static_cast<std::int64_t>(picture.width()) * h >= static_cast<std::int64_t>(picture.height()) * w)
        return {w, std::clamp(scaleDown(picture.height(), w, picture.width()), 1, h)};
    // Picture 200x400 in room 100x100: 200*100 < 400*100, so height 100 and width 200*100/400 =
    // 50.
    return {std::clamp(scaleDown(picture.width(), h, picture.height()), 1, w), h};
}

void TPictureView::SetPicture(const QImage& picture) {
    picture_ =
        picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    // A null shown_ makes rescale rebuild even when the new picture has the old one's size.
    shown_ = QImage();
    rescale();
    emit Rescaled();
}

void TPictureView::SetActualSize(bool actual) {
    if (actual == actualSize_)
        return;
    actualSize_ = actual;
    if (rescale())
        emit Rescaled();
}

bool TPictureView::rescale() {
    const QSize before = shown_.size();
    // maximumViewportSize is the room without scroll bars, so the fitted picture needs none.
    const QSize size = actualSize_ ? picture_.size() : FitSize(picture_.size(), maximumViewportSize());
    // The shown copy is reused while its size is unchanged; an equal size takes the picture
    // itself, unscaled.
    if (shown_.isNull() || shown_.size() != size)
        shown_ = size == picture_.size()
                     ? picture_
                     : picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    surface_->resize(shown_.size());
    surface_->SetPicture(shown_);
    return shown_.size() != before;
}

void TPictureView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (!actualSize_ && !picture_.isNull() &&
        FitSize(picture_.size(), maximumViewportSize()) != shown_.size()) {
        rescale();
        emit Rescaled();
    }
}

int TPictureView::ToViewX(int x) const {
    return scaleDown(x, shown_.width(), picture_.width());
}

int TPictureView::ToViewY(int y) const {
    return scaleDown(y, shown_.height(), picture_.height());
}

QRect TPictureView::ToView(const QRect& r) const {
    const int left = ToViewX(r.x());
    const int top = ToViewY(r.y());
    // Picture 1000 wide shown 100: x=5, width 3 gives left 0 and right 0, raised to 1.
    const int right = std::max(ToViewX(r.x() + r.width()), left + 1);
    const int bottom = std::max(ToViewY(r.y() + r.height()), top + 1);
    return {left, top, right - left, bottom - top};
}

// Floor mapping back; points off the surface give coordinates outside the picture.
QPoint TPictureView::ToPicture(const QPoint& p) const {
    return {scaleDown(p.x(), picture_.width(), shown_.width()),
            scaleDown(p.y(), picture_.height(), shown_.height())};
}
