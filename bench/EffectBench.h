#pragma once

// The harness every effect's benchmark uses: the effect renders the change between two full-HD
// noise frames off screen, every step drawn and handed out as a frame, and the benchmark reports
// what one frame costs once the run is going ("ms_per_frame", the time between two frames handed
// out, so the engine's work per frame counts and the run's set-up does not), its ratio to a memcpy
// of one frame measured just before ("x_memcpy"), the whole run's time per frame with its set-up
// ("run_ms_per_frame") and the frames of one run.

#include "transitions/TransEff.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace framebench {

using EffectFactory = std::function<std::unique_ptr<TTransitionEffect>()>;

// How a run is paced: by default every step is a frame (one virtual millisecond a frame against a
// long run); a shorter run at a video's frame rate draws several steps a frame.
struct EffectPace {
    int milliseconds = 100000000;
    int framesPerSecond = 1000;
};

// Runs the benchmark loop of `state` over new effects from `make`.
void runEffectFrames(benchmark::State& state, const EffectFactory& make, EffectPace pace = {});

} // namespace framebench
