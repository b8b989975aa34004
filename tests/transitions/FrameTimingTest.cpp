// Frame timing: the stopwatch, the step planning, and the off-screen loop's frame counts and
// step lists for the worked cases of the timing rules.

#include "FakeClock.h"
#include "StepProbeTransition.h"

#include "transitions/teTimed.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Time counts only between Start and Pause. The 5 ms before Start and the 7 ms while paused are
// left out, giving 10 + 2.5 = 12.5, and Reset returns the chrono to stopped at zero.
TEST(Chrono, AccumulatesAcrossPausesAndResets) {
    FakeClock clock;
    TTEChrono chrono(&clock);
    EXPECT_TRUE(chrono.Stopped());
    clock.advanceMs(5);
    EXPECT_EQ(chrono.Milliseconds(), 0.0);
    chrono.Start();
    clock.advanceMs(10);
    EXPECT_DOUBLE_EQ(chrono.Milliseconds(), 10.0);
    chrono.Pause();
    clock.advanceMs(7);
    EXPECT_DOUBLE_EQ(chrono.Milliseconds(), 10.0);
    chrono.Start();
    chrono.Start(); // already running: the start tick stays
    clock.advanceMs(2.5);
    EXPECT_DOUBLE_EQ(chrono.Milliseconds(), 12.5);
    chrono.Reset();
    EXPECT_TRUE(chrono.Stopped());
    EXPECT_EQ(chrono.Milliseconds(), 0.0);
}

// Uses the real steady clock, so this waits about 3 ms of wall time and checks only that it does
// not return early.
TEST(Chrono, SteadyClockWaitsUntilTheDeadline) {
    auto& clock = lvfx::EngineClock::steady();
    const auto deadline = clock.now() + std::chrono::milliseconds(3);
    clock.waitUntil(deadline);
    EXPECT_GE(clock.now(), deadline);
}

// 255 steps in 1000 ms give 1000/255 ms per step and an increment of about 1. Granularity 8 lifts
// the increment to 8, and with only 4 steps it is capped at 4.
TEST(StepTiming, StartsAtAboutOneStepPerStepTime) {
    const lvfx::StepTiming t = lvfx::InitStepTiming(255, 1000, 1);
    EXPECT_FLOAT_EQ(t.MsPerStep, 1000.0f / 255.0f);
    EXPECT_NEAR(t.StepInc, 1.0f, 1e-6);
    EXPECT_EQ(lvfx::InitStepTiming(255, 3000, 8).StepInc, 8.0f); // granularity wins
    EXPECT_EQ(lvfx::InitStepTiming(4, 1000, 8).StepInc, 4.0f);   // never beyond the end
}

// Each step is the previous one plus the increment, rounded half to even: 2.5 → 2, 4.5 → 4, 6.5 →
// 6, 8.5 → 8, then 10.5 → 10 stops the loop. With 1.5 the halves 1.5, 3.5 and 5.5 round up either
// way.
TEST(StepTiming, RoundsHalvesToEven) {
    // With a constant increment of 2.5: 2, 4, 6, 8 (halves up would give 3, 6, 9).
    std::vector<int> steps;
    for (int s = lvfx::NextStep(0, 2.5f); s < 10; s = lvfx::NextStep(s, 2.5f))
        steps.push_back(s);
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 6, 8}));
    steps.clear();
    for (int s = lvfx::NextStep(0, 1.5f); s < 8; s = lvfx::NextStep(s, 1.5f))
        steps.push_back(s);
    EXPECT_EQ(steps, (std::vector<int>{2, 4, 6}));
}

// Each case starts from InitStepTiming over 1000 ms, then adjusts with the last frame's work and
// the time left. "on time" fits 1960 / 40 = 49 frames to the 254 steps left, for 254/49. In the
// granularity case 1000 steps over 100 frames give 10, rounded up to a multiple of 8 as 16. Late
// or too slow, the increment covers all the steps left: 100 - 10 = 90 and 100 - 95 = 5.
TEST(StepTiming, AdjustStepFollowsTheTimeLeft) {
    struct Case {
        const char* name;
        int granularity, total, step;
        float work, timeLeft;
        float stepInc;
    };
    const Case cases[] = {
        {"on time", 1, 255, 1, 40.0f, 1960.0f, 254.0f / 49.0f},
        {"granularity rounds 10 up to 16", 8, 1000, 0, 10.0f, 1000.0f, 16.0f},
        {"granularity above the increment", 8, 1000, 0, 1.0f, 1000.0f, 8.0f},
        {"a free frame lets granularity decide", 1, 100, 10, 0.0f, 500.0f, 1.0f},
        {"late: jump to the end", 1, 100, 10, 5.0f, -3.0f, 90.0f},
        {"too fast for the steps left", 1, 100, 95, 600.0f, 100.0f, 5.0f},
    };
    for (const Case& c : cases) {
        lvfx::StepTiming t = lvfx::InitStepTiming(c.total, 1000, c.granularity);
        lvfx::AdjustStep(t, c.granularity, c.total, c.step, c.work, c.timeLeft);
        EXPECT_FLOAT_EQ(t.StepInc, c.stepInc) << c.name;
        EXPECT_EQ(t.Work, c.work) << c.name;
    }
}

// result is what ExecuteWithBitmaps returns, frames the info of each frame handed out, and
// pictures their images when asked for.
struct OffScreenRun {
    int result = 0;
    std::vector<lvfx::FrameInfo> frames;
    std::vector<QImage> pictures;
};

// The old picture is all blue and the new one all red, so one pixel of a frame shows whether the
// new look was reached.
OffScreenRun renderOffScreen(TStepProbeTransition& effect, int fps, QSize size = QSize(16, 8),
                             bool keepPictures = false) {
    QImage oldFrame(size, QImage::Format_RGB32);
    oldFrame.fill(0xFF0000FFu);
    QImage newFrame(size, QImage::Format_RGB32);
    newFrame.fill(0xFFFF0000u);
    OffScreenRun run;
    EXPECT_TRUE(effect.PrepareOffScreen(QRect(QPoint(0, 0), size)));
    run.result = effect.ExecuteWithBitmaps(
        oldFrame, newFrame,
        [&](const QImage& frame, lvfx::FrameInfo info) {
            run.frames.push_back(info);
            if (keepPictures)
                run.pictures.push_back(frame.copy());
        },
        fps);
    return run;
}

// Steps of the non-final frames in order; the final frame always carries totalSteps.
std::vector<int> drawnSteps(const OffScreenRun& run) {
    std::vector<int> steps;
    for (const lvfx::FrameInfo& f : run.frames)
        if (!f.isFinal)
            steps.push_back(f.step);
    return steps;
}

// Frame counts include the final frame: 2000 ms at 25 fps is 50 frames, and 3000 ms at 30 fps is
// 91. The 8-step and 48-step cases have fewer steps than frames, so they draw every step up to
// totalSteps - 1 and end early.
TEST(OffScreenTiming, FrameCountsAndStepsOfTheWorkedCases) {
    struct Case {
        int totalSteps, ms, fps, granularity;
        int frames;             // final frame included
        std::vector<int> first; // the first steps drawn
        std::vector<int> last;  // the last steps drawn
    };
    const Case cases[] = {
        {255, 2000, 25, 1, 50, {1, 6, 11}, {244, 250}},  {255, 3000, 30, 1, 91, {1, 4, 7}, {}},
        {480, 3000, 25, 1, 75, {1, 7, 13}, {}},          {255, 1500, 25, 1, 38, {1, 8, 15}, {}},
        {8, 3000, 25, 1, 8, {1, 2, 3, 4, 5, 6, 7}, {7}}, {48, 3000, 25, 1, 48, {1, 2, 3}, {46, 47}},
        {255, 3000, 25, 8, 32, {8, 16, 24}, {240, 248}},
    };
    for (const Case& c : cases) {
        TStepProbeTransition effect;
        effect.totalSteps = c.totalSteps;
        effect.granularity = c.granularity;
        effect.setMilliseconds(c.ms);
        const OffScreenRun run = renderOffScreen(effect, c.fps);
        const std::string name = std::to_string(c.totalSteps) + " steps, " + std::to_string(c.ms) + " ms, " +
                                 std::to_string(c.fps) + " fps, granularity " + std::to_string(c.granularity);
        EXPECT_EQ(run.result, c.frames) << name;
        ASSERT_EQ(static_cast<int>(run.frames.size()), c.frames) << name;
        const std::vector<int> steps = drawnSteps(run);
        ASSERT_GE(steps.size(), c.first.size()) << name;
        EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + static_cast<long>(c.first.size())), c.first)
            << name;
        if (!c.last.empty()) {
            EXPECT_EQ(std::vector<int>(steps.end() - static_cast<long>(c.last.size()), steps.end()), c.last)
                << name;
        }
        EXPECT_TRUE(run.frames.back().isFinal) << name;
        EXPECT_EQ(run.frames.back().step, c.totalSteps) << name;
        for (std::size_t i = 0; i < run.frames.size(); ++i)
            ASSERT_EQ(run.frames[i].index, static_cast<int>(i)) << name;
        // With granularity 1 this holds for any step; with 8 every drawn step must be 8, 16, ...
        for (int s : steps)
            ASSERT_EQ(s % c.granularity, 0) << name;
    }
}

// The virtual clock moves 40 ms per frame at 25 fps and 33 at 30 fps; over the whole run the
// average stays within 1 ms of 1000/fps.
TEST(OffScreenTiming, VirtualClockAdvancesWholeMillisecondsPerFrame) {
    for (const auto& [fps, period] : {std::pair{25, 40.0}, std::pair{30, 33.0}}) {
        TStepProbeTransition effect;
        effect.totalSteps = 255;
        effect.setMilliseconds(2000);
        const OffScreenRun run = renderOffScreen(effect, fps);
        ASSERT_GE(run.frames.size(), 3u);
        EXPECT_EQ(run.frames[0].timeMs, 0.0);
        EXPECT_EQ(run.frames[1].timeMs, period) << fps;
        // 1000 / 30 = 33.33...: rounding each frame's end keeps the clock near 33.33 per frame.
        EXPECT_NEAR(run.frames.back().timeMs / static_cast<double>(run.frames.size() - 1), 1000.0 / fps, 1.0);
    }
}

// With Milliseconds 0 the effect draws steps 1 to 99 in order and none is handed out. Step 100 is
// only the final picture, red at its bottom-right pixel.
TEST(OffScreenTiming, UnpacedRunDrawsEveryStepAndHandsOutOnlyTheFinalFrame) {
    TStepProbeTransition effect;
    effect.totalSteps = 100;
    effect.setMilliseconds(0);
    const OffScreenRun run = renderOffScreen(effect, 25, QSize(16, 8), true);
    ASSERT_EQ(effect.calls.size(), 99u);
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ(effect.calls[static_cast<std::size_t>(i)].step, i + 1);
    // Without pacing no frame comes from the loop; the video still gets the new look once.
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_TRUE(run.frames[0].isFinal);
    EXPECT_EQ(run.pictures[0].pixel(15, 7), 0xFFFF0000u);
}

// With one step the effect draws nothing, yet the final picture still counts as one frame.
TEST(OffScreenTiming, SingleStepDrawsNothingAndCountsTheFinalPicture) {
    TStepProbeTransition effect;
    effect.totalSteps = 1;
    effect.setMilliseconds(1000);
    const OffScreenRun run = renderOffScreen(effect, 25);
    EXPECT_TRUE(effect.calls.empty());
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_TRUE(run.frames[0].isFinal);
}

// With zero steps the run still returns 1 and hands out the red new picture. It cleans up once and
// leaves no transition busy.
TEST(OffScreenTiming, NothingToDrawStillEndsOnTheNewLook) {
    TStepProbeTransition effect;
    effect.totalSteps = 0; // the quiet abort
    effect.setMilliseconds(1000);
    const OffScreenRun run = renderOffScreen(effect, 25, QSize(16, 8), true);
    EXPECT_EQ(run.result, 1);
    ASSERT_EQ(run.frames.size(), 1u);
    EXPECT_EQ(run.pictures[0].pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(effect.cleanups, 1); // the effect's buffers are freed on the way out
    EXPECT_FALSE(TransitionBusy());
}

} // namespace
