/*
 * Checks a depth buffer of 32-bit cells: its width, height and a byte stride of four per cell,
 * clearing to the largest int32, clearing of rectangles cut to the buffer's bounds, and refusal
 * with std::bad_alloc of negative sizes or byte counts of 2^32 and more.
 */
#include "raster3d/DepthBuffer.h"

#include <gtest/gtest.h>

#include <new>

using ruvo::gl::DepthBuffer;

namespace {

// Counts the cleared cells of a 100 x 50 buffer inside and outside the expected rectangle.
void expectClearedExactly(const DepthBuffer& buffer, int x0, int y0, int x1, int y1)
{
    // Cells are read as width times row plus column, so rows are packed with no gap beyond the
    // width.
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            int32_t cell = buffer.pixels()[y * buffer.width() + x];
            ASSERT_EQ(cell == DepthBuffer::kClearedDepth, inside) << x << "," << y;
        }
    }
}

}

TEST(DepthBuffer, LayoutAndClear)
{
    DepthBuffer buffer(640, 480);
    EXPECT_EQ(buffer.width(), 640);
    EXPECT_EQ(buffer.height(), 480);
    EXPECT_EQ(buffer.stride(), 2560);
    buffer.pixels()[640 * 480 - 1] = 5;
    buffer.clear();
    // 0x7FFFFFFF, the largest int32, is the farthest depth a cleared cell holds.
    EXPECT_EQ(buffer.pixels()[0], 0x7FFFFFFF);
    EXPECT_EQ(buffer.pixels()[640 * 480 - 1], 0x7FFFFFFF);

    // A buffer with no cells must take both kinds of clear without touching memory.
    DepthBuffer empty(0, 7);
    empty.clear();
    empty.clearRect(0, 0, 10, 10);
    EXPECT_EQ(empty.stride(), 0);
}

TEST(DepthBuffer, ClearRectClipsToTheBuffer)
{
    struct Case {
        int x, y, w, h;
        int x0, y0, x1, y1; // expected cleared cells
    } cases[] = {
        { -10, -10, 20, 20, 0, 0, 10, 10 },
        { 90, 40, 50, 50, 90, 40, 100, 50 },
        { 3, 4, 5, 6, 3, 4, 8, 10 },
        { 10, 10, 0, 5, 0, 0, 0, 0 },
        { 10, 10, 5, -5, 0, 0, 0, 0 },
        { 100, 0, 10, 10, 0, 0, 0, 0 },
        { -20, 0, 10, 10, 0, 0, 0, 0 },
        { 2147483640, 0, 100, 10, 0, 0, 0, 0 }, // x + w beyond int32
        { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0 },
    };
    // Cells start at 1, so only cells the rectangle reaches become cleared; x = 90 with w = 50 on
    // a width of 100 stops at 100, not 140.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << " " << k.y << " " << k.w << " " << k.h);
        DepthBuffer buffer(100, 50);
        std::fill_n(buffer.pixels(), 100 * 50, 1);
        buffer.clearRect(k.x, k.y, k.w, k.h);
        expectClearedExactly(buffer, k.x0, k.y0, k.x1, k.y1);
    }
}

TEST(DepthBuffer, OversizeCountsAsAllocationFailure)
{
    EXPECT_THROW(DepthBuffer(65536, 16384), std::bad_alloc); // exactly 2^32 bytes
    EXPECT_THROW(DepthBuffer(-1, 10), std::bad_alloc);
    EXPECT_THROW(DepthBuffer(600000000, 1), std::bad_alloc); // the stride would not fit
    EXPECT_NO_THROW(DepthBuffer(1, 1));
}
