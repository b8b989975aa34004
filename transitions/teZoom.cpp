#include "transitions/teZoom.h"

#include "base/AsmTrunc.h"
#include "transitions/TransEffRegistry.h"
#include "transitions/teRender.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A 32-bit float from a value computed in double.
float f32(double value) {
    return static_cast<float>(value);
}

} // namespace

QRect ZoomSourceRect(QSize picture, int zoomWidth, QPoint zoomOrigin) {
    const int pw = picture.width(), ph = picture.height();
    if (pw <= 0 || ph <= 0)
        return {};
    const float ratio = f32(static_cast<double>(ph) / pw);
    const int width = std::clamp(zoomWidth, 1, pw);
    const int height = std::clamp(truncClamp32(static_cast<double>(width) * ratio), 1, ph);
    const int x = std::clamp(zoomOrigin.x(), 0, pw - width);
    const int y = std::clamp(zoomOrigin.y(), 0, ph - height);
    return QRect(x, y, width, height);
}

std::vector<QRect> ZoomStepRects(QSize picture, const QRect& Z) {
    const int zLeft = Z.x(), zTop = Z.y(), zRight = Z.x() + Z.width(), zBottom = Z.y() + Z.height();
    // Left, top, right, bottom: how far each edge still is from Z's, and how far it moves a step.
    float distance[4] = {f32(zLeft), f32(zTop), f32(picture.width() - zRight),
                         f32(picture.height() - zBottom)};
    const float farthest = *std::max_element(std::begin(distance), std::end(distance));
    if (!(farthest > 0.0f))
        return {Z};
    float speed[4];
    for (int e = 0; e < 4; ++e)
        speed[e] = f32(static_cast<double>(distance[e]) / farthest);

    auto at = [&](int e) { return std::max<std::int32_t>(0, roundHalfEven32(distance[e])); };
    std::vector<QRect> steps;
    const std::int64_t expected = roundHalfEven(farthest) + 1;
    steps.reserve(static_cast<std::size_t>(expected));
    // The farthest edge arrives after Round(D) steps and the others with it, give or take the
    // rounding of the float sums; the limit only guards against a run that never ends.
    const std::int64_t limit = 2 * expected + 16;
    auto moving = [&] {
        return std::any_of(std::begin(speed), std::end(speed), [](float s) { return s != 0; });
    };
    while (moving() && static_cast<std::int64_t>(steps.size()) < limit) {
        for (int e = 0; e < 4; ++e)
            distance[e] = f32(static_cast<double>(distance[e]) - speed[e]);
        steps.push_back(lvraster::ltrb(zLeft - at(0), zTop - at(1), zRight + at(2), zBottom + at(3)));
        for (int e = 0; e < 4; ++e)
            if (at(e) == 0)
                speed[e] = 0;
    }
    if (steps.empty() || steps.back() != Z)
        steps.push_back(Z);
    return steps;
}

void TZoomTransition::SetupFrames(TTETransitionData& Data, int& TotalSteps) {
    setUp_ = false;
    if (Picture.isNull())
        throw std::runtime_error("Bitmap to be zoomed not provided for Zoom transition.");
    if (ZoomRectangle.x() + ZoomRectangle.width() <= 0)
        throw std::runtime_error("ZoomRectangle must be provided for Zoom transition.");
    if (!Data.Destination)
        throw ETransitionEffectError(QStringLiteral("The zoom needs a picture to end on"));
    picture_ =
        Picture.format() == QImage::Format_RGB32 ? Picture : Picture.convertToFormat(QImage::Format_RGB32);

    steps_ = ZoomStepRects(picture_.size(), ZoomSourceRect(picture_.size(), ZoomWidth, ZoomOrigin));
    TotalSteps = static_cast<int>(steps_.size());

    const QRect area(0, 0, Data.Width, Data.Height);
    drawn_ = ZoomRectangle.intersected(area);
    QRegion clip(drawn_);
    if (!ExcludedRegion.isEmpty())
        clip -= ExcludedRegion;
    clip_ = lvraster::Clip(clip);

    // The run ends on the fully zoomed picture over the look the area has now (the canvas shows
    // the run's start look). Where that covers the new look, it is drawn on a picture of its own
    // instead of into the new look, which may be the caller's picture, shared.
    if (Data.Destination->size() == area.size())
        *Data.Destination = newFramePicture(area.width(), area.height());
    lvraster::copyRect(*Data.Destination, QPoint(0, 0), *Data.Canvas, area);
    drawStep(*Data.Destination, TotalSteps);
    setUp_ = true;
}

void TZoomTransition::drawStep(QImage& target, int step) const {
    lvraster::stretchRect(target, ZoomRectangle, picture_, steps_[static_cast<std::size_t>(step - 1)], clip_);
}

void TZoomTransition::DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                                int PreviousStep) {
    TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
    drawStep(Data.TargetCanvas(), Step);
    UpdateRect = drawn_;
}

void TZoomTransition::CleanupFrames(TTETransitionData& Data) {
    // The zoom ends fully zoomed, also when it was cut short before its first frame.
    if (setUp_ && Data.Destination)
        lvraster::copyRect(Data.TargetCanvas(), QPoint(0, 0), *Data.Destination,
                           QRect(0, 0, Data.Width, Data.Height));
    setUp_ = false;
    clip_ = lvraster::Clip();
    TTimedTransitionEffect::CleanupFrames(Data);
}

void RegisterTeZoomClasses() {
    RegisterTransition<TZoomTransition>();
}
