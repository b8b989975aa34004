// Every effect at full-HD size off screen, each step drawn: milliseconds per frame and the ratio to
// a memcpy of one frame (see EffectBench.h). An effect unit adds its rows to the table.

#include "EffectBench.h"
#include "FrameBench.h"

#include "transitions/teBlend.h"
#include "transitions/teDrip.h"
#include "transitions/teFloat.h"
#include "transitions/teFuse.h"
#include "transitions/tePan.h"
#include "transitions/tePush.h"
#include "transitions/teSlide.h"
#include "transitions/teTimed.h"
#include "transitions/teWipe.h"
#include "transitions/teZoom.h"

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

std::unique_ptr<TTransitionEffect> slide(TTEEffectDirection direction, bool elastic = false) {
    auto effect = std::make_unique<TSlideTransition>();
    effect->setDirection(direction);
    effect->setElasticDst(elastic);
    effect->setElasticSrc(elastic);
    return effect;
}

std::unique_ptr<TTransitionEffect> push(TTEEffectDirection direction) {
    auto effect = std::make_unique<TPushTransition>();
    effect->setDirection(direction);
    return effect;
}

// A pan to the left across a picture twice the area's width.
std::unique_ptr<TTransitionEffect> pan(int style) {
    auto effect = std::make_unique<TPanTransition>(
        framebench::noiseFrame(4).scaled(2 * framebench::kWidth, framebench::kHeight));
    effect->setStyle(style);
    return effect;
}

std::unique_ptr<TTransitionEffect> drip(TTEEffectDirection direction) {
    auto effect = std::make_unique<TDripTransition>();
    effect->setDirection(direction);
    return effect;
}

std::unique_ptr<TTransitionEffect> wipe(TTEEffectDirection direction) {
    auto effect = std::make_unique<TWipeTransition>();
    effect->setDirection(direction);
    return effect;
}

// A zoom from the whole of a full-HD picture into its middle quarter, drawn over the whole area.
std::unique_ptr<TTransitionEffect> zoom() {
    auto effect = std::make_unique<TZoomTransition>();
    effect->Picture = framebench::noiseFrame(3);
    effect->ZoomWidth = framebench::kWidth / 2;
    effect->ZoomOrigin = QPoint(framebench::kWidth / 4, framebench::kHeight / 4);
    effect->ZoomRectangle = QRect(0, 0, framebench::kWidth, framebench::kHeight);
    return effect;
}

const struct {
    const char* name;
    framebench::EffectFactory make;
} kEffects[] = {
    {"EngineOnly", [] { return std::make_unique<TIdleTransition>(); }},
    {"Blend", [] { return std::make_unique<TBlendTransition>(); }},
    {"Fuse/dither", [] { return fuse(1); }},                    // 64 steps, every row of the tile in part
    {"Fuse/rows", [] { return fuse(2); }},                      // 8 steps, whole rows of the tile
    {"Fuse/diagonals", [] { return fuse(10); }},                // 8 steps, one cell a row
    {"Slide/down", [] { return slide(tedDown); }},              // the new part scrolls down
    {"Slide/left", [] { return slide(tedLeft); }},              // scrolled sideways
    {"Slide/downright", [] { return slide(tedDownRight); }},    // a corner
    {"Slide/elastic", [] { return slide(tedDown, true); }},     // both pictures stretched
    {"Slide/elasticleft", [] { return slide(tedLeft, true); }}, // stretched sideways
    {"Slide/out", [] { return slide(tedOut); }},                // stretched from the centre
    {"Push/down", [] { return push(tedDown); }},                // the whole frame scrolls
    {"Push/left", [] { return push(tedLeft); }},
    {"Zoom", zoom},                       // the whole area stretched from a shrinking part of the picture
    {"Pan/slide", [] { return pan(0); }}, // a growing band of the picture
    {"Pan/push", [] { return pan(1); }},  // the whole area from the composite
    {"Drip/left", [] { return drip(tedLeft); }},                    // columns stretched across
    {"Drip/down", [] { return drip(tedDown); }},                    // rows copied down
    {"Float", [] { return std::make_unique<TFloatTransition>(); }}, // the whole area floating in
    {"Wipe/right", [] { return wipe(tedRight); }},                  // a strip and the 50-pixel dithered band
    {"Wipe/down", [] { return wipe(tedDown); }},
    {"Wipe/downright", [] { return wipe(tedDownRight); }}, // a hard corner on the canvas
    {"Wipe/out", [] { return wipe(tedOut); }},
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
