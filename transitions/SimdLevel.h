#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

// Which versions of the pixel kernels run. Every kernel has a reference version in plain C++; some
// also have SSE2 or AVX2 versions that give exactly the reference's bytes, only faster. The level
// is chosen once per process from the processor, capped by the environment variable
// LUMENVALE_SIMD ("none" runs the reference versions only, "sse2" at most SSE2, "avx2" at most
// AVX2), so that a fault in a fast version can be told from one in the effect by running again
// without it.
enum class SimdLevel { None, Sse2, Avx2 };

inline constexpr std::array<SimdLevel, 3> kSimdLevels = {SimdLevel::None, SimdLevel::Sse2, SimdLevel::Avx2};

// "none", "sse2" or "avx2": the names LUMENVALE_SIMD takes.
const char* simdLevelName(SimdLevel level);
// The level of one of those names (in any letter case); nothing for another text.
std::optional<SimdLevel> simdLevelFromName(std::string_view name);

// The highest level this processor and build run. SSE2 is part of every x86-64 processor; AVX2
// versions are compiled on their own and run only where the processor reports AVX2.
SimdLevel processorSimdLevel();
bool processorRuns(SimdLevel level);

// The level for a LUMENVALE_SIMD value (nullptr when unset) on a processor of `processor`: a
// named level caps the processor's, an unset or empty value leaves it. `known` tells whether the
// value was usable; an unknown value leaves the processor's level.
SimdLevel chooseSimdLevel(const char* setting, SimdLevel processor, bool* known = nullptr);

// The level of this process: LUMENVALE_SIMD and the processor, read at the first call (an unknown
// value is reported once on the log) and kept from then on.
SimdLevel activeSimdLevel();

// The levels found in both lists (for routines tested together).
std::vector<SimdLevel> levelsOfBoth(const std::vector<SimdLevel>& a, const std::vector<SimdLevel>& b);

// The versions of one kernel, by level: the reference always, the faster ones where written (and
// compiled for this build). Each kernel keeps one such table and looks its version up once.
template <class Function> struct SimdVersions {
    Function none;
    Function sse2 = nullptr;
    Function avx2 = nullptr;

    // The version written for exactly `level`, or nullptr when there is none or the processor
    // cannot run it. Tests and benchmarks hold every available version to the reference.
    Function exactly(SimdLevel level) const {
        if (!processorRuns(level))
            return nullptr;
        switch (level) {
        case SimdLevel::None:
            return none;
        case SimdLevel::Sse2:
            return sse2;
        case SimdLevel::Avx2:
            return avx2;
        }
        return nullptr;
    }

    // The levels a version is written for in this build, whether or not this processor runs it:
    // the levels a test of every version runs at.
    std::vector<SimdLevel> written() const {
        std::vector<SimdLevel> levels;
        for (SimdLevel level : kSimdLevels)
            if (writtenFor(level))
                levels.push_back(level);
        return levels;
    }

    // The version to run at `level`: the highest one written at or below it.
    Function upTo(SimdLevel level) const {
        if (level >= SimdLevel::Avx2 && avx2 && processorRuns(SimdLevel::Avx2))
            return avx2;
        if (level >= SimdLevel::Sse2 && sse2 && processorRuns(SimdLevel::Sse2))
            return sse2;
        return none;
    }

private:
    bool writtenFor(SimdLevel level) const {
        return level == SimdLevel::None   ? none != nullptr
               : level == SimdLevel::Sse2 ? sse2 != nullptr
                                          : avx2 != nullptr;
    }
};
