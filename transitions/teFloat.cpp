#include "transitions/teFloat.h"

#include "transitions/RasterKit.h"
#include "transitions/teRender.h"
#include "transitions/teSlide.h"

#include <algorithm>
#include <vector>

namespace {

struct Span {
    int lo, hi; // inclusive
};

} // namespace

FloatSteps FloatStepCount(const QRegion& shape, QRect area, TTEEffectDirection direction) {
    const QPoint m = SlideMotion(direction);
    const bool across = m.x() != 0;
    if (m.isNull() || area.isEmpty())
        return {};
    const int length = across ? area.width() : area.height();
    // Along the axis, measured from the area's start in the direction the shape is moved out
    // (against the motion), a part [lo, hi) meets the area after k moves while lo + k < length and
    // hi + k > 0. Parts that lie beside the area never meet it.
    std::vector<Span> meeting;
    int farthest = 0;
    for (const QRect& r : shape) {
        const QRect rel = r.translated(-area.topLeft());
        const int a0 = across ? rel.x() : rel.y(), a1 = a0 + (across ? rel.width() : rel.height());
        const int p0 = across ? rel.y() : rel.x(), p1 = p0 + (across ? rel.height() : rel.width());
        if (p1 <= 0 || p0 >= (across ? area.height() : area.width()) || a0 >= a1)
            continue;
        const bool mirrored = (across ? m.x() : m.y()) > 0; // moved out towards the low edge
        const int lo = mirrored ? length - a1 : a0;
        const int hi = mirrored ? length - a0 : a1;
        meeting.push_back({1 - hi, length - lo - 1});
        farthest = std::max(farthest, hi);
    }
    std::sort(meeting.begin(), meeting.end(), [](const Span& a, const Span& b) { return a.lo < b.lo; });
    // The first number of moves at which no part meets the area.
    int in = 0;
    for (const Span& s : meeting) {
        if (s.lo > in)
            break;
        in = std::max(in, s.hi + 1);
    }
    if (in == 0)
        return {};
    // Through: back in and on until the part farthest ahead has left past the other edge.
    return {in, in + farthest};
}

TFloatTransition::TFloatTransition() {
    setAllowedDirections({tedRight, tedLeft, tedDown, tedUp});
    setDirection(tedLeft);
}

void TFloatTransition::setStyle(int value) {
    if (value >= 0 && value <= 255)
        style_ = value;
}

void TFloatTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    if (!Data.Destination)
        throw ETransitionEffectError(QStringLiteral("The float needs the new picture"));
    area_ = QRect(0, 0, Data.Width, Data.Height);
    shape_ = Region.isEmpty() ? QRegion(area_) : Region;
    const TTEEffectDirection direction = EffectiveDirection();
    motion_ = SlideMotion(direction);
    const FloatSteps steps = FloatStepCount(shape_, area_, direction);
    TotalSteps = style_ == 1 ? steps.through : steps.in;
    start_ = -motion_ * steps.in;

    // The old look is what the canvas shows now.
    oldLook_ = newFramePicture(area_.width(), area_.height());
    lvraster::copyRect(oldLook_, QPoint(0, 0), *Data.Canvas, area_);
    newSource_ = Data.Destination;
    if (style_ == 1) {
        // The shape passes through and leaves the old look behind: the run ends on it. The new
        // picture is kept as it is (shared: nothing writes into it), and the run's last look
        // becomes the old look.
        newPicture_ = *Data.Destination;
        newSource_ = &newPicture_;
        if (Data.Destination->size() == area_.size())
            *Data.Destination = oldLook_;
        else
            lvraster::copyRect(*Data.Destination, QPoint(0, 0), oldLook_, area_);
    }
}

void TFloatTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                 int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    QImage& canvas = *Data.Canvas;
    const QPoint at = offsetAt(Step);
    const QRegion now = shape_.translated(at).intersected(area_);
    const QRegion before = shape_.translated(offsetAt(PreviousStep)).intersected(area_);
    // Where the shape is, the picture shows, moved with it; where it was, and where the shape
    // reaches beyond the picture, the old look.
    const QRegion shown = now.intersected(QRect(at, area_.size()));
    const QRegion old = (before | now).subtracted(shown);
    if (!old.isEmpty())
        lvraster::copyRect(canvas, QPoint(0, 0), oldLook_, area_, lvraster::Clip(old));
    if (!shown.isEmpty())
        lvraster::copyRect(canvas, at, *newSource_, area_, lvraster::Clip(shown));
    UpdateRect = (before | now).boundingRect();
}

void TFloatTransition::CleanupFrames(TTETransitionData& Data) {
    oldLook_ = QImage();
    newPicture_ = QImage();
    newSource_ = nullptr;
    TTimedTransitionEffect::CleanupFrames(Data);
}
