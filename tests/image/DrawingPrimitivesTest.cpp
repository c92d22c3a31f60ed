#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace ruvo::image;
using namespace ruvo::test;

TEST(SetRect, StoresWithoutCompositingPerFormat)
{
    struct Case {
        PixelFormat format;
        std::vector<uint8_t> pixel;
    } cases[] = {
        { PixelFormat::BRGB, { 0x56, 0x34, 0x12 } },
        { PixelFormat::BARGB, { 0x56, 0x34, 0x12, 0x00 } },
        { PixelFormat::BS, { (0x56 + 4 * 0x34 + 2 * 0x12) / 7 } },
    };
    for (const Case& c : cases) {
        GuardedImage g(c.format, 7, 4, true);
        g.randomize(5);
        auto before = g.pixels();
        setRect(&g.image(), 5, 1, -3, 2, 0x00123456); // columns 2 to 4
        auto after = g.pixels();
        size_t bpp = c.pixel.size();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 7; ++x) {
                bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                for (size_t i = 0; i < bpp; ++i) {
                    size_t at = (static_cast<size_t>(y) * 7 + x) * bpp + i;
                    EXPECT_EQ(after[at], inside ? c.pixel[i] : before[at]);
                }
            }
        EXPECT_TRUE(g.canariesIntact());
    }
    GuardedImage indexed(PixelFormat::BI, 3, 3);
    auto before = indexed.pixels();
    setRect(&indexed.image(), 0, 0, 3, 3, 0xFFFFFFFF);
    setRect(nullptr, 0, 0, 3, 3, 0xFFFFFFFF);
    EXPECT_EQ(indexed.pixels(), before);
}
