#pragma once

#include <cstdint>

namespace ruvo::image {

// Double and float to int32 with the x86 conversion result: truncation toward zero, and INT32_MIN
// for NaN and for values outside the int32 range. The image library converts through these only.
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

}
