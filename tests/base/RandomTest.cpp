#include "base/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, FollowsTheClassLibrarysSequence) {
    lvrandom::setSeed(0);
    // seed 0 -> 1 -> 134775814 -> ...
    EXPECT_EQ(lvrandom::Random(100), 0); // (1 * 100) >> 32
    EXPECT_EQ(lvrandom::seed(), 1u);
    EXPECT_EQ(lvrandom::Random(1000), static_cast<int>((134775814ull * 1000) >> 32));
    EXPECT_EQ(lvrandom::seed(), 134775814u);
}

TEST(Random, SeedReproducesDrawsAndStaysInRange) {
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
    lvrandom::setRandomizeClock({});
}

} // namespace
