#pragma once

#include <cstdint>
#include <functional>

// The random generator (the class library's algorithm). The number and order of draws is
// behaviour: transitions drawn at random, random styles and directions all take their values from
// here, so that a seed reproduces a run.
//
// There is one process-wide generator, drawn from by the GUI thread (the player's and the
// designer's random choices). A run that must be reproducible, or that runs on another thread,
// draws from a generator state of its own instead: while a UseGenerator lives, every call below
// made on its thread works on that state. A state is used by one thread at a time; the
// process-wide one only by the GUI thread.
namespace lvrandom {

// One generator: its seed and the clock its Randomize reads (empty: the process-wide generator's
// clock, by default the low 32 bits of the steady clock in microseconds).
struct Generator {
    std::uint32_t Seed = 0;
    std::function<std::uint32_t()> RandomizeClock;
};

// Makes `generator` the one this thread draws from until the guard ends; guards nest, and each
// restores the one before it. The generator must outlive the guard.
class UseGenerator {
public:
    explicit UseGenerator(Generator& generator);
    ~UseGenerator();
    UseGenerator(const UseGenerator&) = delete;
    UseGenerator& operator=(const UseGenerator&) = delete;

private:
    Generator* previous_;
};

// The current seed; settable so that a run can be reproduced.
std::uint32_t seed();
void setSeed(std::uint32_t value);

// Advances the seed (seed := seed * 134775813 + 1, modulo 2^32) and returns
// (seed * range) >> 32, a value in [0, range) for range > 0; 0 for range <= 0.
std::int32_t Random(std::int32_t range);

// Advances the seed and returns seed / 2^32, a value in [0, 1).
double RandomFloat();

// Seeds the generator from its clock (the program does this once at start-up).
void Randomize();

// Replaces the clock Randomize reads (tests replace the process-wide one). Passing an empty
// function restores the default.
void setRandomizeClock(std::function<std::uint32_t()> clock);

} // namespace lvrandom
