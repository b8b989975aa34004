/*
 * Checks the long-double-to-integer conversions against tables of inputs and expected results:
 * truncation, round-half-to-even, out-of-range and NaN inputs, and narrowing to 32 bits.
 */
#include "base/AsmTrunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TruncCase {
    long double x;
    std::int64_t expected;
};

TEST(AsmTrunc, TruncatesTowardZeroAndGivesIndefiniteOutOfRange) {
    // -2^63 is exactly INT64_MIN, so it converts, while NaN and both infinities give
    // kIntegerIndefinite just as magnitudes that are too large do.
    const TruncCase cases[] = {
        {-2.7L, -2},
        {2.7L, 2},
        {-0.5L, 0},
        {0.0L, 0},
        {9223372036854775808.0L, kIntegerIndefinite}, // 2^63 itself is out of range
        {-9223372036854775808.0L, INT64_MIN},
        {1e30L, kIntegerIndefinite},
        {-1e30L, kIntegerIndefinite},
        {std::numeric_limits<long double>::infinity(), kIntegerIndefinite},
        {-std::numeric_limits<long double>::infinity(), kIntegerIndefinite},
        {std::numeric_limits<long double>::quiet_NaN(), kIntegerIndefinite},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsmTrunc(c.x), c.expected) << "x = " << static_cast<double>(c.x);
}

TEST(AsmTrunc, RoundsHalvesToEven) {
    // Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2; 2.4999 is below the half
    // and gives 2.
    const TruncCase cases[] = {{0.5L, 0},   {1.5L, 2},   {2.5L, 2},   {-0.5L, 0},
                               {-1.5L, -2}, {-2.5L, -2}, {44.5L, 44}, {2.4999L, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfEven(c.x), c.expected) << "x = " << static_cast<double>(c.x);
    EXPECT_EQ(roundHalfEven(std::numeric_limits<long double>::quiet_NaN()), kIntegerIndefinite);
}

TEST(AsmTrunc, NarrowingClampsToThe32BitRange) {
    EXPECT_EQ(roundHalfEven32(1e20L), INT32_MAX);
    EXPECT_EQ(roundHalfEven32(-1e20L), INT32_MIN);
    // 3e9 is above INT32_MAX (2147483647), so it saturates; -7.9 truncates toward zero to -7.
    EXPECT_EQ(truncClamp32(3e9L), INT32_MAX);
    EXPECT_EQ(truncClamp32(-7.9L), -7);
}

} // namespace
