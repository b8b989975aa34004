#pragma once

// The harness every effect's benchmark uses: the effect renders the change between two full-HD
// noise frames off screen, every step drawn and handed out as a frame (or paced like a video), and
// the benchmark reports what one frame costs once the run is going ("ms_per_frame", the time
// between two frames handed out, so the engine's work per frame counts and the run's set-up does
// not), its ratio to a memcpy of one frame measured just before ("x_memcpy"), the whole run's time
// per frame handed out, set-up and final frame included ("run_ms_per_frame"), its ratio to the
// memcpy ("run_x_memcpy") and the frames of one run. Each run makes a new effect, as the player
// does for every slide change, so run_x_memcpy is what a frame of a real run costs. One run goes
// before the clock starts, as a show's earlier transitions go before the one measured.

#include "transitions/TransEff.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace framebench {

using EffectFactory = std::function<std::unique_ptr<TTransitionEffect>()>;

// How a run is paced: by default every step is a frame (one virtual millisecond a frame against a
// long run), as the player draws them on a machine that keeps up; a run of the player's default
// time at a video's frame rate draws several steps a frame, and an effect of few steps hands out
// only those.
struct EffectPace {
    int milliseconds = 100000000;
    int framesPerSecond = 1000;
};

// The player's default transition time at the frame rates of the videos it makes (PAL and NTSC).
inline constexpr EffectPace kVideoPal{3000, 25};
inline constexpr EffectPace kVideoNtsc{3000, 30};

// Runs the benchmark loop of `state` over new effects from `make`.
void runEffectFrames(benchmark::State& state, const EffectFactory& make, EffectPace pace = {});

} // namespace framebench
