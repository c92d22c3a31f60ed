/*
 * Checks the slider range's rules: values clamped into minimum to maximum less the extent,
 * degenerate bounds repaired and stored back, values mapped to pixel positions and back with
 * rounding, and the animation speed and step helpers.
 */
#include "ui/SliderRange.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ruvo::qiv;

TEST(SliderRangeTest, SetValueClampsIntoTheRangeLessTheExtent)
{
    // By default the range is 0 to 100 with no extent, so 150 clamps to 100.
    SliderRange range;
    EXPECT_TRUE(range.setValue(150));
    EXPECT_EQ(range.value, 100);
    range.extent = 10;
    EXPECT_TRUE(range.setValue(150));
    EXPECT_EQ(range.value, 90);
    // setValue reports false when the clamped value is the one already stored.
    EXPECT_FALSE(range.setValue(90));
    EXPECT_TRUE(range.setValue(-5));
    EXPECT_EQ(range.value, 0);
}

TEST(SliderRangeTest, DegenerateRangesAreRepairedAndStored)
{
    SliderRange range;
    range.minimum = 10;
    range.maximum = 5;
    range.extent = 40;
    // Maximum 5 is raised to the minimum 10, and the extent 40 cannot fit the empty span, so it
    // drops to 0.
    range.setValue(20);
    EXPECT_EQ(range.maximum, 10);
    EXPECT_EQ(range.extent, 0);
    EXPECT_EQ(range.value, 10);

    SliderRange wide;
    wide.minimum = 0;
    wide.maximum = 100;
    wide.extent = 500;
    wide.setValue(50);
    EXPECT_EQ(wide.extent, 100);
    // The extent 500 is cut to the whole span of 100, which leaves 0 as the only value.
    EXPECT_EQ(wide.value, 0);
}

TEST(SliderRangeTest, ExtremeRangesDoNotOverflow)
{
    SliderRange range;
    range.minimum = INT32_MIN;
    range.maximum = INT32_MAX;
    range.extent = 10;
    EXPECT_EQ(range.clamp(INT32_MAX), INT32_MAX - 10);
    range.value = 0;
    int32_t p = range.valueToPosition(0, 1000);
    // Zero is the middle of the full int32 span, so it maps to the middle position, 500 of 1000.
    EXPECT_EQ(p, 500);
}

TEST(SliderRangeTest, AnimationSpeedFollowsTheDistance)
{
    // 100 < (400 + 60) / 2: 90 ms, 1111 units per second, 17 per 16 ms tick.
    EXPECT_EQ(sliderAnimationSpeed(100, 60, 400), 1111);
    // 1111 times 16 over 1000 is 17.78, truncated to 17.
    EXPECT_EQ(sliderAnimationStepLength(1111, 16), 17);
    // 300 >= (399 + 60) / 2: 180 ms, 1666 units per second, 26 per tick.
    EXPECT_EQ(sliderAnimationSpeed(300, 60, 399), 1666);
    EXPECT_EQ(sliderAnimationStepLength(1666, 16), 26);
}

TEST(SliderRangeTest, PositionMappingRoundsToTheNearestValue)
{
    SliderRange range; // 0 to 100
    range.value = 25;
    // The 200 pixels from 10 to 210 cover 100 units: 25 lands at 10 + 50 = 60.
    EXPECT_EQ(range.valueToPosition(10, 210), 60);
    int32_t v = -1;
    struct Case {
        int32_t p;
        int32_t expected;
    } cases[] = { { 10, 0 }, { 0, 0 }, { 60, 25 }, { 61, 26 }, { 210, 100 }, { 400, 100 } };
    for (const Case& c : cases) {
        ASSERT_TRUE(range.valueFromPosition(c.p, 10, 210, v));
        EXPECT_EQ(v, c.expected) << c.p;
    }
    // An empty pixel span maps nothing.
    EXPECT_FALSE(range.valueFromPosition(5, 10, 10, v));
    SliderRange empty;
    empty.maximum = 0;
    EXPECT_EQ(empty.valueToPosition(0, 100), 0);
    EXPECT_FALSE(empty.valueFromPosition(5, 0, 100, v));
}
