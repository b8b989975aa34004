// Every effect at full-HD size off screen: milliseconds per frame and the ratio to a memcpy of one
// frame, without and with the run's set-up (see EffectBench.h). Each row runs with every step
// drawn and again as the player's default time at 25 frames a second ("25 fps"), where a frame
// draws several steps and the set-up weighs on fewer frames. An effect unit adds its rows to the
// table.

#include "EffectBench.h"
#include "FrameBench.h"

#include "transitions/teBlend.h"
#include "transitions/teBlock.h"
#include "transitions/teBmpMsk.h"
#include "transitions/teCircle.h"
#include "transitions/teDiagon.h"
#include "transitions/teDrip.h"
#include "transitions/teFloat.h"
#include "transitions/teFuse.h"
#include "transitions/teIntrlc.h"
#include "transitions/tePan.h"
#include "transitions/tePush.h"
#include "transitions/teRadial.h"
#include "transitions/teRoll.h"
#include "transitions/teSlide.h"
#include "transitions/teTimed.h"
#include "transitions/teWFall.h"
#include "transitions/teWipe.h"
#include "transitions/teZoom.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <memory>
#include <string>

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

// The memory traffic of an effect that reads both pictures whole and writes the whole frame every
// frame, as the sideways elastic slide must (each row of both pictures squeezed into one row): a
// frame that mixes every pixel of the two pictures in the cheapest way. What a row costs beyond
// this one is the effect's own work.
class TTwoIntoOneTransition : public TTimedTransitionEffect {
protected:
    void SetupFrames(TTETransitionData& Data, int& TotalSteps) override {
        TTimedTransitionEffect::SetupFrames(Data, TotalSteps);
        TotalSteps = 1920;
    }
    void DrawFrame(TTETransitionData& Data, int Step, int StepDelta, int TotalSteps,
                   int PreviousStep) override {
        TTimedTransitionEffect::DrawFrame(Data, Step, StepDelta, TotalSteps, PreviousStep);
        QImage& canvas = Data.TargetCanvas();
        for (int y = 0; y < Data.Height; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(canvas.scanLine(y));
            const auto* a = reinterpret_cast<const std::uint32_t*>(Data.Source->constScanLine(y));
            const auto* b = reinterpret_cast<const std::uint32_t*>(Data.Destination->constScanLine(y));
            int x = 0;
#if defined(__SSE2__)
            for (; x + 4 <= Data.Width; x += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)),
                                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x))));
#endif
            for (; x < Data.Width; ++x)
                out[x] = a[x] ^ b[x];
        }
        UpdateRect = QRect(0, 0, Data.Width, Data.Height);
    }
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

template <class Effect> std::unique_ptr<TTransitionEffect> masked(int style, int subStyle, int smoothing) {
    auto effect = std::make_unique<Effect>();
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

std::unique_ptr<TTransitionEffect> bitmapMask(int smoothing) {
    // A 256 x 256 mask of every grey level, stretched over the frame.
    QImage mask(256, 256, QImage::Format_Grayscale8);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            mask.scanLine(y)[x] = static_cast<std::uint8_t>((x + y) / 2);
    auto effect = std::make_unique<TBmpMaskTransition>();
    effect->setMask(mask);
    effect->setSmoothingLevel(smoothing);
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

// A pan to the left across a picture twice the area's width. The picture is made once: the player
// hands the effect a picture it has already (the composed slide), as it does the two frames.
std::unique_ptr<TTransitionEffect> pan(int style) {
    static const QImage picture =
        framebench::noiseFrame(4).scaled(2 * framebench::kWidth, framebench::kHeight);
    auto effect = std::make_unique<TPanTransition>(picture);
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
    static const QImage picture = framebench::noiseFrame(3); // made once, as for the pan
    auto effect = std::make_unique<TZoomTransition>();
    effect->Picture = picture;
    effect->ZoomWidth = framebench::kWidth / 2;
    effect->ZoomOrigin = QPoint(framebench::kWidth / 4, framebench::kHeight / 4);
    effect->ZoomRectangle = QRect(0, 0, framebench::kWidth, framebench::kHeight);
    return effect;
}

struct EffectRow {
    const char* name;
    framebench::EffectFactory make;
    framebench::EffectPace pace = {};
};

const EffectRow kEffects[] = {
    {"EngineOnly", [] { return std::make_unique<TIdleTransition>(); }},
    {"Floor/two pictures into one", [] { return std::make_unique<TTwoIntoOneTransition>(); }},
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
    {"Circle/out", [] { return masked<TCircleTransition>(1, 1, 0); }},
    {"Circle/in", [] { return masked<TCircleTransition>(1, 2, 0); }},
    {"Circle/out smoothed", [] { return masked<TCircleTransition>(1, 1, 3); }},
    {"Circle/in smoothed", [] { return masked<TCircleTransition>(1, 2, 3); }},
    {"Circle/from corner smoothed", [] { return masked<TCircleTransition>(2, 1, 6); }},
    {"Circle/out smoothed 30 fps", [] { return masked<TCircleTransition>(1, 1, 3); }, framebench::kVideoNtsc},
    {"Circle/in smoothed 30 fps", [] { return masked<TCircleTransition>(1, 2, 3); }, framebench::kVideoNtsc},
    {"Circle/from corner smoothed 30 fps", [] { return masked<TCircleTransition>(2, 1, 6); },
     framebench::kVideoNtsc},
    {"Roll/unroll 3D", [] { return roll(true, true); }},
    {"Roll/roll up flat", [] { return roll(false, false); }},
    // One diagonal a step (2999 steps), copied through a chain of small rectangles.
    {"Diagonal/1-1", [] { return masked<TDiagonalTransition>(1, 1, 0); }},
    {"Diagonal/1-1 smoothed 3", [] { return masked<TDiagonalTransition>(1, 1, 3); }},
    {"Diagonal/2-1", [] { return masked<TDiagonalTransition>(2, 1, 0); }},
    // One row a step (1080 steps); the outlines (540 steps) flush their bounding frame.
    {"Interlaced/1-1", [] { return masked<TInterlacedTransition>(1, 1, 0); }},
    {"Interlaced/1-1 smoothed 3", [] { return masked<TInterlacedTransition>(1, 1, 3); }},
    {"Interlaced/2-1", [] { return masked<TInterlacedTransition>(2, 1, 0); }},
    {"Waterfall", [] { return std::make_unique<TWaterfallTransition>(); }},
    // Every pixel compared (or blended) every frame: 256 steps (+ 31 smoothed).
    {"BitmapMask", [] { return bitmapMask(0); }},
    {"BitmapMask smoothed 3", [] { return bitmapMask(3); }},
    {"BitmapMask smoothed 5", [] { return bitmapMask(5); }},              // the widest band: 128 grey levels
    {"Slide/down", [] { return slide(tedDown); }},                        // the new part scrolls down
    {"Slide/left", [] { return slide(tedLeft); }},                        // scrolled sideways
    {"Slide/downright", [] { return slide(tedDownRight); }},              // a corner
    {"Slide/elastic", [] { return slide(tedDown, true); }},               // both pictures stretched
    {"Slide/elasticleft", [] { return slide(tedLeft, true); }},           // stretched sideways
    {"Slide/elasticdownright", [] { return slide(tedDownRight, true); }}, // stretched both ways
    {"Slide/out", [] { return slide(tedOut); }},                          // stretched from the centre
    {"Push/down", [] { return push(tedDown); }},                          // the whole frame scrolls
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
    // One ray a frame (6008 steps), the copy over its bounds; four rays in four rectangles.
    {"Radial/one blade", [] { return masked<TRadialTransition>(1, 1, 0); }},
    {"Radial/four blades", [] { return masked<TRadialTransition>(3, 1, 0); }},
    // Smoothed: the bounds of 31 fading steps blended every frame (level 3).
    {"Radial/one blade smoothed", [] { return masked<TRadialTransition>(1, 1, 3); }},
    {"Radial/corner pair smoothed", [] { return masked<TRadialTransition>(7, 3, 3); }},
};

void registerRow(const std::string& name, const framebench::EffectFactory& make,
                 framebench::EffectPace pace) {
    benchmark::RegisterBenchmark(name.c_str(), [make, pace](benchmark::State& state) {
        framebench::runEffectFrames(state, make, pace);
    })->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    for (const auto& effect : kEffects)
        registerRow(effect.name, effect.make, effect.pace);
    for (const auto& effect : kEffects)
        if (effect.pace.milliseconds == framebench::EffectPace{}.milliseconds)
            registerRow(std::string(effect.name) + " 25 fps", effect.make, framebench::kVideoPal);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
