// The drip effect: the band uncovered from its starting edge and the edge line running over the
// rest, in every direction, every step and with steps skipped; the worked 100-row figure.

#include "EffectFixtures.h"

#include "transitions/TransEffRegistry.h"
#include "transitions/teDrip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

// Names a direction for failure messages; any value other than Right, Left and Down reads as Up.
const char* nameOf(TTEEffectDirection d) {
    return d == tedRight ? "Right" : d == tedLeft ? "Left" : d == tedDown ? "Down" : "Up";
}

// Step s: the band of s columns or rows at the starting edge (right for Right, left for Left,
// bottom for Down, top for Up) shows the new picture; every other pixel repeats the band's edge
// line, the new picture's column or row next to the rest.
QImage model(int W, int H, TTEEffectDirection d, int s) {
    QImage out(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int sx = x, sy = y;
            // sx, sy pick the new picture's pixel to copy: inside the band the pixel's own,
            // outside it the band's inner edge. Example for Right, W = 13, s = 4: columns 9 to 12
            // are the band, and x = 2 copies column 9.
            switch (d) {
            case tedRight:
                sx = std::max(x, W - s);
                break;
            case tedLeft:
                sx = std::min(x, s - 1);
                break;
            case tedDown:
                sy = std::max(y, H - s);
                break;
            // Up, and any other direction, keeps rows 0 to s - 1 and repeats row s - 1 below them.
            default:
                sy = std::min(y, s - 1);
                break;
            }
            out.setPixel(x, y, codeOf(sx, sy, true));
        }
    return out;
}

// A reversed run takes the opposite direction, so the model has to follow that one.
TTEEffectDirection opposite(TTEEffectDirection d) {
    return d == tedRight ? tedLeft : d == tedLeft ? tedRight : d == tedDown ? tedUp : tedDown;
}

// Renders one run and returns its first mismatch as text, or an empty string. Each non-final frame
// must report W steps for a horizontal run or H for a vertical one and match the model at its
// step; final frames are left out there, and the last frame must show the new picture.
std::string checkRun(TTEEffectDirection d, bool reversed, int W, int H, int fps, int ms) {
    TDripTransition effect;
    effect.setDirection(d);
    effect.setReversed(reversed);
    effect.setMilliseconds(ms);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), fps);
    const TTEEffectDirection run = reversed ? opposite(d) : d;
    const std::string what = std::string(nameOf(d)) + (reversed ? " reversed" : "");
    const int total = run == tedRight || run == tedLeft ? W : H;
    for (const fxtest::Frame& f : frames) {
        if (f.info.isFinal)
            continue;
        if (f.info.totalSteps != total)
            return what + ": " + std::to_string(f.info.totalSteps) + " steps";
        if (const std::string diff = firstDifference(f.image, model(W, H, run, f.info.step)); !diff.empty())
            return what + ", step " + std::to_string(f.info.step) + ": " + diff;
    }
    if (frames.empty() || !firstDifference(frames.back().image, fxtest::newPicture(W, H)).empty())
        return what + ": does not end on the new picture";
    return "";
}

TEST(DripFrames, EveryDirectionEveryStepAndWithStepsSkipped) {
    for (const TTEEffectDirection d : {tedRight, tedLeft, tedDown, tedUp})
        for (const bool reversed : {false, true}) {
            // At 1000 fps with kEveryStep every step gets a frame; 25 fps over 300 ms leaves steps
            // out, so only the steps drawn are checked.
            EXPECT_EQ(checkRun(d, reversed, 13, 9, 1000, fxtest::kEveryStep), "");
            EXPECT_EQ(checkRun(d, reversed, 37, 28, 25, 300), "");
        }
}

TEST(DripFrames, DownOnAHundredRows) {
    TDripTransition effect;
    effect.setDirection(tedDown);
    const fxtest::Kept kept =
        fxtest::renderKeeping(effect, fxtest::oldPicture(30, 100), fxtest::newPicture(30, 100), {10});
    EXPECT_EQ(kept.totalSteps, 100);
    // At step 10 of 100 the band is rows 90 to 99 (H - s = 90), so rows 0 to 90 all show new row
    // 90 and row 99 its own.
    const QImage& frame = kept.atStep.at(10);
    for (int y : {0, 45, 89, 90})
        EXPECT_EQ(frame.pixel(7, y), codeOf(7, 90, true)) << "row " << y << " repeats new row 90";
    EXPECT_EQ(frame.pixel(7, 99), codeOf(7, 99, true));
}

TEST(DripProperties, VerticalRunsCopyRowsInAPictureOfTheirOwn) {
    TDripTransition effect;
    EXPECT_EQ(effect.Direction(), tedLeft);
    EXPECT_EQ(effect.Description(), QStringLiteral("Drip"));
    EXPECT_FALSE(effect.NeedsSourceImage() || effect.SupportsTwoPasses() || effect.AllowsControlRendering());
    const struct {
        TTEEffectDirection direction;
        bool reversed, work;
    } cases[] = {
        {tedLeft, false, false}, {tedRight, true, false}, {tedDown, false, true}, {tedDown, true, true}};
    // Only the Down runs, reversed or not, expect a work bitmap; the horizontal Left and reversed
    // Right runs do not.
    for (const auto& c : cases) {
        effect.setDirection(c.direction);
        effect.setReversed(c.reversed);
        EXPECT_EQ(effect.NeedsWorkBitmap(), c.work) << nameOf(c.direction);
    }
    // Setting tedIn leaves Direction() reading tedDown, not the value given.
    effect.setDirection(tedIn);
    EXPECT_EQ(effect.Direction(), tedDown);
    EXPECT_TRUE(CreateTransitionEffectByClassName(QStringLiteral("TDripTransition")));
}

} // namespace
