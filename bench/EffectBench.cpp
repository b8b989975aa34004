/*
 * Benchmarks one transition effect for Google Benchmark. Each iteration builds a fresh effect from
 * the factory and runs it from one noise frame to another at the given pace. The frame callback
 * adds up the gaps between consecutive frames of one pass. After the loop the totals become
 * counters: the mean gap, the loop time per frame, that time relative to FrameTimer's memcpy time,
 * and the frames per iteration.
 */
#include "EffectBench.h"

#include "FrameBench.h"

#include <chrono>

namespace framebench {

void runEffectFrames(benchmark::State& state, const EffectFactory& make, EffectPace pace) {
    using Clock = std::chrono::steady_clock;
    const QImage oldFrame = noiseFrame(1);
    const QImage newFrame = noiseFrame(2);
    const QRect area(0, 0, kWidth, kHeight);
    // One run before the clock starts: a show's first transition finds fresh memory and cold
    // caches, every later one the memory and code of the one before.
    {
        std::unique_ptr<TTransitionEffect> effect = make();
        effect->setMilliseconds(pace.milliseconds);
        // A warm-up effect that cannot prepare is skipped without a word; the timed loop below
        // stops the benchmark with an error instead.
        if (effect->PrepareOffScreen(area))
            effect->ExecuteWithBitmaps(
                oldFrame, newFrame, [](const QImage&, lvfx::FrameInfo) {}, pace.framesPerSecond, 1u);
    }
    double betweenFramesMs = 0;
    long intervals = 0;
    long frames = 0;
    FrameTimer timer(state);
    for (auto _ : state) {
        std::unique_ptr<TTransitionEffect> effect = make();
        effect->setMilliseconds(pace.milliseconds);
        if (!effect->PrepareOffScreen(area)) {
            state.SkipWithError("the effect cannot run");
            return;
        }
        Clock::time_point previous;
        int previousPass = 0;
        frames += effect->ExecuteWithBitmaps(
            oldFrame, newFrame,
            [&](const QImage& frame, lvfx::FrameInfo info) {
                benchmark::DoNotOptimize(frame.constBits());
                const Clock::time_point now = Clock::now();
                // A gap counts only when the frame is not final and carries the pass of the frame
                // before it. The step from one pass to the next, and the final frame, are left
                // out.
                if (!info.isFinal && info.pass == previousPass) {
                    betweenFramesMs += std::chrono::duration<double, std::milli>(now - previous).count();
                    ++intervals;
                }
                previous = now;
                // After the final frame previousPass goes back to 0 for the next iteration's run.
                previousPass = info.isFinal ? 0 : info.pass;
            },
            pace.framesPerSecond, 1u);
    }
    const double loopMs = timer.elapsedMs();
    if (intervals > 0)
        timer.reportPerFrame(betweenFramesMs / static_cast<double>(intervals));
    if (frames > 0) {
        // The loop time is spread over every frame of every iteration: 500 ms over 10 runs of 50
        // frames gives 1 ms per frame.
        const double runMsPerFrame = loopMs / static_cast<double>(frames);
        state.counters["run_ms_per_frame"] = runMsPerFrame;
        state.counters["run_x_memcpy"] = runMsPerFrame / timer.memcpyMs();
    }
    // The same example gives 500 / 10 = 50 frames per run.
    state.counters["frames_per_run"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}

} // namespace framebench
