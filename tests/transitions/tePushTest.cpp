// The push effect: the new picture moves in and pushes the old one out, every step and with steps
// skipped, scrolled on the canvas or redrawn from the pictures, in two passes, and its directions.

#include "EffectFixtures.h"
#include "FakeClock.h"

#include "transitions/TransEffRegistry.h"
#include "transitions/tePush.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fxtest::codeOf;
using fxtest::firstDifference;

// Step s of a push W x H in direction d: along the motion the new picture lies s pixels short of
// its place and the old one s pixels past its own.
QImage model(int W, int H, TTEEffectDirection d, int s) {
    // Right and Left move along x, Down and Up along y; L is the length of that axis, which
    // checkRun also takes as the number of steps.
    const bool across = d == tedRight || d == tedLeft;
    // Right and Down enter at the low edge (x or y = 0), Left and Up at the high edge, so
    // positions on that side are mirrored with L - 1 - p.
    const bool entryLow = d == tedRight || d == tedDown;
    const int L = across ? W : H;
    QImage out(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int p = across ? x : y;
            const int a = entryLow ? p : L - 1 - p; // distance from the entry edge
            const bool isNew = a < s;
            const int moved = isNew ? a + L - s : a - s;
            // Mirrors the entry-relative line back to picture coordinates for Left and Up.
            const int source = entryLow ? moved : L - 1 - moved;
            out.setPixel(x, y, codeOf(across ? source : x, across ? y : source, isNew));
        }
    return out;
}

const char* nameOf(TTEEffectDirection d) {
    return d == tedRight ? "Right" : d == tedLeft ? "Left" : d == tedDown ? "Down" : "Up";
}

TTEEffectDirection opposite(TTEEffectDirection d) {
    return d == tedRight ? tedLeft : d == tedLeft ? tedRight : d == tedDown ? tedUp : tedDown;
}

std::string checkRun(TTEEffectDirection d, bool reversed, int W, int H, int fps, int ms) {
    TPushTransition effect;
    effect.setDirection(d);
    effect.setReversed(reversed);
    effect.setMilliseconds(ms);
    const auto frames = fxtest::renderFrames(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H), fps);
    // A reversed push runs the opposite way, so the step count and the model follow run, not d.
    const TTEEffectDirection run = reversed ? opposite(d) : d;
    const std::string what = std::string(nameOf(d)) + (reversed ? " reversed" : "");
    const int total = run == tedRight || run == tedLeft ? W : H;
    bool skipped = false;
    for (const fxtest::Frame& f : frames) {
        if (f.info.isFinal)
            continue;
        // A gap of more than one between a frame's step and the previous step means steps were
        // skipped.
        skipped = skipped || f.info.step - f.info.previousStep > 1;
        if (f.info.totalSteps != total)
            return what + ": " + std::to_string(f.info.totalSteps) + " steps";
        if (const std::string diff = firstDifference(f.image, model(W, H, run, f.info.step)); !diff.empty())
            return what + ", step " + std::to_string(f.info.step) + ": " + diff;
    }
    // The run must close on a final frame equal to the new picture, not merely on the last
    // modelled step.
    if (frames.empty() || !frames.back().info.isFinal ||
        !firstDifference(frames.back().image, fxtest::newPicture(W, H)).empty())
        return what + ": does not end on the new picture";
    // With a real duration at 25 frames per second there is time for fewer frames than steps, so a
    // run that skips nothing counts as a failure.
    if (ms != fxtest::kEveryStep && !skipped)
        return what + ": no step was skipped";
    return "";
}

constexpr TTEEffectDirection kDirections[] = {tedRight, tedLeft, tedDown, tedUp};

TEST(PushFrames, EveryStepAndSkippedStepsInEveryDirection) {
    for (const TTEEffectDirection d : kDirections)
        for (const bool reversed : {false, true}) {
            // A small picture drawn at every step, then a larger one over 300 ms at 25 frames per
            // second, where steps must be skipped.
            EXPECT_EQ(checkRun(d, reversed, 13, 9, 1000, fxtest::kEveryStep), "");
            EXPECT_EQ(checkRun(d, reversed, 43, 31, 25, 300), "");
        }
}

TEST(PushOnScreen, ScrolledAndRedrawnFramesAreTheSame) {
    const int W = 30, H = 22;
    for (const bool covered : {false, true})
        for (const TTEEffectDirection d : kDirections) {
            SCOPED_TRACE(std::string(nameOf(d)) + (covered ? " covered" : " clear"));
            fxtest::PictureControl control(fxtest::oldPicture(W, H));
            control.show();
            FakeClock clock;
            fxtest::Recording<TPushTransition> effect;
            effect.setDirection(d);
            effect.setClock(&clock);
            // When covered, the effect keeps the old picture and redraws each frame from the
            // pictures; otherwise it scrolls what the canvas shows. Both must draw the same
            // frames.
            effect.setAssumeObscured(covered);
            effect.setMilliseconds(150);
            // Each draw moves the fake clock on by 11 ms, so the steps chosen depend only on the
            // count of draws, not on real time.
            effect.afterDraw = [&] { clock.advanceMs(11); };
            ASSERT_TRUE(effect.Prepare(&control, QRect(0, 0, W, H)));
            EXPECT_EQ(effect.SourceImage() != nullptr, covered)
                << "the old picture is kept only when covered";
            control.setPicture(fxtest::newPicture(W, H));
            effect.Execute();
            ASSERT_GE(effect.drawn.size(), 3u);
            // Each recorded canvas must match the model at the step it was drawn for.
            for (const auto& drawn : effect.drawn)
                ASSERT_EQ(firstDifference(drawn.canvas, model(W, H, d, drawn.step)), "")
                    << "step " << drawn.step;
        }
}

TEST(PushTwoPasses, TheSecondPassPushesTheMiddleLookOut) {
    const int W = 12, H = 10;
    const QRgb middle = 0xFF0102C0u;
    TPushTransition effect;
    effect.setDirection(tedUp);
    effect.setPassSetting(teTwoPasses);
    effect.Pass2Options().SolidColor = QColor::fromRgb(middle);
    const auto frames = fxtest::renderEveryStep(effect, fxtest::oldPicture(W, H), fxtest::newPicture(W, H));
    int passTwo = 0;
    for (const fxtest::Frame& f : frames) {
        if (f.info.pass != 2 || f.info.isFinal)
            continue;
        ++passTwo;
        QImage expected = model(W, H, tedUp, f.info.step);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (!(qBlue(expected.pixel(x, y)) & 0x80))
                    expected.setPixel(x, y, middle);
        ASSERT_EQ(firstDifference(f.image, expected), "") << "step " << f.info.step;
    }
    // An Up push lasts H steps, so the second pass hands out steps 1 to H - 1 before its final
    // frame.
    EXPECT_EQ(passTwo, H - 1);
    EXPECT_EQ(firstDifference(frames.back().image, fxtest::newPicture(W, H)), "");
}

TEST(PushProperties, FourDirectionsDownByDefault) {
    TPushTransition effect;
    EXPECT_EQ(effect.Direction(), tedDown);
    EXPECT_EQ(effect.Description(), QStringLiteral("Push"));
    // Diagonal, in, out, none and random are each refused and leave the direction at Down.
    for (const TTEEffectDirection refused : {tedDownRight, tedUpLeft, tedIn, tedOut, tedNone, tedRandom}) {
        effect.setDirection(refused);
        EXPECT_EQ(effect.Direction(), tedDown) << "direction " << int(refused) << " is refused";
    }
    effect.setDirection(tedLeft);
    EXPECT_EQ(effect.Direction(), tedLeft);
    EXPECT_FALSE(effect.NeedsSourceImage()) << "nothing covers an effect that is not laid over a control";
    // The registry must be able to create the effect from its class name alone.
    EXPECT_TRUE(CreateTransitionEffectByClassName(QStringLiteral("TPushTransition")));
}

} // namespace
