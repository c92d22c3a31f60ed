/*
 * Tests that the wrapping 32-bit millisecond counter maps to nanoseconds that keep increasing.
 */
#include "core/Clock.h"

#include <gtest/gtest.h>

using ruvo::core::WrappingClock;

TEST(Clock, WrapOfTheMillisecondCounterKeepsTheTimeIncreasing)
{
    WrappingClock clock;
    clock.start(0xFFFFFFF0u);
    uint64_t before = clock.read(0xFFFFFFFEu);
    EXPECT_EQ(before, 0xFFFFFFFEull * 1000000u);
    // 2 ms to the wrap, then 5 more.
    uint64_t after = clock.read(5);
    // From 0xFFFFFFFE it is 2 ms to the wrap, then 5 more, so 7 ms.
    EXPECT_EQ(after - before, 7u * 1000000u);
    EXPECT_EQ(clock.read(5), after);
    EXPECT_EQ(clock.read(0xFFFFFFFFu) - after, (0xFFFFFFFFull - 5) * 1000000u);
}
