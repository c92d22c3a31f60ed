/*
 * Tests the masked blits, which copy source colour into an ARGB target and set the target's alpha
 * from an 8-bit mask, optionally mapped through a lookup table. The random test rebuilds each
 * result pixel by pixel under the same clip rectangle and origins, using blitReplaceAlpha with the
 * clamped outside value where the mask does not reach, and compares whole images and their
 * canaries. The second test uses a one-row mask holding 0 to 255 to check a constant table, a ramp
 * table and the null-table case.
 */
#include "image/Blit.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/MaskedBlits.h"
#include "image/PixelFormat.h"
#include "image/RampTable.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ruvo::image;
using namespace ruvo::test;

TEST(BlitMasked, MatchesAPerPixelOracle)
{
    TestRandom random(3);
    auto pick = [&](int32_t low, int32_t high) { return low + static_cast<int32_t>(random.next() % uint32_t(high - low + 1)); };
    for (int n = 0; n < 400; ++n) {
        GuardedImage dst(PixelFormat::BARGB, pick(1, 16), pick(1, 12));
        GuardedImage src(n % 2 ? PixelFormat::BARGB : PixelFormat::BRGB, pick(1, 16), pick(1, 12));
        GuardedImage mask(PixelFormat::BS, pick(1, 10), pick(1, 10));
        dst.randomize(n);
        src.randomize(n + 1);
        mask.randomize(n + 2);
        dst.image().setClipRect({ pick(0, 3), pick(0, 3), pick(4, 16), pick(4, 12) });
        dst.image().setOrigin(pick(-2, 2), pick(-2, 2));
        src.image().setOrigin(pick(-2, 2), pick(-2, 2));
        mask.image().setOrigin(pick(-2, 2), pick(-2, 2));
        // Ranges run past every edge so clipping by the clip rectangle, the image bounds and the
        // source bounds is exercised, and outside runs past 0 and 255.
        int32_t x = pick(-4, 10), y = pick(-4, 8), sx = pick(-4, 10), sy = pick(-4, 8), w = pick(0, 18), h = pick(0, 14);
        int32_t mx = pick(-8, 10), my = pick(-8, 10), outside = pick(-10, 300);
        uint8_t table[256];
        for (uint8_t& t : table)
            t = random.byte();
        bool lut = n % 3 == 0;

        // Oracle: every destination pixel that the clipped rectangle covers, one at a time.
        GuardedImage expected(PixelFormat::BARGB, dst.image().width(), dst.image().height());
        auto before = dst.pixels();
        for (int32_t j = 0; j < expected.image().height(); ++j)
            std::copy_n(before.begin() + static_cast<ptrdiff_t>(j) * expected.image().width() * 4,
                expected.image().width() * 4, expected.image().pixelAddress(0, j));
        // The expected image starts as a copy of the target with the same clip and origin, so
        // blitReplaceAlpha applies them as the blit under test does.
        expected.image().setClipRect(dst.image().clipRect());
        expected.image().setOrigin(dst.image().originX(), dst.image().originY());
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i) {
                // Origins are added to every coordinate; the mask is checked only against its own
                // bounds, not clipped.
                int32_t mX = mx + i + mask.image().originX(), mY = my + j + mask.image().originY();
                bool inMask = mX >= 0 && mY >= 0 && mX < mask.image().width() && mY < mask.image().height();
                int32_t X = x + i + dst.image().originX(), Y = y + j + dst.image().originY();
                int32_t SX = sx + i + src.image().originX(), SY = sy + j + src.image().originY();
                const auto& clip = dst.image().clipRect();
                // A pixel is drawn only if it lies inside the clip rectangle cut to the image and
                // its source pixel lies inside the source.
                bool drawn = X >= clip.x && Y >= clip.y && X < std::min(clip.x + clip.width, dst.image().width())
                    && Y < std::min(clip.y + clip.height, dst.image().height()) && SX >= 0 && SY >= 0
                    && SX < src.image().width() && SY < src.image().height();
                if (!drawn)
                    continue;
                if (!inMask) {
                    // Where the mask does not reach, the pixel is written as by blitReplaceAlpha
                    // with outside clamped to 0 to 255.
                    blitReplaceAlpha(&expected.image(), &src.image(), x + i, y + j, sx + i, sy + j, 1, 1, std::clamp(outside, 0, 255));
                    continue;
                }
                uint32_t m = mask.image().pixelAddress(mX, mY)[0];
                if (lut)
                    m = table[m];
                const uint8_t* s = src.image().pixelAddress(SX, SY);
                uint8_t* d = expected.image().pixelAddress(X, Y);
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                // An ARGB source's alpha is scaled by the mask value, so alpha 200 and mask 128
                // give 200·128/255 = 100; an RGB source takes the mask value itself.
                d[3] = static_cast<uint8_t>(n % 2 ? s[3] * m / 255 : m);
            }
        if (lut)
            blitMaskedLut(&dst.image(), &src.image(), x, y, sx, sy, w, h, &mask.image(), outside, mx, my, table, 256);
        else
            blitMasked(&dst.image(), &src.image(), x, y, sx, sy, w, h, &mask.image(), outside, mx, my);
        ASSERT_EQ(dst.pixels(), expected.pixels()) << "case " << n;
        ASSERT_TRUE(dst.canariesIntact());
    }
}

TEST(BlitMaskedLut, TablesAndRamps)
{
    auto src = createImageBARGB(256, 1, false);
    auto mask = createImageBS(256, 1);
    for (int32_t i = 0; i < 256; ++i) {
        setPixel(src.get(), i, 0, 0xC0102030);
        mask->pixelAddress(i, 0)[0] = static_cast<uint8_t>(i);
    }
    uint8_t full[256];
    std::fill(std::begin(full), std::end(full), 255);
    auto out = createImageBARGB(256, 1, true);
    // A table of all 255 leaves the source alpha 0xC0 unchanged at every mask value.
    blitMaskedLut(out.get(), src.get(), 0, 0, 0, 0, 256, 1, mask.get(), 0, 0, 0, full, 256);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(getPixel(out.get(), i, 0), 0xC0102030u);

    uint8_t ramp[256];
    tyr::imagefilter::buildRampTable(ramp, 256, 0, 255, 100, 110);
    blitMaskedLut(out.get(), src.get(), 0, 0, 0, 0, 256, 1, mask.get(), 0, 0, 0, ramp, 256);
    for (int32_t i = 0; i < 256; ++i) {
        uint32_t alpha = getPixelAlpha(out.get(), i, 0);
        // Only mask values up to 100 and from 110 on are checked; the ramp maps them to 0 and 255,
        // so alpha is 0 or the source's 0xC0.
        if (i <= 100 || i >= 110) {
            ASSERT_EQ(alpha, i <= 100 ? 0u : 0xC0u) << i;
        }
    }
    // No table: blitMasked.
    blitMaskedLut(out.get(), src.get(), 0, 0, 0, 0, 256, 1, mask.get(), 0, 0, 0, nullptr, 256);
    EXPECT_EQ(getPixelAlpha(out.get(), 255, 0), 0xC0u);
    // A null table uses the mask directly: 128 gives 0xC0·128/255 = 96.
    EXPECT_EQ(getPixelAlpha(out.get(), 128, 0), 0xC0u * 128 / 255);
}
