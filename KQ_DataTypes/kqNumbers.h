#pragma once
// Numbers of the records turned into narrower integers without undefined behaviour:
// a value outside the target's range is held at the nearest end of the range, and a
// double that is not a number becomes 0.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

// The double truncated towards zero.
template <class Integer>
Integer kqTruncateClamped(double value) {
    static_assert(std::is_integral_v<Integer> && std::is_signed_v<Integer>);
    if (std::isnan(value)) return 0;
    // 2^31 or 2^63: the first value past the top, and minus it the bottom, exactly.
    const double limit = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
    if (value >= limit) return std::numeric_limits<Integer>::max();
    if (value <= -limit) return std::numeric_limits<Integer>::min();
    return Integer(value);
}

// The double rounded half away from zero (x + 0.5 or x - 0.5, truncated).
template <class Integer>
Integer kqRoundClamped(double value) {
    return kqTruncateClamped<Integer>(value < 0 ? value - 0.5 : value + 0.5);
}

inline int32_t kqClampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
