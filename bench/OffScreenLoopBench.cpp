// The engine's own cost per frame off screen at full-HD size: an effect that draws nothing shows
// what the loop, the flush into the canvas and the frame hand-out cost on top of the effect.

#include "transitions/RasterKit.h"
#include "transitions/teTimed.h"

#include <benchmark/benchmark.h>

namespace {

class IdleEffect : public TTimedTransitionEffect {
public:
    int steps = 100;

protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
        TotalSteps = steps;
    }
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        UpdateRect = QRect(0, 0, Data.Width, Data.Height); // the whole frame is flushed
    }
    bool NeedsWorkBitmap() const override { return true; }
};

void BM_OffScreenFrame(benchmark::State& state) {
    const QSize size(1920, 1080);
    QImage oldFrame(size, QImage::Format_RGB32), newFrame(size, QImage::Format_RGB32);
    oldFrame.fill(0xFF0000FFu);
    newFrame.fill(0xFFFF0000u);
    const bool withCallback = state.range(0) != 0;
    int64_t frames = 0;
    for (auto _ : state) {
        IdleEffect effect;
        effect.steps = 400;
        effect.setMilliseconds(16000); // 400 steps at 25 fps: every step is a frame
        effect.PrepareOffScreen(QRect(QPoint(0, 0), size));
        TTEFrameEvent onFrame;
        if (withCallback)
            onFrame = [](const QImage& frame, lvfx::FrameInfo) {
                benchmark::DoNotOptimize(frame.constBits());
            };
        frames += effect.ExecuteWithBitmaps(oldFrame, newFrame, onFrame, 25);
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(frames * size.width() * size.height() * 4);
}
BENCHMARK(BM_OffScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
