/*
 * Converts long doubles to integers without undefined behaviour: NaN, infinities and results
 * outside the int64 range give kIntegerIndefinite, while the 32-bit variants clamp to the int32
 * range instead. Each 64-bit function rounds first and checks the range afterwards, so the check
 * is made on the integer that is then cast.
 */
#include "base/AsmTrunc.h"

#include <cmath>
#include <limits>

namespace {

// Every long double strictly inside (-2^63 - 1, 2^63) truncates to a valid int64.
bool fitsInt64(long double t) {
    constexpr long double lo = -9223372036854775808.0L; // -2^63, exactly representable
    // The lower bound is included because -2^63 is INT64_MIN; the upper bound is excluded because
    // INT64_MAX is 2^63 - 1.
    constexpr long double hi = 9223372036854775808.0L;  //  2^63
    return t >= lo && t < hi;
}

std::int32_t clamp32(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (v > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

} // namespace

std::int64_t AsmTrunc(long double x) {
    if (std::isnan(x))
        return kIntegerIndefinite;
    const long double t = std::trunc(x);
    if (!fitsInt64(t))
        return kIntegerIndefinite;
    return static_cast<std::int64_t>(t);
}

std::int64_t roundHalfEven(long double x) {
    if (std::isnan(x))
        return kIntegerIndefinite;
    // nearbyint honours the current rounding mode, which the program never changes from
    // round-to-nearest-even.
    const long double r = std::nearbyint(x);
    if (!fitsInt64(r))
        return kIntegerIndefinite;
    return static_cast<std::int64_t>(r);
}

std::int32_t roundHalfEven32(long double x) {
    if (std::isnan(x))
        return std::numeric_limits<std::int32_t>::min();
    // Infinities and huge values are caught here because roundHalfEven would give INT64_MIN for
    // them. Clamping that would turn +inf into INT32_MIN instead of INT32_MAX.
    if (x >= 2147483647.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0L)
        return std::numeric_limits<std::int32_t>::min();
    return clamp32(roundHalfEven(x));
}

std::int32_t truncClamp32(long double x) {
    if (std::isnan(x))
        return std::numeric_limits<std::int32_t>::min();
    // Handles +inf the same way as roundHalfEven32, for the same reason.
    if (x >= 2147483647.0L)
        return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0L)
        return std::numeric_limits<std::int32_t>::min();
    return clamp32(AsmTrunc(x));
}
