/*
 * Checks the float-to-int helpers against the x86 result. Any value beyond int32, infinity or NaN
 * gives INT32_MIN from truncation, floor and ceiling alike.
 */
#include "core/FloatToInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ruvo::core;

TEST(FloatToInt, GivesTheX86ResultForEveryInput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        int32_t truncated, floored, ceiled;
    };
    const Case cases[] = {
        { 1.5f, 1, 1, 2 },
        { -1.5f, -1, -2, -1 },
        { -0.25f, 0, -1, 0 },
        { 3.0f, 3, 3, 3 },
        { 2147483520.0f, 2147483520, 2147483520, 2147483520 },
        { 2147483648.0f, INT32_MIN, INT32_MIN, INT32_MIN },
        { -2147483648.0f, INT32_MIN, INT32_MIN, INT32_MIN },
        { -3e9f, INT32_MIN, INT32_MIN, INT32_MIN },
        { inf, INT32_MIN, INT32_MIN, INT32_MIN },
        { nan, INT32_MIN, INT32_MIN, INT32_MIN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(truncateToInt(c.value), c.truncated);
        EXPECT_EQ(floorToInt(c.value), c.floored);
        EXPECT_EQ(ceilToInt(c.value), c.ceiled);
    }
    // The double inputs fall within range after truncation, so they give the two limits
    // themselves.
    EXPECT_EQ(truncateToInt(-2147483648.9), INT32_MIN);
    EXPECT_EQ(truncateToInt(2147483647.9), INT32_MAX);
    EXPECT_EQ(truncateToInt(std::nan("")), INT32_MIN);
    // pixelCeil gives 0 for 0.5 but 1 for 0.75, unlike ceilToInt.
    EXPECT_EQ(pixelCeil(0.5f), 0);
    EXPECT_EQ(pixelCeil(0.75f), 1);
}
