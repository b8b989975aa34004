// Every effect at full-HD size off screen, each step drawn: milliseconds per frame and the ratio to
// a memcpy of one frame (see EffectBench.h). An effect unit adds its rows to the table.

#include "EffectBench.h"

#include "transitions/teBlend.h"
#include "transitions/teFuse.h"
#include "transitions/teRadial.h"
#include "transitions/teTimed.h"

#include <memory>

namespace {

// The engine's own cost per frame: an effect that draws nothing but has the whole area flushed
// and handed out. An effect's figure minus this one is what its drawing costs.
class TIdleTransition : public TTimedTransitionEffect {
protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
        TotalSteps = 255;
    }
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        UpdateRect = QRect(0, 0, Data.Width, Data.Height);
    }
    bool NeedsWorkBitmap() const override { return true; }
};

std::unique_ptr<TTransitionEffect> fuse(int style) {
    auto effect = std::make_unique<TFuseTransition>();
    effect->setStyle(style);
    return effect;
}

std::unique_ptr<TTransitionEffect> radial(int style, int subStyle, int smoothing) {
    auto effect = std::make_unique<TRadialTransition>();
    effect->setStyle(style);
    effect->setSubStyle(subStyle);
    effect->setSmoothingLevel(smoothing);
    return effect;
}

const struct {
    const char* name;
    framebench::EffectFactory make;
} kEffects[] = {
    {"EngineOnly", [] { return std::make_unique<TIdleTransition>(); }},
    {"Blend", [] { return std::make_unique<TBlendTransition>(); }},
    {"Fuse/dither", [] { return fuse(1); }},     // 64 steps, every row of the tile in part
    {"Fuse/rows", [] { return fuse(2); }},       // 8 steps, whole rows of the tile
    {"Fuse/diagonals", [] { return fuse(10); }}, // 8 steps, one cell a row
    // One ray a frame (6008 steps), the copy over its bounds; four rays in four rectangles.
    {"Radial/one blade", [] { return radial(1, 1, 0); }},
    {"Radial/four blades", [] { return radial(3, 1, 0); }},
    // Smoothed: the bounds of 31 fading steps blended every frame (level 3).
    {"Radial/one blade smoothed", [] { return radial(1, 1, 3); }},
    {"Radial/corner pair smoothed", [] { return radial(7, 3, 3); }},
};

} // namespace

int main(int argc, char** argv) {
    for (const auto& effect : kEffects)
        benchmark::RegisterBenchmark(effect.name, [make = effect.make](benchmark::State& state) {
            framebench::runEffectFrames(state, make);
        })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
