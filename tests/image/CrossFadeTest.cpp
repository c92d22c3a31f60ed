/*
 * Checks the cross-fade functions that mix two source images into a destination: crossFade by a
 * rate, crossFadeMasked by a BS mask per pixel, and crossFadeUnion by the sources' alpha, clearing
 * what neither covers. As the expectations trace it, the arguments are destination, first, second,
 * then the destination, first and second positions, then width, height and the rate or mask. The
 * global useMmxKernels and useSseKernels switches choose the SIMD paths. Tests that compare paths
 * set both through MmxSseSwitch, which puts the old values back when it leaves scope.
 */
#include "image/Blit.h"
#include "image/CpuFeatures.h"
#include "image/CrossFade.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// Scoped override of the two global kernel switches. The member initialisers read the current
// values before the constructor body overwrites them, and the destructor writes them back, so code
// after the scope sees the switches as they were.
class MmxSseSwitch {
public:
    MmxSseSwitch(bool mmx, bool sse) : m_mmx(useMmxKernels), m_sse(useSseKernels)
    {
        useMmxKernels = mmx ? 1 : 0;
        useSseKernels = sse ? 1 : 0;
    }
    ~MmxSseSwitch()
    {
        useMmxKernels = m_mmx;
        useSseKernels = m_sse;
    }

private:
    uint8_t m_mmx;
    uint8_t m_sse;
};

// Returns a BRGB image of the given size with every pixel set to color through setRect, used as a
// flat source.
std::unique_ptr<ImageBRGB> filledRgb(int32_t w, int32_t h, uint32_t color)
{
    auto image = createImageBRGB(w, h);
    setRect(image.get(), 0, 0, w, h, color);
    return image;
}

}

// Rate 0 and below gives exactly a blit of the first source and 255 a blit of the second. The -3
// shows an out-of-range low rate acts as 0. Both images start from seed 3, so the pixels outside
// the second call's columns 1 to 4 compare too.
TEST(CrossFade, EndRatesAreBlits)
{
    GuardedImage a(PixelFormat::BRGB, 5, 4), b(PixelFormat::BRGB, 5, 4), out(PixelFormat::BARGB, 5, 4), ref(PixelFormat::BARGB, 5, 4);
    a.randomize(1);
    b.randomize(2);
    out.randomize(3);
    ref.randomize(3);
    crossFade(&out.image(), &a.image(), &b.image(), 0, 0, 0, 0, 0, 0, 5, 4, -3);
    blit(&ref.image(), &a.image(), 0, 0, 0, 0, 5, 4);
    EXPECT_EQ(out.pixels(), ref.pixels());
    // The second source is read from its column 1, as the blit below reads it.
    crossFade(&out.image(), &a.image(), &b.image(), 0, 0, 0, 0, 1, 0, 4, 4, 255);
    blit(&ref.image(), &b.image(), 0, 0, 1, 0, 4, 4);
    EXPECT_EQ(out.pixels(), ref.pixels());
}

TEST(CrossFade, SimdBlendAndDitherPatterns)
{
    auto black = filledRgb(16, 8, 0);
    auto white = filledRgb(16, 8, 0xFFFFFF);
    {
        // This scope ends before the next switch is built, so that one saves the original values
        // rather than these.
        MmxSseSwitch kernels(true, true);
        auto out = createImageBARGB(16, 8, true);
        // Traced with the formula below, a black and b white: 255 + ((0 − 255) · 127 >> 8) = 255 −
        // 127 = 128, so every pixel is opaque 0x80 grey.
        crossFade(out.get(), black.get(), white.get(), 0, 0, 0, 0, 0, 0, 16, 8, 128);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(getPixel(out.get(), x, y), 0xFF808080u);
    }
    // With both kernels off and a BRGB destination, each pixel takes one source or the other
    // rather than a mix.
    MmxSseSwitch kernels(false, false);
    struct Case {
        int32_t rate;
        uint32_t pattern;
    } cases[] = { { 128, 0xAA55AA55 }, { 1, 0xFFFFFFFF }, { 240, 0x88000000 }, { 254, 0x88000000 } };
    for (const Case& c : cases) {
        auto out = createImageBRGB(16, 8);
        crossFade(out.get(), black.get(), white.get(), 0, 0, 0, 0, 0, 0, 16, 8, c.rate);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                // A pattern is four rows of eight bits. Row y % 4 sits in byte 3 − y % 4 and
                // column x % 8 at bit 7 − x % 8, and a set bit selects the black first source. For
                // 0x88000000 only row 0, columns 0 and 4, of each 8 × 4 cell are black.
                bool first = c.pattern >> (8 * (3 - y % 4) + 7 - x % 8) & 1;
                ASSERT_EQ(getPixelRGB(out.get(), x, y), first ? 0u : 0xFFFFFFu) << c.rate << ": " << x << "," << y;
            }
    }
    // The pattern is anchored to the destination buffer: two calls continue each other.
    GuardedImage a(PixelFormat::BRGB, 13, 7), b(PixelFormat::BRGB, 13, 7), whole(PixelFormat::BRGB, 13, 7),
        split(PixelFormat::BRGB, 13, 7);
    a.randomize(5);
    b.randomize(6);
    // The split below moves all three positions by 5, and its 5 + 8 columns match this one call
    // only if the pattern is keyed to destination coordinates.
    crossFade(&whole.image(), &a.image(), &b.image(), 0, 0, 0, 0, 0, 0, 13, 7, 100);
    crossFade(&split.image(), &a.image(), &b.image(), 0, 0, 0, 0, 0, 0, 5, 7, 100);
    crossFade(&split.image(), &a.image(), &b.image(), 5, 0, 5, 0, 5, 0, 8, 7, 100);
    EXPECT_EQ(split.pixels(), whole.pixels());
}

TEST(CrossFade, SimdKernelMatchesTheFormula)
{
    MmxSseSwitch kernels(true, true);
    TestRandom random(9);
    for (int32_t width : { 1, 5, 6, 17, 33 }) {
        GuardedImage a(PixelFormat::BRGB, width, 3), b(PixelFormat::BRGB, width, 3), out(PixelFormat::BRGB, width, 3);
        a.randomize(width);
        b.randomize(width + 1);
        // Rates 1 to 254 only; the end rates are plain blits.
        int32_t rate = 1 + static_cast<int32_t>(random.next() % 254);
        crossFade(&out.image(), &a.image(), &b.image(), 0, 0, 0, 0, 0, 0, width, 3, rate);
        auto pa = a.pixels(), pb = b.pixels(), po = out.pixels();
        // Per byte, out = b + ((a − b) · (255 − rate) >> 8). The bytes promote to int, so the
        // difference can go negative and the shift rounds down. For a = 10, b = 200, rate 100:
        // −190 · 155 = −29450, shifted to −116, out 84.
        for (size_t i = 0; i < po.size(); ++i)
            ASSERT_EQ(po[i], pb[i] + (((pa[i] - pb[i]) * (255 - rate)) >> 8)) << width << " " << i;
        EXPECT_TRUE(out.canariesIntact());
    }
}

TEST(CrossFade, SourcesAreClippedToTheirArrays)
{
    GuardedImage a(PixelFormat::BRGB, 4, 4), b(PixelFormat::BRGB, 6, 6), out(PixelFormat::BRGB, 8, 8);
    a.randomize(1);
    b.randomize(2);
    out.randomize(3);
    auto before = out.pixels();
    crossFade(&out.image(), &a.image(), &b.image(), 0, 0, -2, -2, 0, 0, 8, 8, 100);
    auto after = out.pixels();
    // Only destination columns and rows 2 to 5 have both sources.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The first source sits at −2, so its 4 columns land on destination 2 to 5, inside the
            // second's 0 to 5. Outside that square the pixel's first byte, at (y · 8 + x) · 3 in
            // 3-byte pixels, must be unchanged.
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            size_t at = (static_cast<size_t>(y) * 8 + x) * 3;
            if (!inside) {
                ASSERT_EQ(after[at], before[at]) << x << "," << y;
            }
        }
    EXPECT_TRUE(out.canariesIntact());
}

TEST(CrossFadeMasked, MaskWeights)
{
    auto first = createImageBRGB(4, 1);
    setPixel(first.get(), 0, 0, 0x0A1428); // channels below the second's
    setPixel(first.get(), 1, 0, 0xF0E0D0); // above
    setPixel(first.get(), 2, 0, 0x808080);
    setPixel(first.get(), 3, 0, 0x808080);
    auto second = filledRgb(4, 1, 0x808080);
    auto mask = createImageBS(3, 1); // narrower than the rectangle
    // setRect stores white into a BS mask as 255 in columns 0 and 1, and column 2 stays 0.
    setRect(mask.get(), 0, 0, 2, 1, 0xFFFFFFFF);
    for (bool simd : { false, true }) {
        MmxSseSwitch kernels(simd, simd);
        auto out = createImageBARGB(4, 1, true);
        crossFadeMasked(out.get(), first.get(), second.get(), 0, 0, 0, 0, 0, 0, 4, 1, mask.get());
        // The expected bytes match second + ((first − second) · 255 >> 8). For blue 0x28 against
        // 0x80: −88 · 255 = −22440, shifted to −88, giving 0x28 exactly. For 0xD0: 80 · 255 =
        // 20400 → 79, giving 0xCF, one below the first.
        EXPECT_EQ(getPixel(out.get(), 0, 0), 0xFF0A1428u);
        EXPECT_EQ(getPixel(out.get(), 1, 0), 0xFFEFDFCFu);
        EXPECT_EQ(getPixel(out.get(), 2, 0), 0xFF808080u); // mask 0: the second source
        EXPECT_EQ(getPixel(out.get(), 3, 0), 0u);          // beyond the mask
    }
    auto out = createImageBRGB(4, 1);
    // A mask that is not BS leaves the destination as created, so pixel 0 still reads 0.
    crossFadeMasked(out.get(), first.get(), second.get(), 0, 0, 0, 0, 0, 0, 4, 1, first.get()); // not BS
    EXPECT_EQ(getPixelRGB(out.get(), 0, 0), 0u);
}

TEST(CrossFadeMasked, MaskFollowsTheDestinationsImageCoordinates)
{
    auto first = filledRgb(4, 1, 0x102030);
    auto second = filledRgb(4, 1, 0x808080);
    auto mask = createImageBS(4, 1);
    setRect(mask.get(), 0, 0, 1, 1, 0xFFFFFFFF); // mask column 0 keeps the first source
    // Image column 0 at buffer column 2, then at buffer column -1 (cut by the buffer's edge).
    const struct {
        int32_t origin;
        std::vector<uint32_t> buffer;
    } cases[] = {
        { 2, { 0, 0, 0xFF102030, 0xFF808080, 0xFF808080, 0xFF808080 } },
        { -1, { 0xFF808080, 0xFF808080, 0xFF808080, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        auto out = createImageBARGB(6, 1, true);
        // Origin 2 puts image column 0, and with it mask column 0, at buffer column 2, and buffer
        // columns 0 and 1 stay 0. With origin −1, image columns 1 to 3 fill buffer 0 to 2 from the
        // second source, and buffer 3 to 5 lie past the four-column rectangle.
        out->setOrigin(c.origin, 0);
        crossFadeMasked(out.get(), first.get(), second.get(), 0, 0, 0, 0, 0, 0, 4, 1, mask.get());
        // Reset so that getPixel's x below is the buffer column.
        out->setOrigin(0, 0);
        std::vector<uint32_t> buffer;
        for (int32_t x = 0; x < 6; ++x)
            buffer.push_back(getPixel(out.get(), x, 0));
        EXPECT_EQ(buffer, c.buffer) << "origin " << c.origin;
    }
}

TEST(CrossFadeUnion, DisjointAndEndRates)
{
    auto left = createImageBARGB(3, 2, false);
    setRect(left.get(), 0, 0, 3, 2, 0xFF112233);
    auto right = createImageBARGB(2, 2, false);
    setRect(right.get(), 0, 0, 2, 2, 0xFF445566);
    // Destination columns 0 to 2 come from the first, 5 and 6 from the second, the rest is cleared.
    struct Case {
        int32_t rate;
        uint32_t first;
        uint32_t second;
    } cases[] = { { 128, 0x7F112233, 0x80445566 }, { 0, 0xFF112233, 0 }, { 255, 0, 0xFF445566 } };
    for (const Case& c : cases) {
        auto out = createImageBARGB(8, 3, false);
        setRect(out.get(), 0, 0, 8, 3, 0xFFFFFFFF);
        // Right's position −5 maps its two columns to destination 5 and 6. Both sources are two
        // rows high, so row 2 is cleared like columns 3 and 4. Column 7 lies outside the
        // seven-wide rectangle and keeps the white fill.
        crossFadeUnion(out.get(), left.get(), right.get(), 0, 0, 0, 0, -5, 0, 7, 3, c.rate);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                // At rate 128 a pixel from one opaque source keeps its colour, with alpha 255 ·
                // 127 / 255 = 127 or 255 · 128 / 255 = 128. At an end rate the other source's
                // pixels become 0.
                uint32_t expected = x == 7 ? 0xFFFFFFFFu : y == 2 ? 0u : x < 3 ? c.first : x >= 5 ? c.second : 0u;
                ASSERT_EQ(getPixel(out.get(), x, y), expected) << c.rate << ": " << x << "," << y;
            }
    }
}

TEST(CrossFadeUnion, CellMixKernels)
{
    TestRandom random(17);
    GuardedImage a(PixelFormat::BARGB, 32, 8), b(PixelFormat::BARGB, 32, 8);
    a.randomize(1);
    b.randomize(2);
    for (int32_t rate : { 1, 77, 128, 254 }) {
        GuardedImage plain(PixelFormat::BARGB, 32, 8), mmx(PixelFormat::BARGB, 32, 8), sse(PixelFormat::BARGB, 32, 8);
        // All three images start from the same seed-3 bytes and are faded with plain, MMX-only or
        // SSE-only kernels.
        for (auto [image, on, sseOn] : { std::tuple { &plain, false, false }, std::tuple { &mmx, true, false }, std::tuple { &sse, false, true } }) {
            MmxSseSwitch kernels(on, sseOn);
            image->randomize(3);
            crossFadeUnion(&image->image(), &a.image(), &b.image(), 0, 0, 0, 0, 0, 0, 32, 8, rate);
        }
        auto pa = a.pixels(), pb = b.pixels(), pp = plain.pixels(), pm = mmx.pixels(), ps = sse.pixels();
        // Rebuilt from seed 3 to give the bytes the destinations held before the fade.
        GuardedImage untouched(PixelFormat::BARGB, 32, 8);
        untouched.randomize(3);
        auto pu = untouched.pixels();
        for (size_t i = 0; i < pp.size(); i += 4) {
            uint32_t a1 = pa[i + 3], a2 = pb[i + 3];
            // Each weight is a source's alpha times its share of the rate. The plain colour is the
            // weighted mean with truncating division, and the alpha is (w1 + w2) / 255. For a1 =
            // 200, a2 = 100 and rate 77: w1 = 35600, w2 = 7700, alpha 43300 / 255 = 169.
            uint32_t w1 = a1 * (255 - rate), w2 = a2 * rate;
            if (w1 + w2 == 0) {
                // Only the alpha byte is written.
                for (auto* p : { &pp, &pm }) {
                    ASSERT_TRUE((*p)[i] == pu[i] && (*p)[i + 1] == pu[i + 1] && (*p)[i + 2] == pu[i + 2] && (*p)[i + 3] == 0);
                }
                continue;
            }
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(pp[i + c], (pa[i + c] * w1 + pb[i + c] * w2) / (w1 + w2));
            ASSERT_EQ(pp[i + 3], (w1 + w2) / 255);
            for (int c = 0; c < 4; ++c) {
                // The SIMD results may differ from the plain one by one step per byte. The bytes
                // promote to int, so the difference can be negative before abs.
                ASSERT_LE(std::abs(pm[i + c] - pp[i + c]), 1) << rate << " " << i;
                ASSERT_LE(std::abs(ps[i + c] - pp[i + c]), 1) << rate << " " << i;
            }
        }
    }
}
