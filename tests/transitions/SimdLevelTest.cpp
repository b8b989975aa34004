// The SIMD level: its names, the cap LUMENVALE_SIMD puts on the processor's level, and the
// choice of a kernel's version by level.

#include "transitions/SimdLevel.h"

#include "SimdVersionCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

TEST(SimdLevel, NamesReadBackInAnyCase) {
    for (SimdLevel level : kSimdLevels)
        EXPECT_EQ(simdLevelFromName(simdLevelName(level)), level) << simdLevelName(level);
    EXPECT_EQ(simdLevelFromName("NONE"), SimdLevel::None);
    EXPECT_EQ(simdLevelFromName("Avx2"), SimdLevel::Avx2);
    for (const char* other : {"", "sse", "avx", "sse2 ", "avx512", "0", "nonexistent"})
        EXPECT_EQ(simdLevelFromName(other), std::nullopt) << '"' << other << '"';
}

TEST(SimdLevel, TheSettingCapsTheProcessorsLevel) {
    const struct {
        const char* setting;
        SimdLevel processor, expected;
        bool known;
    } cases[] = {
        {nullptr, SimdLevel::Avx2, SimdLevel::Avx2, true}, // unset: the processor decides
        {"", SimdLevel::Sse2, SimdLevel::Sse2, true},
        {"none", SimdLevel::Avx2, SimdLevel::None, true},
        {"sse2", SimdLevel::Avx2, SimdLevel::Sse2, true},
        {"avx2", SimdLevel::Avx2, SimdLevel::Avx2, true},
        {"avx2", SimdLevel::Sse2, SimdLevel::Sse2, true}, // never above what the processor runs
        {"sse2", SimdLevel::None, SimdLevel::None, true},
        {"fast", SimdLevel::Avx2, SimdLevel::Avx2, false}, // unknown: reported, the processor decides
    };
    for (const auto& c : cases) {
        bool known = !c.known;
        EXPECT_EQ(chooseSimdLevel(c.setting, c.processor, &known), c.expected)
            << (c.setting ? c.setting : "(unset)") << " on " << simdLevelName(c.processor);
        EXPECT_EQ(known, c.known) << (c.setting ? c.setting : "(unset)");
    }
}

// Runs under the test run's own LUMENVALE_SIMD too (the tests run a second time with "none").
TEST(SimdLevel, ThisProcessFollowsTheEnvironment) {
    EXPECT_EQ(activeSimdLevel(), chooseSimdLevel(std::getenv("LUMENVALE_SIMD"), processorSimdLevel()));
    EXPECT_TRUE(processorRuns(SimdLevel::None));
    EXPECT_TRUE(processorRuns(activeSimdLevel()));
#if defined(__SSE2__)
    EXPECT_TRUE(processorRuns(SimdLevel::Sse2));
#endif
}

int reference() {
    return 0;
}
int sse2() {
    return 1;
}
int avx2() {
    return 2;
}

TEST(SimdVersions, RunTheHighestVersionWrittenAtOrBelowTheLevel) {
    const SimdVersions<int (*)()> all{reference, sse2, avx2};
    const SimdVersions<int (*)()> sse2Only{reference, sse2};
    const SimdVersions<int (*)()> referenceOnly{reference};
    EXPECT_EQ(all.upTo(SimdLevel::None)(), 0);
    EXPECT_EQ(sse2Only.upTo(SimdLevel::None)(), 0);
    EXPECT_EQ(referenceOnly.upTo(SimdLevel::Avx2)(), 0);
    if (processorRuns(SimdLevel::Sse2)) {
        EXPECT_EQ(all.upTo(SimdLevel::Sse2)(), 1);
        EXPECT_EQ(sse2Only.upTo(SimdLevel::Avx2)(), 1);
    }
    EXPECT_EQ(all.upTo(SimdLevel::Avx2)(), processorRuns(SimdLevel::Avx2)   ? 2
                                           : processorRuns(SimdLevel::Sse2) ? 1
                                                                            : 0);
    // Exactly one level: nothing where none is written or the processor lacks the level.
    EXPECT_EQ(sse2Only.exactly(SimdLevel::Avx2), nullptr);
    EXPECT_EQ(referenceOnly.exactly(SimdLevel::Sse2), nullptr);
    EXPECT_EQ(all.exactly(SimdLevel::None), reference);
    EXPECT_EQ(all.exactly(SimdLevel::Avx2), processorRuns(SimdLevel::Avx2) ? avx2 : nullptr);
}

// The levels a test of every version runs at: those written, whatever this processor runs.
TEST(SimdVersions, NameTheLevelsAVersionIsWrittenFor) {
    using Levels = std::vector<SimdLevel>;
    const SimdVersions<int (*)()> all{reference, sse2, avx2};
    const SimdVersions<int (*)()> noSse2{.none = reference, .avx2 = avx2};
    const SimdVersions<int (*)()> sse2Only{reference, sse2};
    EXPECT_EQ(all.written(), (Levels{SimdLevel::None, SimdLevel::Sse2, SimdLevel::Avx2}));
    EXPECT_EQ(noSse2.written(), (Levels{SimdLevel::None, SimdLevel::Avx2}));
    EXPECT_EQ(sse2Only.written(), (Levels{SimdLevel::None, SimdLevel::Sse2}));
    EXPECT_EQ(levelsOfBoth(noSse2.written(), sse2Only.written()), Levels{SimdLevel::None});
    EXPECT_EQ(levelsOfBoth(all.written(), noSse2.written()), noSse2.written());
}

} // namespace
