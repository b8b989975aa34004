#include "base/Random.h"

#include <chrono>

namespace lvrandom {
namespace {

std::uint32_t g_seed = 0;

std::uint32_t defaultClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

std::function<std::uint32_t()>& clock() {
    static std::function<std::uint32_t()> c = defaultClock;
    return c;
}

void advance() {
    g_seed = g_seed * 134775813u + 1u;
}

} // namespace

std::uint32_t seed() {
    return g_seed;
}

void setSeed(std::uint32_t value) {
    g_seed = value;
}

std::int32_t Random(std::int32_t range) {
    advance();
    if (range <= 0)
        return 0;
    return static_cast<std::int32_t>(
        (static_cast<std::uint64_t>(g_seed) * static_cast<std::uint32_t>(range)) >> 32);
}

double RandomFloat() {
    advance();
    return static_cast<double>(g_seed) / 4294967296.0;
}

void Randomize() {
    g_seed = clock()();
}

void setRandomizeClock(std::function<std::uint32_t()> c) {
    clock() = c ? std::move(c) : defaultClock;
}

} // namespace lvrandom
