/*
 * Names the SIMD levels, detects the processor's level and combines it with the LUMENVALE_SIMD
 * setting into the process's level. Both the detection and the choice are computed once in
 * function-local statics and reused.
 */
#include "transitions/SimdLevel.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cstdlib>

const char* simdLevelName(SimdLevel level) {
    switch (level) {
    case SimdLevel::None:
        return "none";
    case SimdLevel::Sse2:
        return "sse2";
    case SimdLevel::Avx2:
        return "avx2";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

std::optional<SimdLevel> simdLevelFromName(std::string_view name) {
    // Only name is lowercased, so the candidates must already be lowercase; the lengths must also
    // match, so "avx" matches nothing.
    const auto sameText = [name](std::string_view other) {
        return std::equal(name.begin(), name.end(), other.begin(), other.end(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    for (SimdLevel level : kSimdLevels)
        if (sameText(simdLevelName(level)))
            return level;
    return std::nullopt;
}

SimdLevel processorSimdLevel() {
    static const SimdLevel level = [] {
#if defined(__x86_64__) || defined(__i386__)
        // Fills the processor feature data that __builtin_cpu_supports reads.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2"))
            return SimdLevel::Avx2;
#endif
#if defined(__SSE2__)
        return SimdLevel::Sse2;
#else
        return SimdLevel::None;
#endif
    }();
    return level;
}

bool processorRuns(SimdLevel level) {
    // Relies on the enumerators rising from None to Avx2.
    return level <= processorSimdLevel();
}

SimdLevel chooseSimdLevel(const char* setting, SimdLevel processor, bool* known) {
    if (known)
        *known = true;
    if (!setting || *setting == '\0')
        return processor;
    const std::optional<SimdLevel> cap = simdLevelFromName(setting);
    if (!cap) {
        if (known)
            *known = false;
        return processor;
    }
    // A cap above the processor's level does not raise it: "avx2" on an SSE2 processor gives Sse2.
    return std::min(*cap, processor);
}

SimdLevel activeSimdLevel() {
    static const SimdLevel level = [] {
        const char* setting = std::getenv("LUMENVALE_SIMD");
        bool known = true;
        const SimdLevel chosen = chooseSimdLevel(setting, processorSimdLevel(), &known);
        // The warning is issued once, inside the one-time initialiser.
        if (!known)
            qWarning("LUMENVALE_SIMD=%s is not one of none, sse2, avx2: using %s", setting,
                     simdLevelName(chosen));
        return chosen;
    }();
    return level;
}

std::vector<SimdLevel> levelsOfBoth(const std::vector<SimdLevel>& a, const std::vector<SimdLevel>& b) {
    std::vector<SimdLevel> both;
    // Keeps the order of a, and any duplicates in it.
    for (SimdLevel level : a)
        if (std::find(b.begin(), b.end(), level) != b.end())
            both.push_back(level);
    return both;
}
