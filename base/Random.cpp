/*
 * Each function acts on the generator state that the latest live UseGenerator on the calling
 * thread installed, or on the process-wide state when none is live. Seeds advance by the linear
 * congruential step in advance.
 */
#include "base/Random.h"

#include <chrono>

namespace lvrandom {
namespace {

Generator g_processWide;
// The generator this thread draws from while a UseGenerator lives on it.
thread_local Generator* t_current = nullptr;

Generator& current() {
    return t_current ? *t_current : g_processWide;
}

std::uint32_t defaultClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

std::uint32_t advance() {
    Generator& g = current();
    // Unsigned arithmetic wraps modulo 2^32, so the step needs no masking.
    g.Seed = g.Seed * 134775813u + 1u;
    return g.Seed;
}

} // namespace

UseGenerator::UseGenerator(Generator& generator) : previous_(t_current) {
    // previous_ holds the pointer that was current before, so nested guards restore in reverse
    // order.
    t_current = &generator;
}

UseGenerator::~UseGenerator() {
    t_current = previous_;
}

std::uint32_t seed() {
    return current().Seed;
}

void setSeed(std::uint32_t value) {
    current().Seed = value;
}

std::int32_t Random(std::int32_t range) {
    const std::uint32_t s = advance();
    // The seed has already advanced here, so a range of zero or less still uses up one draw.
    if (range <= 0)
        return 0;
    // The top 32 bits of the 64-bit product give the value: a seed of 2^31 and a range of 10 give
    // (2^31 * 10) >> 32 = 5.
    return static_cast<std::int32_t>((static_cast<std::uint64_t>(s) * static_cast<std::uint32_t>(range)) >>
                                     32);
}

double RandomFloat() {
    return static_cast<double>(advance()) / 4294967296.0;
}

void Randomize() {
    Generator& g = current();
    // A state without a clock of its own uses the process-wide clock, and then the steady clock.
    const auto& clock = g.RandomizeClock ? g.RandomizeClock : g_processWide.RandomizeClock;
    g.Seed = clock ? clock() : defaultClock();
}

void setRandomizeClock(std::function<std::uint32_t()> clock) {
    current().RandomizeClock = std::move(clock);
}

} // namespace lvrandom
