/*
 * Tests Rect union and intersection on x, y, width, height values. Empty inputs are skipped by
 * union, disjoint intersections keep their negative size, and extreme coordinates wrap in 32 bits
 * instead of overflowing.
 */
#include "core/Rect.h"

#include <gtest/gtest.h>

using ruvo::imagecompo::Rect;

TEST(Rect, UnionSkipsEmptySidesAndBoundsTheRest)
{
    Rect out;
    unionRect(out, Rect {}, Rect { 1, 2, 3, 4 });
    EXPECT_EQ(out, (Rect { 1, 2, 3, 4 }));
    // A width of 0 makes the second rectangle empty, so the union is just the first.
    unionRect(out, Rect { 1, 2, 3, 4 }, Rect { 5, 5, 0, 9 });
    EXPECT_EQ(out, (Rect { 1, 2, 3, 4 }));
    unionRect(out, Rect { 0, 0, 2, 2 }, Rect { 5, 5, 2, 2 });
    EXPECT_EQ(out, (Rect { 0, 0, 7, 7 }));

    // r starts empty, so the first unite replaces it instead of stretching it toward (10, 10).
    Rect r { 10, 10, 0, 0 };
    r.unite(Rect { 1, 1, 1, 1 });
    EXPECT_EQ(r, (Rect { 1, 1, 1, 1 }));
    r.unite(Rect { 3, 4, 1, 1 });
    // The union of (1,1,1,1) and (3,4,1,1) has its right edge at 4 and its bottom at 5, so it
    // measures 3 by 4.
    EXPECT_EQ(r, (Rect { 1, 1, 3, 4 }));
}

TEST(Rect, IntersectionOfDisjointRectanglesKeepsNegativeSize)
{
    Rect out;
    intersectRect(out, Rect { 0, 0, 2, 2 }, Rect { 5, 5, 2, 2 });
    // x = max(0, 5) = 5 and right = min(2, 7) = 2, so the width is 2 - 5 = -3, and the same holds
    // vertically.
    EXPECT_EQ(out, (Rect { 5, 5, -3, -3 }));
    EXPECT_TRUE(out.isEmpty());
    intersectRect(out, Rect { 0, 0, 4, 4 }, Rect { 2, 1, 4, 4 });
    EXPECT_EQ(out, (Rect { 2, 1, 2, 3 }));
}

TEST(Rect, ExtremeRectanglesDoNotOverflow)
{
    const int32_t big = INT32_MAX;
    Rect out;
    // x = max(-big, 0) = 0 and right = min(-big + big, big) = 0, so the width is 0.
    intersectRect(out, Rect { -big, -big, big, big }, Rect { 0, 0, big, big });
    EXPECT_EQ(out, (Rect { 0, 0, 0, 0 }));
    // The right edges are compared without wrapping: min(2 * big - 1, big) = big, so the width is
    // big - (big - 1) = 1.
    intersectRect(out, Rect { big - 1, 0, big, 1 }, Rect { 0, 0, big, 1 });
    EXPECT_EQ(out, (Rect { big - 1, 0, 1, 1 }));
    unionRect(out, Rect { -big, 0, 1, 1 }, Rect { big - 1, 0, 1, 1 });
    EXPECT_EQ(out.x, -big);
    EXPECT_EQ(out.width, -2); // 2^32 - 2 wraps in 32 bits
    Rect r { big - 1, big - 1, big, big };
    EXPECT_EQ(r.right(), int32_t(uint32_t(big - 1) + uint32_t(big)));
}
