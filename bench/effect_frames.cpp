// Every effect at full-HD size off screen, each step drawn: milliseconds per frame and the ratio to
// a memcpy of one frame (see EffectBench.h). An effect unit adds its rows to the table.

#include "EffectBench.h"

#include "transitions/teBlend.h"
#include "transitions/teBlock.h"
#include "transitions/teCircle.h"
#include "transitions/teFuse.h"
#include "transitions/teRoll.h"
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

std::unique_ptr<TTransitionEffect> blocks(int style, int subStyle, int size, bool puzzle) {
    auto effect = std::make_unique<TBlockTransition>();
    effect->setStyle(style);
    effect->setSubStyle(subStyle);
    effect->setBlockWidth(size);
    effect->setBlockHeight(size);
    effect->setPuzzle(puzzle);
    return effect;
}

std::unique_ptr<TTransitionEffect> circle(int style, int subStyle, int smoothing) {
    auto effect = std::make_unique<TCircleTransition>();
    effect->setStyle(style);
    effect->setSubStyle(subStyle);
    effect->setSmoothingLevel(smoothing);
    return effect;
}

std::unique_ptr<TTransitionEffect> roll(bool unroll, bool use3D) {
    auto effect = std::make_unique<TRollTransition>();
    effect->setUnroll(unroll);
    effect->setUse3D(use3D);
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
    // One block a frame: straight onto the canvas (and the work picture).
    {"Block/rows", [] { return blocks(2, 1, 50, false); }},
    {"Block/random 8 px", [] { return blocks(1, 1, 8, false); }},
    // Jigsaw pieces are always composed in the work picture and flushed.
    {"Block/jigsaw", [] { return blocks(2, 1, 50, true); }},
    // A ring a frame through the previous mask; smoothed through two grey masks (growing) or one
    // inverted grey mask (shrinking).
    {"Circle/out", [] { return circle(1, 1, 0); }},
    {"Circle/in", [] { return circle(1, 2, 0); }},
    {"Circle/out smoothed", [] { return circle(1, 1, 3); }},
    {"Circle/in smoothed", [] { return circle(1, 2, 3); }},
    {"Circle/from corner smoothed", [] { return circle(2, 1, 6); }},
    {"Roll/unroll 3D", [] { return roll(true, true); }},
    {"Roll/roll up flat", [] { return roll(false, false); }},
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
