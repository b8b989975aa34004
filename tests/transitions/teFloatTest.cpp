// The float effect: the step counts for shapes (none, near an edge, beside the area), frames of a
// shape floating in and floating through against a model, ending on the old look, and regions
// reused across runs.

#include "EffectFixtures.h"

#include "transitions/teFloat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

// One frame size for the model and every run, so model() needs no size parameters.
constexpr int W = 24, H = 16;

// Names a direction for failure messages; any value other than Right, Left and Down reads as Up.
const char* nameOf(TTEEffectDirection d) {
    return d == tedRight ? "Right" : d == tedLeft ? "Left" : d == tedDown ? "Down" : "Up";
}

TEST(FloatSteps, FromJustOutsideToItsPlaceAndThrough) {
    const QRect area(0, 0, 200, 100);
    const struct {
        QRegion shape;
        TTEEffectDirection direction;
        int in, through;
        const char* what;
    } cases[] = {
        {QRegion(area), tedRight, 200, 400, "the whole area across"},
        {QRegion(area), tedLeft, 200, 400, "the whole area across"},
        {QRegion(area), tedDown, 100, 200, "the whole area down"},
        {QRegion(area), tedUp, 100, 200, "the whole area up"},
        // 30 wide, 50 pixels from the right edge: it moves in 50 + 30 and through 200 + 30.
        {QRegion(120, 20, 30, 10), tedLeft, 80, 230, "a box near the right edge moving left"},
        {QRegion(120, 20, 30, 10), tedRight, 150, 230, "the same box moving right"},
        {QRegion(120, 20, 30, 10), tedUp, 80, 110, "the same box moving up"},
        {QRegion(10, 20, 30, 10) + QRegion(150, 60, 20, 20), tedLeft, 190, 360, "two boxes"},
        {QRegion(10, 150, 30, 10), tedLeft, 0, 0, "a box below the area never meets it"},
        {QRegion(), tedLeft, 0, 0, "nothing"},
    };
    // in is the distance the shape moves from just outside the area to its place, through the
    // distance until it has left on the far side. Worked: the two boxes span x 10 to 170, so
    // moving left they need 200 - 10 = 190 in and 200 + 160 = 360 through; moving up, the box at y
    // 20 to 30 needs 100 - 20 = 80 and 100 + 10 = 110. A shape missing the area, or none, gives 0
    // and 0.
    for (const auto& c : cases) {
        const FloatSteps steps = FloatStepCount(c.shape, area, c.direction);
        EXPECT_EQ(steps.in, c.in) << c.what;
        EXPECT_EQ(steps.through, c.through) << c.what;
    }
}

// Step s: the shape lies moved against the motion by (in - s) pixels and shows the new picture
// moved with it (where the picture reaches); everything else shows the old look.
QImage model(const QRegion& shape, TTEEffectDirection d, int in, int s) {
    // Unit step of the motion; any direction other than Right, Left and Down moves up.
    const QPoint motion = d == tedRight  ? QPoint(1, 0)
                          : d == tedLeft ? QPoint(-1, 0)
                          : d == tedDown ? QPoint(0, 1)
                                         : QPoint(0, -1);
    // At step s the shape sits (in - s) pixels back along the motion, so at s = in it is in its
    // own place and later steps carry it on past. Example, Left with in = 80: step 30 draws it 50
    // pixels to the right.
    const QPoint offset = motion * (s - in);
    QImage out = fxtest::oldPicture(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // p is the shape point, and new picture pixel, that lands on (x, y); where p falls
            // outside the picture the old look stays.
            const QPoint p = QPoint(x, y) - offset;
            if (shape.contains(p) && p.x() >= 0 && p.x() < W && p.y() >= 0 && p.y() < H)
                out.setPixel(x, y, codeOf(p.x(), p.y(), true));
        }
    return out;
}

// Renders one run and returns its first problem as text, empty when none. An empty Region is
// modelled as the whole area, both for the step count and for the frames; style 1 must report the
// through count and any other style the in count.
std::string checkRun(const QRegion& region, TTEEffectDirection d, int style, int fps, int ms) {
    TFloatTransition effect;
    effect.Region = region;
    effect.setDirection(d);
    effect.setStyle(style);
    effect.setMilliseconds(ms);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), fps);
    const QRegion shape = region.isEmpty() ? QRegion(0, 0, W, H) : region;
    const FloatSteps steps = FloatStepCount(shape, QRect(0, 0, W, H), d);
    const std::string what = std::string(nameOf(d)) + " style " + std::to_string(style);
    if (frames.empty())
        return what + ": no frames";
    for (const fxtest::Frame& f : frames) {
        // Final frames are checked only against the end picture below.
        if (f.info.isFinal)
            continue;
        if (f.info.totalSteps != (style == 1 ? steps.through : steps.in))
            return what + ": " + std::to_string(f.info.totalSteps) + " steps";
        if (const std::string diff = firstDifference(f.image, model(shape, d, steps.in, f.info.step));
            !diff.empty())
            return what + ", step " + std::to_string(f.info.step) + ": " + diff;
    }
    // Floating in ends on the control's new look, floating through on the old one.
    const QImage end = style == 1 ? fxtest::oldPicture(W, H) : fxtest::newPicture(W, H);
    // The run must end on a frame marked final, not just on its last step.
    if (!frames.back().info.isFinal)
        return what + ": no final frame";
    if (const std::string diff = firstDifference(frames.back().image, end); !diff.empty())
        return what + ", final frame: " + diff;
    return "";
}

TEST(FloatFrames, TheWholeAreaSlidesInOverTheOldLook) {
    for (const TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp}) {
        // Style 0 with an empty Region: the whole area slides in, over W steps across or H steps
        // down.
        EXPECT_EQ(checkRun(QRegion(), d, 0, 1000, fxtest::kEveryStep), "");
        EXPECT_EQ(checkRun(QRegion(), d, 0, 25, 200), "") << "steps skipped";
    }
}

TEST(FloatFrames, AShapeFloatsInOrThroughAndLeavesTheOldLookWhereItWas) {
    // An L of two boxes, partly outside the area at the bottom.
    const QRegion shape = QRegion(5, 3, 8, 4) + QRegion(5, 7, 3, 12);
    // The L reaches row 18 of a 16-row frame; rows outside the picture carry no new pixels, so the
    // model keeps the old look where they pass.
    for (const TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
        for (const int style : {0, 1}) {
            EXPECT_EQ(checkRun(shape, d, style, 1000, fxtest::kEveryStep), "");
            EXPECT_EQ(checkRun(shape, d, style, 25, 300), "") << "steps skipped";
        }
}

TEST(FloatFrames, FloatingThroughTheWholeAreaTakesTwiceItsWidth) {
    TFloatTransition effect;
    effect.setStyle(1);
    // Style 1 with the default Left direction over the whole area: in is W and through 2 * W, so
    // by frame index W - 1 the new picture fills the frame and the last frame shows the old look
    // again.
    const auto frames = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(2 * W));
    EXPECT_EQ(frames.front().info.totalSteps, 2 * W);
    EXPECT_EQ(firstDifference(frames[W - 1].image, fxtest::newPicture(W, H)), "") << "halfway: all in";
    EXPECT_EQ(firstDifference(frames.back().image, fxtest::oldPicture(W, H)), "");
}

TEST(FloatFrames, TheCallersRegionServesSeveralRunsAndMayChangeAfterwards) {
    QRegion region(2, 2, 6, 6);
    TFloatTransition effect;
    effect.Region = region;
    const auto first = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    // QRegion is a value type: reassigning the caller's copy leaves effect.Region, and so the
    // second run, unchanged.
    region = QRegion(); // the caller lets its region go
    const auto second = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(firstDifference(first[i].image, second[i].image), "") << i;
    EXPECT_EQ(effect.Region, QRegion(2, 2, 6, 6));
}

TEST(FloatProperties, DirectionsAndStyles) {
    TFloatTransition effect;
    EXPECT_EQ(effect.Description(), QStringLiteral("Float"));
    EXPECT_EQ(effect.Direction(), tedLeft);
    EXPECT_EQ(effect.Style(), 0);
    EXPECT_TRUE(effect.Region.isEmpty());
    EXPECT_FALSE(effect.NeedsSourceImage() || effect.SupportsTwoPasses() || effect.AllowsControlRendering());
    // tedOut is not taken and Left stays; a style of 300 likewise leaves 1 in place.
    effect.setDirection(tedOut);
    EXPECT_EQ(effect.Direction(), tedLeft);
    effect.setStyle(1);
    effect.setStyle(300);
    EXPECT_EQ(effect.Style(), 1);
}

} // namespace
