/*
 * Paces step-based effects: DoExecute asks the effect for its step count through SetupFrames, then
 * runs RunFrames when Milliseconds is positive and runUnpaced otherwise, and always ends with
 * CleanupFrames, also when an exception passes through. RunFrames draws a step, flushes it to the
 * screen or hands it out off screen, waits out the rest of the step's budget, and lets AdjustStep
 * re-plan the increment from what the frame cost. Both loops stop before step TotalSteps;
 * finishPass then copies Destination onto Canvas whole.
 */
#include "transitions/teTimed.h"

#include "base/AsmTrunc.h"
#include "transitions/RasterKit.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace lvfx {

// Example: 200 steps over 1000 ms give a 5 ms budget and an increment of 200 / (1000 / 5), about
// 1; with MinStep 4 the increment becomes 4, and it is never above TotalSteps.
StepTiming InitStepTiming(int TotalSteps, int Milliseconds, int MinStep) {
    StepTiming t;
    t.MsPerStep = static_cast<float>(static_cast<double>(Milliseconds) / TotalSteps);
    t.Work = t.MsPerStep;
    t.StepInc = static_cast<float>(static_cast<double>(TotalSteps) /
                                   (static_cast<double>(Milliseconds) / static_cast<double>(t.MsPerStep)));
    if (static_cast<float>(MinStep) > t.StepInc)
        t.StepInc = static_cast<float>(MinStep);
    if (t.StepInc > static_cast<float>(TotalSteps))
        t.StepInc = static_cast<float>(TotalSteps);
    return t;
}

// Example: TotalSteps 100, Step 40, Work 10 and TimeLeft 300 leave 60 steps in 30 frames of 10 ms,
// an increment of 2; with MinStep 3 the rounded 2 is raised to the next multiple, 3, and the
// budget becomes 300 / (60 / 3) = 15 ms.
void AdjustStep(StepTiming& Timing, int MinStep, int TotalSteps, int Step, float Work, float TimeLeft) {
    const double stepsLeft = static_cast<double>(TotalSteps) - Step;
    if (TimeLeft > 0.0f) {
        Timing.MsPerStep = Work;
        // A frame that cost nothing allows any number of steps per frame: the increment comes out
        // 0 and MinStep takes over.
        float inc = Timing.MsPerStep == 0.0f
                        ? 0.0f
                        : static_cast<float>(stepsLeft / (static_cast<double>(TimeLeft) / Timing.MsPerStep));
        if (!std::isfinite(inc))
            inc = static_cast<float>(stepsLeft); // a frame far longer than the time left
        if (static_cast<float>(MinStep) > inc) {
            inc = static_cast<float>(MinStep);
        } else if (MinStep > 1) {
            const std::int64_t rounded = roundHalfEven(inc);
            if (rounded % MinStep != 0)
                inc = static_cast<float>((rounded / MinStep + 1) * MinStep);
        }
        if (inc > static_cast<float>(stepsLeft))
            inc = static_cast<float>(stepsLeft);
        Timing.StepInc = inc;
    } else {
        // With no time left, one increment covers every remaining step, so the next step is
        // TotalSteps and the loop ends.
        Timing.StepInc = static_cast<float>(stepsLeft);
    }
    Timing.MsPerStep = static_cast<float>(static_cast<double>(TimeLeft) / (stepsLeft / Timing.StepInc));
    Timing.Work = Work;
}

// The result is clamped to the int range; a half rounds to even, so Step 2 with StepInc 0.5 stays
// 2, which is why RunFrames forces at least one step.
int NextStep(int Step, float StepInc) {
    const std::int64_t next = roundHalfEven(static_cast<long double>(Step) + StepInc);
    return static_cast<int>(std::clamp<std::int64_t>(next, INT_MIN, INT_MAX));
}

} // namespace lvfx

TTimedTransitionEffect::TTimedTransitionEffect() {
    waitChrono_.setClock(&clock());
}

// Sleeps until the deadline, rounded up to whole nanoseconds, then polls in 1 µs waits until the
// chrono, rebound to the current clock, reads at least ms.
void TTimedTransitionEffect::WaitMilliseconds(double ms) {
    waitChrono_.setClock(&clock());
    waitChrono_.Start();
    const auto deadline =
        clock().now() + lvfx::EngineClock::Nanoseconds(static_cast<std::int64_t>(std::ceil(ms * 1e6)));
    clock().waitUntil(deadline);
    while (waitChrono_.Milliseconds() < ms)
        clock().waitUntil(clock().now() + std::chrono::microseconds(1));
    waitChrono_.Reset();
}

void TTimedTransitionEffect::SetupFrames(TTETransitionData& Data, int& /*TotalSteps*/) {
    DirtyRects = std::make_unique<TFCDirtyRects>();
    DirtyRects->Bounds = QRect(0, 0, Data.Width, Data.Height);
    // Off screen the frames are handed out from the target canvas: it starts as the canvas does,
    // showing the look this pass starts from.
    if (Data.OnFrame && &Data.TargetCanvas() != Data.Canvas)
        lvraster::copyRect(Data.TargetCanvas(), QPoint(0, 0), *Data.Canvas,
                           QRect(0, 0, Data.Width, Data.Height));
}

void TTimedTransitionEffect::CleanupFrames(TTETransitionData& /*Data*/) {
    DirtyRects.reset();
}

void TTimedTransitionEffect::DrawFrame(TTETransitionData& /*Data*/, int /*Step*/, int /*StepDelta*/,
                                       int /*TotalSteps*/, int /*PreviousStep*/) {
    CheckAbort(true);
}

// A SilentAbort for a zero step count passes through the catch like any other exception, so
// buffers are freed and FrameBitmap cleared before it propagates.
void TTimedTransitionEffect::DoExecute(TTETransitionData& Data) {
    CheckAbort(false);
    if (Aborted())
        return;
    int totalSteps = 0;
    SetupFrames(Data, totalSteps);
    try {
        CheckAbort(false);
        const int granularity = std::max(1, StepGranularity());
        if (!Aborted()) {
            if (totalSteps <= 0)
                throw lvfx::SilentAbort();
            FrameBitmap = Data.Work;
            if (Milliseconds() > 0)
                RunFrames(granularity, totalSteps, Data);
            else
                runUnpaced(granularity, totalSteps, Data);
        }
    } catch (...) {
        FrameBitmap = nullptr;
        CleanupFrames(Data);
        throw;
    }
    FrameBitmap = nullptr;
    CleanupFrames(Data);
}

// Example: TotalSteps 10 and MinStep 4 draw steps 4 and 8; the final picture comes from
// finishPass.
void TTimedTransitionEffect::runUnpaced(int MinStep, int TotalSteps, TTETransitionData& Data) {
    // Every MinStep-th step once, as fast as drawing goes; no frames are handed out (nor
    // counted: nothing to draw when only counting).
    for (int step = MinStep; step < TotalSteps && !(CountOnly() && !Data.RealTime); step += MinStep) {
        DrawFrame(Data, step, MinStep, TotalSteps, step - MinStep);
        if (Aborted())
            break;
        FlushDirtyRects(false);
    }
    finishPass(Data);
}

// Does nothing unless both Destination and Canvas exist; otherwise the whole area shows the new
// picture and is presented at once.
void TTimedTransitionEffect::finishPass(TTETransitionData& Data) {
    if (!Data.Destination || !Data.Canvas)
        return;
    const QRect area(0, 0, Data.Width, Data.Height);
    lvraster::copyRect(*Data.Canvas, QPoint(0, 0), *Data.Destination, area);
    presentCanvas(area);
}

void TTimedTransitionEffect::RunFrames(int MinStep, int TotalSteps, TTETransitionData& Data) {
    const int ms = Milliseconds();
    lvfx::StepTiming timing = lvfx::InitStepTiming(TotalSteps, ms, MinStep);
    float flushTime = 0.0f;
    float frameEnd = 0.0f;
    TTEChrono local(&clock());
    local.Start();
    // Off screen each frame is one period long: 1000 / FramesPerSecond ms, or 1 ms when the rate
    // is below 1.
    const double period = Data.FramesPerSecond < 1 ? 1.0 : 1000.0 / Data.FramesPerSecond;

    // Counting only, the steps are taken as drawn ones are, with nothing drawn.
    const bool drawing = Data.RealTime || !CountOnly();
    // Step 0, the starting look, is never drawn.
    int step = lvfx::NextStep(0, timing.StepInc);
    int previous = 0;
    while (step < TotalSteps) {
        if (drawing)
            DrawFrame(Data, step, step - previous, TotalSteps, previous);
        ++Data.FrameCount;
        if (!Data.RealTime && drawing) {
            lvfx::FrameInfo info;
            info.pass = Data.pass;
            info.step = step;
            info.previousStep = previous;
            info.totalSteps = TotalSteps;
            info.timeMs = passStartTimeMs() + frameEnd;
            handOutFrame(Data, FrameOutputCanvas(Data), info);
        }
        if (Aborted())
            break;
        if (Data.RealTime) {
            const double t0 = local.Milliseconds();
            FlushDirtyRects(false);
            const float previousFlush = flushTime;
            flushTime = static_cast<float>(local.Milliseconds() - t0);
            const double tNow = local.Milliseconds();
            // The previous frame's flush is charged against this step's budget.
            const double wait = (static_cast<double>(timing.MsPerStep) - previousFlush) - (tNow - frameEnd);
            if (wait > 0.0)
                WaitMilliseconds(wait);
            const double waited = local.Milliseconds() - tNow;
            const float previousEnd = frameEnd;
            frameEnd = static_cast<float>(local.Milliseconds());
            // The Work handed to AdjustStep is the frame's length minus the time spent waiting, so
            // only drawing and flushing count.
            lvfx::AdjustStep(timing, MinStep, TotalSteps, step,
                             static_cast<float>(static_cast<double>(frameEnd) - previousEnd - waited),
                             static_cast<float>(ms - local.Milliseconds()));
        } else {
            // Off screen the clock advances one frame period per frame, in whole milliseconds.
            if (drawing)
                FlushDirtyRects(false);
            const float previousEnd = frameEnd;
            // At 30 fps the period is 33.33 ms, and rounding each sum gives frame ends 33, 66, 99,
            // so every frame is charged 33 ms.
            frameEnd = static_cast<float>(roundHalfEven(static_cast<long double>(previousEnd) + period));
            lvfx::AdjustStep(timing, MinStep, TotalSteps, step, frameEnd - previousEnd,
                             static_cast<float>(ms - static_cast<double>(frameEnd)));
        }
        previous = step;
        step = std::max(lvfx::NextStep(step, timing.StepInc), step + 1); // always moves on
    }

    finishPass(Data);
    // The final frame shows Destination and is counted even when it is not handed out.
    if (DeliversFinalFrame()) {
        if (!Data.RealTime && Data.Destination && drawing) {
            lvfx::FrameInfo info;
            info.pass = Data.pass;
            info.step = TotalSteps;
            info.previousStep = previous;
            info.totalSteps = TotalSteps;
            info.timeMs = passStartTimeMs() + frameEnd;
            info.isFinal = true;
            handOutFrame(Data, *Data.Destination, info);
        }
        ++Data.FrameCount;
    }
    if (!Data.RealTime)
        addVirtualTime(frameEnd);
    local.Pause();
}
