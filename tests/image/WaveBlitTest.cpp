/*
 * Checks the horizontal and vertical wave blits, which copy a source line by line with each line
 * shifted by a truncated sine of its index and clear the rest of a band. Every source pixel
 * carries a label naming its position, and expectedAt predicts a destination row from the shift.
 * The cases cover amplitude 0, a known period and phase, and the phase kept when the source or the
 * destination clip cuts rows. They also cover the vertical form as the transpose of the horizontal
 * one, and destinations other than BARGB, which are only cleared.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "image/WaveBlit.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// A source whose pixel (x, y) is 0xFF000000 | (y + 1) << 8 | (x + 1): every pixel tells where it
// came from.
std::unique_ptr<ImageBARGB> labelled(int32_t w, int32_t h)
{
    // Labels start at 1 so none is 0, the value that cleared band pixels take.
    auto image = createImageBARGB(w, h, false);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            setPixel(image.get(), x, y, 0xFF000000u | uint32_t(y + 1) << 8 | uint32_t(x + 1));
    return image;
}

// Expected destination row of a horizontal wave: band [bandX, bandX + bandW), the source row
// starting at column start.
uint32_t expectedAt(int32_t column, int32_t start, int32_t width, int32_t sourceRow, int32_t sourceX)
{
    // Band columns outside the copied row read 0; inside, the offset from start picks the source
    // column counted from sourceX.
    if (column < start || column >= start + width)
        return 0;
    return 0xFF000000u | uint32_t(sourceRow + 1) << 8 | uint32_t(sourceX + column - start + 1);
}

}

TEST(WaveBlit, ShiftsRowsBySine)
{
    auto src = labelled(6, 8);
    // Amplitude 0 copies, and clears the rest of the band.
    auto dst = createImageBARGB(14, 10, false);
    setRect(dst.get(), 0, 0, 14, 10, 0xFFFFFFFF);
    // As these tests pass them: destination, source, destination x and y, source x and y, width,
    // height, amplitude, period, phase in degrees, band start and band length.
    blitHorizontalWave(dst.get(), src.get(), 4, 1, 0, 0, 6, 8, 0, 4, 90, 2, 10);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 14; ++x) {
            // Band columns 2 to 11 and rows 1 to 8 are written; outside them the white fill stays.
            uint32_t expected = x < 2 || x >= 12 || y == 0 || y == 9 ? 0xFFFFFFFFu : expectedAt(x, 4, 6, y - 1, 0);
            ASSERT_EQ(getPixel(dst.get(), x, y), expected) << x << "," << y;
        }

    // Period 4, phase 90: shifts +3, 0, -3, 0, ...
    setRect(dst.get(), 0, 0, 14, 10, 0xFFFFFFFF);
    // Row y shifts by amplitude times sin(2 pi y / period + phase), truncated: 3 sin 90 = 3, 3 sin
    // 180 = 0, 3 sin 270 = -3.
    blitHorizontalWave(dst.get(), src.get(), 4, 0, 0, 0, 6, 8, 3, 4, 90, 1, 12);
    const int32_t shifts[4] = { 3, 0, -3, 0 };
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 1; x < 13; ++x)
            ASSERT_EQ(getPixel(dst.get(), x, y), expectedAt(x, 4 + shifts[y % 4], 6, y, 0)) << x << "," << y;
    // Band start 1 and length 12 leave columns 0 and 13 white.
    EXPECT_EQ(getPixel(dst.get(), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(getPixel(dst.get(), 13, 0), 0xFFFFFFFFu);
}

TEST(WaveBlit, ClippingKeepsThePhase)
{
    auto src = labelled(5, 9);
    auto whole = createImageBARGB(12, 12, true);
    blitHorizontalWave(whole.get(), src.get(), 3, 1, 0, 0, 5, 9, 2, 5, 30, 0, 12);
    // The top two requested rows fall outside the source: request row i + 2 (destination row
    // i + 1, source row i) keeps the shift of row i + 2.
    auto clipped = createImageBARGB(12, 12, true);
    blitHorizontalWave(clipped.get(), src.get(), 3, -1, 0, -2, 5, 11, 2, 5, 30, 0, 12);
    for (int32_t i = 0; i < 9; ++i) {
        // The same truncated sine as the blit, taken at request row i + 2 rather than at source
        // row i.
        double theta = 2.0 * 3.14159265358979323846 / 5.0 * (i + 2) + 30.0 * 3.14159265358979323846 / 180.0;
        int32_t shift = static_cast<int32_t>(2.0 * std::sin(theta));
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(getPixel(clipped.get(), x, i + 1), expectedAt(x, 3 + shift, 5, i, 0)) << x << "," << i;
    }
    // And a destination clip rectangle cutting the top rows does the same.
    auto cut = createImageBARGB(12, 12, true);
    cut->setClipRect({ 0, 4, 12, 8 });
    // The clip keeps rows 4 to 11. Rows 4 to 9 must equal the unclipped draw, whose rows 1 to 9
    // hold the 9 source rows, so the phase counts from the request and not from the clip.
    blitHorizontalWave(cut.get(), src.get(), 3, 1, 0, 0, 5, 9, 2, 5, 30, 0, 12);
    for (int32_t y = 4; y < 10; ++y)
        for (int32_t x = 0; x < 12; ++x)
            ASSERT_EQ(getPixel(cut.get(), x, y), getPixel(whole.get(), x, y)) << x << "," << y;
    // Row 2 lies above the clip and stays 0.
    EXPECT_EQ(getPixel(cut.get(), 4, 2), 0u);
}

TEST(WaveBlit, VerticalIsTheTransposedHorizontal)
{
    TestRandom random(4);
    for (int n = 0; n < 40; ++n) {
        GuardedImage src(n % 2 ? PixelFormat::BARGB : PixelFormat::BRGB, 7, 5);
        GuardedImage srcT(src.image().format(), 5, 7);
        src.randomize(n);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 7; ++x)
                setPixel(&srcT.image(), y, x, getPixel(&src.image(), x, y));
        // h and v are transposes of each other, as src and srcT are above.
        GuardedImage h(PixelFormat::BARGB, 16, 12), v(PixelFormat::BARGB, 12, 16);
        h.randomize(n + 1);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                setPixel(&v.image(), y, x, getPixel(&h.image(), x, y));
        // Positions, source offsets and band start may be negative, and the band length may be 0.
        int32_t x = static_cast<int32_t>(random.next() % 12) - 2, y = static_cast<int32_t>(random.next() % 10) - 2;
        int32_t sx = static_cast<int32_t>(random.next() % 4) - 2, sy = static_cast<int32_t>(random.next() % 4) - 2;
        int32_t amp = static_cast<int32_t>(random.next() % 5), period = 1 + static_cast<int32_t>(random.next() % 9);
        int32_t phase = static_cast<int32_t>(random.next() % 360), band = static_cast<int32_t>(random.next() % 6) - 2;
        int32_t bandLength = static_cast<int32_t>(random.next() % 18);
        blitHorizontalWave(&h.image(), &src.image(), x, y, sx, sy, 7, 5, amp, period, phase, band, bandLength);
        // The same call with x and y, source x and y, and width and height swapped.
        blitVerticalWave(&v.image(), &srcT.image(), y, x, sy, sx, 5, 7, amp, period, phase, band, bandLength);
        for (int32_t j = 0; j < 12; ++j)
            for (int32_t i = 0; i < 16; ++i)
                ASSERT_EQ(getPixel(&v.image(), j, i), getPixel(&h.image(), i, j)) << "case " << n;
        ASSERT_TRUE(h.canariesIntact());
        ASSERT_TRUE(v.canariesIntact());
    }
}

TEST(WaveBlit, OtherDestinationsAreOnlyCleared)
{
    auto src = labelled(4, 3);
    for (PixelFormat format : { PixelFormat::BRGB, PixelFormat::BS }) {
        GuardedImage g(format, 10, 7);
        // Source y -2 with height 7 puts source rows 0 to 2 on destination rows 4 to 6; band start
        // 1 and length 8 span columns 1 to 8.
        setRect(&g.image(), 0, 0, 10, 7, 0xFFFFFFFF);
        // Band rows 2 to 6; the source rows 0 to 2 land on rows 4 to 6.
        blitHorizontalWave(&g.image(), src.get(), 3, 2, 0, -2, 4, 7, 1, 8, 0, 1, 8);
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                bool cleared = x >= 1 && x < 9 && (y == 2 || y == 3); // above the drawn rows 4 to 6
                // Only rows 2 and 3 of the band turn black. Rows 4 to 6, where source pixels would
                // land, stay white, so nothing is drawn into these formats.
                ASSERT_EQ(getPixelRGB(&g.image(), x, y), cleared ? 0u : 0xFFFFFFu) << x << "," << y;
            }
        EXPECT_TRUE(g.canariesIntact());
    }
}
