#pragma once

#include <cstdint>
#include <functional>

// The one process-wide random generator (the class library's algorithm). The number and order
// of draws is behaviour: transitions drawn at random, random styles and directions all take
// their values from here, so that a seed reproduces a run.
//
// Not thread-safe: only the GUI thread and the off-screen renderer (which runs on the thread
// that owns the run) draw from it.
namespace lvrandom {

// The current seed; settable so that a run can be reproduced.
std::uint32_t seed();
void setSeed(std::uint32_t value);

// Advances the seed (seed := seed * 134775813 + 1, modulo 2^32) and returns
// (seed * range) >> 32, a value in [0, range) for range > 0; 0 for range <= 0.
std::int32_t Random(std::int32_t range);

// Advances the seed and returns seed / 2^32, a value in [0, 1).
double RandomFloat();

// Seeds the generator from the clock (the program does this once at start-up).
void Randomize();

// The clock Randomize reads; tests replace it. Passing an empty function restores the default
// (the low 32 bits of the steady clock in microseconds).
void setRandomizeClock(std::function<std::uint32_t()> clock);

} // namespace lvrandom
