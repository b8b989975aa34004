/*
 * Tests the lvrandom generator. Each draw first advances the seed (0 becomes 1, and 1 becomes
 * 134775814) and then scales the new seed as (seed × range) >> 32. setSeed and seed set and read
 * the program's seed, and Randomize takes a seed from an injectable clock. A UseGenerator guard
 * sends one thread's draws, seed reads and Randomize calls to a Generator of its own until the
 * guard ends, and guards nest.
 */
#include "base/Random.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Random, FollowsTheClassLibrarysSequence) {
    lvrandom::setSeed(0);
    // seed 0 -> 1 -> 134775814 -> ...
    EXPECT_EQ(lvrandom::Random(100), 0); // (1 * 100) >> 32
    EXPECT_EQ(lvrandom::seed(), 1u);
    // 134775814 × 1000 >> 32 is 31.
    EXPECT_EQ(lvrandom::Random(1000), static_cast<int>((134775814ull * 1000) >> 32));
    EXPECT_EQ(lvrandom::seed(), 134775814u);
}

TEST(Random, SeedReproducesDrawsAndStaysInRange) {
    // Each draw must stay in [0, 171), and reseeding with the same value must repeat all 1000
    // draws in order.
    lvrandom::setSeed(12345);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        const int v = lvrandom::Random(171);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 171);
        first.push_back(v);
    }
    lvrandom::setSeed(12345);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(lvrandom::Random(171), first[static_cast<size_t>(i)]);
}

TEST(Random, RandomizeReadsTheInjectedClock) {
    lvrandom::setRandomizeClock([] { return 777u; });
    lvrandom::Randomize();
    EXPECT_EQ(lvrandom::seed(), 777u);
    // An empty function clears the injected clock so that later tests do not read 777.
    lvrandom::setRandomizeClock({});
}

// A generator in use on one thread takes that thread's draws; the program's stays where it was,
// guards nest, and other threads never see it.
TEST(Random, AGeneratorInUseTakesThisThreadsDrawsOnly) {
    lvrandom::setSeed(12345);
    // This generator starts at seed 0 and has no clock of its own.
    lvrandom::Generator own{0, {}};
    {
        const lvrandom::UseGenerator use(own);
        EXPECT_EQ(lvrandom::Random(100), 0); // seed 0 -> 1, as the sequence from 0 goes
        EXPECT_EQ(lvrandom::seed(), 1u);
        lvrandom::Generator inner{12345, {}};
        {
            const lvrandom::UseGenerator nested(inner);
            lvrandom::Random(10);
        }
        // The inner guard's draw advanced only the inner generator, and ending that guard returned
        // this thread to own.
        EXPECT_EQ(lvrandom::seed(), 1u) << "the inner guard gave the thread back";
        std::uint32_t elsewhere = 0;
        std::thread other([&] { elsewhere = lvrandom::seed(); });
        other.join();
        // The guard affects this thread only, so the other thread still reads the program's seed.
        EXPECT_EQ(elsewhere, 12345u) << "another thread draws from the program's generator";
        lvrandom::setRandomizeClock([] { return 99u; });
        lvrandom::Randomize();
        // Randomize under the guard reseeds own, not the program's generator, as the check at
        // own.Seed shows.
        EXPECT_EQ(lvrandom::seed(), 99u);
    }
    EXPECT_EQ(lvrandom::seed(), 12345u);
    EXPECT_EQ(own.Seed, 99u);
    // A generator without a clock of its own reads the program's.
    lvrandom::setRandomizeClock([] { return 777u; });
    // A default Generator has no clock, so Randomize falls back to the program's clock, which
    // reads 777.
    lvrandom::Generator plain;
    {
        const lvrandom::UseGenerator use(plain);
        lvrandom::Randomize();
    }
    lvrandom::setRandomizeClock({});
    EXPECT_EQ(plain.Seed, 777u);
    EXPECT_EQ(lvrandom::seed(), 12345u);
}

} // namespace
