#pragma once

#include <cstdint>

// Exception-free conversions of measurements to integers. C++ leaves an out-of-range
// float-to-int conversion undefined; these give the processor's "integer indefinite"
// value (the lowest 64-bit integer) instead, as the show model expects.

inline constexpr std::int64_t kIntegerIndefinite = INT64_MIN;

// Truncates toward zero. NaN, infinities and values outside the 64-bit range give
// kIntegerIndefinite.
std::int64_t AsmTrunc(long double x);

// Rounds to the nearest integer, halves to the even neighbour (never away from zero).
// Out-of-range values give kIntegerIndefinite.
std::int64_t roundHalfEven(long double x);

// roundHalfEven narrowed to 32 bits; values outside the 32-bit range are clamped to it.
std::int32_t roundHalfEven32(long double x);

// AsmTrunc narrowed to 32 bits; values outside the 32-bit range are clamped to it.
std::int32_t truncClamp32(long double x);
