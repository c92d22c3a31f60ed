#pragma once

#include <cstdint>

namespace ruvo::core {

// Float and double to int32 with the x86 conversion result: truncation toward zero, and INT32_MIN for
// NaN and for values outside the int32 range. Every float-to-int conversion of the engine goes
// through these, so no conversion is undefined and every platform gets the same numbers.
inline int32_t truncateToInt(double value)
{
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}

inline int32_t truncateToInt(float value)
{
    if (value >= -2147483648.0f && value < 2147483648.0f)
        return static_cast<int32_t>(value);
    return INT32_MIN;
}

// floor(value) built from truncation: one less when the truncated value lies above the value.
// Out-of-range values and NaN keep the INT32_MIN of the truncation.
inline int32_t floorToInt(float value)
{
    int32_t t = truncateToInt(value);
    return t != INT32_MIN && static_cast<float>(t) > value ? t - 1 : t;
}

// ceil(value) built from truncation: one more when the value lies above the truncated value.
// Out-of-range values and NaN keep the INT32_MIN of the truncation; INT32_MAX cannot come out of
// truncation, so the increment never overflows.
inline int32_t ceilToInt(float value)
{
    int32_t t = truncateToInt(value);
    return t != INT32_MIN && value > static_cast<float>(t) ? t + 1 : t;
}

// The first pixel row or column whose centre lies at or after the edge value v: ceil(v - 0.5).
inline int32_t pixelCeil(float value) { return ceilToInt(value - 0.5f); }

}
