#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ruvo::qiv {

// Lengths, gaps, insets and springs come from style sheets and may be any 32-bit value. Layout
// arithmetic on them is done in 64 bits and saturated to the 32-bit range, so a sum that does not
// overflow keeps its value and one that would sticks at the nearest limit.
inline int32_t saturateLength(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(
        value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t addLengths(int32_t a, int32_t b) { return saturateLength(int64_t { a } + b); }

inline int32_t subtractLengths(int32_t a, int32_t b) { return saturateLength(int64_t { a } - b); }

}
