/*
 * Implements the slider value model. repair keeps maximum at or above minimum and extent within
 * the range, and clamp and setValue run it before limiting a value. The position and animation
 * helpers map values to track pixels and speeds in 64-bit intermediates, which narrow saturates
 * back into 32 bits.
 */
#include "ui/SliderRange.h"

#include <algorithm>
#include <cstdlib>

namespace ruvo::qiv {

namespace {

int32_t narrow(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}

void SliderRange::repair()
{
    if (maximum < minimum)
        maximum = minimum;
    int64_t range = int64_t(maximum) - minimum;
    if (extent > range)
        extent = narrow(range);
}

int32_t SliderRange::clamp(int32_t v)
{
    repair();
    int32_t top = narrow(int64_t(maximum) - extent);
    if (v < minimum)
        return minimum;
    if (v > top)
        return top;
    return v;
}

bool SliderRange::setValue(int32_t v)
{
    int32_t clamped = clamp(v);
    if (clamped == value)
        return false;
    value = clamped;
    return true;
}

int32_t SliderRange::valueToPosition(int32_t start, int32_t end) const
{
    int64_t len = int64_t(end) - start;
    int64_t range = int64_t(maximum) - minimum;
    if (len <= 0 || range <= 0)
        return 0;
    return narrow(start + (int64_t(value) - minimum) * len / range);
}

bool SliderRange::valueFromPosition(int32_t p, int32_t start, int32_t end, int32_t& out) const
{
    int64_t len = int64_t(end) - start;
    int64_t range = int64_t(maximum) - minimum;
    if (len <= 0 || range <= 0)
        return false;
    int64_t q = std::clamp<int64_t>(int64_t(p) - start, 0, len);
    // Adding half a pixels-per-value step rounds to the nearest value. With minimum 0, len 200,
    // range 100 and q 101, (101 + 1) × 100 / 200 gives 51 where plain truncation gives 50. When
    // range exceeds len, len / range is 0 and the result just truncates.
    out = narrow(minimum + (q + (len / range) / 2) * range / len);
    return true;
}

int32_t sliderAnimationSpeed(int32_t distance, int32_t unitIncrement, int32_t blockIncrement)
{
    int64_t threshold = (int64_t(blockIncrement) + unitIncrement) / 2;
    // With distance 10, unit 1 and block 20, the threshold is 10, so 10 is not below it: T is 180
    // ms and the speed is 10000 / 180 = 55.
    int64_t durationMs = distance < threshold ? 90 : 180;
    return narrow(int64_t(distance) * 1000 / durationMs);
}

int32_t sliderAnimationStepLength(int32_t speed, int32_t ms)
{
    return narrow(int64_t(speed) * ms / 1000);
}

}
