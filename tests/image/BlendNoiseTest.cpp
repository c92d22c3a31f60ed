/*
 * Tests blendNoise and blendNoiseAlpha, which fill a rectangle with hash-based noise and blend it
 * into an image. channelOf and expectedNoise rebuild the expected result independently: the noise
 * walk over a hashed row number and a running counter, each channel chosen by its code, and the
 * blend taken from the shared oracle. The tests compare whole images and the canaries around them
 * for random cases, check that one call and several row calls make the same noise, list the inputs
 * that must leave the image untouched, and work through the path that keeps the target's alpha.
 */
#include "image/BlendNoise.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/BlendOracle.h"
#include "tests/support/image/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// A channel of the noise pixel by its code, as the codes are defined.
int channelOf(int32_t code, uint32_t noise, uint32_t color, bool opaque)
{
    // Bit 32 marks a constant: codes 32, 40, 48 and 56 take byte 0, 1, 2 or 3 of color, and code
    // 56 gives 255 on the opaque path.
    if (code & 32) {
        if (code == 56 && opaque)
            return 255;
        if (code == 32 || code == 40 || code == 48 || code == 56)
            return static_cast<int>(color >> (code - 32) & 0xFF);
        // Any other code with bit 32 set gives 0; this covers 33, 45 and also -9, whose
        // two's-complement low bits include 32.
        return 0;
    }
    // Other codes read the noise at bit code & 31 after sign extension, so code 31 gives 255 when
    // the noise's top bit is set and 0 otherwise, and code 3 takes bits 3 to 10.
    int64_t word = static_cast<int32_t>(noise);
    return static_cast<int>((word >> (code & 31)) & 0xFF);
}

// Field order matches the argument order of blendNoise, so cases can be written as braced lists.
struct NoiseCall {
    int32_t x, y, w, h;
    uint32_t color;
    int32_t codes[4]; // red, green, blue, alpha
    uint32_t phase;
    int32_t mode;
};

// Both entry points take the same arguments; keepAlpha only picks which one is called.
void run(Image& image, const NoiseCall& c, bool keepAlpha)
{
    (keepAlpha ? blendNoiseAlpha : blendNoise)(&image, c.x, c.y, c.w, c.h, c.color, c.codes[0], c.codes[1], c.codes[2],
        c.codes[3], c.phase, c.mode);
}

// The expected image: the noise walk and the blend oracle, pixel by pixel (origin 0, whole clip,
// rectangle inside the image, valid mode, visible alpha).
std::vector<uint8_t> expectedNoise(ImageBitmap& image, const NoiseCall& c, bool keepAlpha)
{
    bool argb = image.format() == PixelFormat::BARGB;
    int bytes = argb ? 4 : 3;
    // The opaque path needs a constant alpha code whose colour byte is 255; code 56 is read here
    // with opaque false, so it reports the colour's real top byte.
    bool constantAlpha = (c.codes[3] & 32) != 0;
    int alphaConstant = channelOf(c.codes[3], 0, c.color, false);
    bool opaque = constantAlpha && alphaConstant == 255;
    std::vector<uint8_t> out(static_cast<size_t>(image.width()) * image.height() * bytes);
    // out is packed at width times bytes per row, so each image row is copied through its own
    // pixel address.
    for (int32_t y = 0; y < image.height(); ++y)
        std::copy_n(image.pixelAddress(0, y), image.width() * bytes, out.begin() + static_cast<ptrdiff_t>(y) * image.width() * bytes);
    // A pixel's noise hashes the row hash plus the counter; the row starts at the call's y and the
    // counter at its x, and the counter wraps at w, not at x + w.
    uint32_t key = noiseHash(c.phase);
    uint32_t row = static_cast<uint32_t>(c.y);
    int32_t counter = c.x;
    for (int32_t y = c.y; y < c.y + c.h; ++y)
        for (int32_t x = c.x; x < c.x + c.w; ++x) {
            uint32_t noise = noiseHash(noiseHash(key + row) + static_cast<uint32_t>(counter));
            // For x 2 and w 3: the first pixel uses counter 2 on row y, the next two counters 0
            // and 1 on row y + 1, and the next image row starts at counter 2 on row y + 1, so the
            // walk runs on across rectangle rows.
            if (++counter >= c.w) {
                counter = 0;
                ++row;
            }
            uint8_t* p = out.data() + (static_cast<size_t>(y) * image.width() + x) * bytes;
            Pixel t { { p[0], p[1], p[2] }, argb ? p[3] : 255 };
            // Channels are stored blue, green, red, so the blue code fills c[0] and the red code
            // c[2].
            Pixel s { { channelOf(c.codes[2], noise, c.color, opaque), channelOf(c.codes[1], noise, c.color, opaque),
                          channelOf(c.codes[0], noise, c.color, opaque) },
                channelOf(c.codes[3], noise, c.color, opaque) };
            // Only an ARGB image without keepAlpha has its alpha blended; otherwise the fourth
            // byte is kept or absent.
            bool blendArgb = argb && !keepAlpha;
            Pixel r;
            // Mode 0 with a translucent source into colour only is checked against the opacity-255
            // rule, which NormalBlend shows rounds differently from plain ARGB over RGB.
            if (c.mode == 0 && !blendArgb && !opaque)
                r = oracleBlend(0, t, s, false, true, 255); // no special cases for alpha 0 and 255
            else
                r = oracleBlend(c.mode, t, s, blendArgb, !opaque, -1);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(r.c[k]);
            if (blendArgb)
                p[3] = static_cast<uint8_t>(r.a);
        }
    return out;
}

}

TEST(BlendNoise, HashValues)
{
    // Fixed outputs pin the hash that every expected noise value is built on.
    EXPECT_EQ(noiseHash(0), 0xC0A9496Au);
    EXPECT_EQ(noiseHash(1), 0x27922C9Du);
    EXPECT_EQ(noiseHash(12345), 0x0DDEEC13u);
    EXPECT_EQ(noiseHash(0xFFFFFFFF), 0x70F499D3u);
}

TEST(BlendNoise, MatchesTheNoiseWalkAndTheBlendRules)
{
    // A fixed seed makes the 400 cases the same on each run.
    TestRandom random(21);
    const int32_t modes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20 };
    const int32_t codes[] = { 0, 8, 16, 24, 32, 40, 48, 56, 3, 31, 45, -9 };
    for (int n = 0; n < 400; ++n) {
        // Format and keepAlpha alternate with periods 2 and 3, so all four pairs occur.
        bool argb = n % 2;
        bool keepAlpha = n % 3 == 0;
        GuardedImage g(argb ? PixelFormat::BARGB : PixelFormat::BRGB, 13, 9);
        g.randomize(n);
        // Elements of a braced list are evaluated left to right, so the draws go to x, y, color,
        // phase and mode in that order before w and h are drawn.
        NoiseCall c { static_cast<int32_t>(random.next() % 13), static_cast<int32_t>(random.next() % 9), 0, 0, random.next(),
            {}, random.next(), modes[random.next() % 14] };
        // w is 1 to 13 − x and h 1 to 9 − y, keeping the rectangle inside the 13 x 9 image as
        // expectedNoise assumes.
        c.w = 1 + static_cast<int32_t>(random.next() % static_cast<uint32_t>(13 - c.x));
        c.h = 1 + static_cast<int32_t>(random.next() % static_cast<uint32_t>(9 - c.y));
        for (int32_t& code : c.codes)
            code = codes[random.next() % 12];
        // Every fourth case forces the opaque path with alpha code 56 and a colour whose top byte
        // is 255.
        if (n % 4 == 0) {
            c.codes[3] = 56;
            c.color |= 0xFF000000u; // the opaque path
        }
        // A constant alpha of 0 makes the call a refusal, as RefusalsAndPaths checks, so such
        // cases read alpha from the noise's top byte instead.
        if ((c.codes[3] & 32) && channelOf(c.codes[3], 0, c.color, false) == 0)
            c.codes[3] = 24;
        // The expected image is built first because run changes the pixels in place.
        auto expected = expectedNoise(g.image(), c, keepAlpha);
        run(g.image(), c, keepAlpha);
        ASSERT_EQ(g.pixels(), expected) << "case " << n << " mode " << c.mode << " codes " << c.codes[0] << " " << c.codes[1]
                                        << " " << c.codes[2] << " " << c.codes[3];
        ASSERT_TRUE(g.canariesIntact());
    }
}

TEST(BlendNoise, SameNoiseInOneCallOrInRows)
{
    for (bool keepAlpha : { false, true }) {
        GuardedImage whole(PixelFormat::BARGB, 11, 7), split(PixelFormat::BARGB, 11, 7);
        whole.randomize(1);
        split.randomize(1);
        // x is 0, so the counter wraps exactly at each row end; that is what lets rows 0 to 2, 3
        // to 5 and 6 be drawn by separate calls with the same result.
        NoiseCall all { 0, 0, 11, 7, 0x80FFFFFF, { 0, 8, 16, 24 }, 99, 3 };
        run(whole.image(), all, keepAlpha);
        // std::min(3, 7 − y) gives heights 3, 3 and 1.
        for (int32_t y = 0; y < 7; y += 3)
            run(split.image(), NoiseCall { 0, y, 11, std::min(3, 7 - y), 0x80FFFFFF, { 0, 8, 16, 24 }, 99, 3 }, keepAlpha);
        EXPECT_EQ(split.pixels(), whole.pixels());
        auto again = whole.pixels();
        // A fresh image with the same start and the same call must give the same pixels, so
        // nothing but phase and position may feed the noise.
        GuardedImage repeat(PixelFormat::BARGB, 11, 7);
        repeat.randomize(1);
        run(repeat.image(), all, keepAlpha);
        EXPECT_EQ(repeat.pixels(), again);
    }
}

TEST(BlendNoise, RefusalsAndPaths)
{
    struct Refusal {
        PixelFormat format;
        uint32_t color;
        int32_t codeA;
        int32_t mode;
        int32_t w;
    } refusals[] = {
        { PixelFormat::BARGB, 0x00FFFFFF, 56, 0, 4 },
        { PixelFormat::BARGB, 0xFFFF00FF, 40, 0, 4 },
        { PixelFormat::BARGB, 0xFFFFFFFF, 33, 0, 4 },
        { PixelFormat::BRGB, 0xFFFFFFFF, 56, 13, 4 },
        { PixelFormat::BRGB, 0xFFFFFFFF, 56, 21, 4 },
        { PixelFormat::BRGB, 0xFFFFFFFF, 56, -1, 4 },
        { PixelFormat::BRGB, 0xFFFFFFFF, 56, 0, 0 },
        { PixelFormat::BS, 0xFFFFFFFF, 56, 0, 4 },
        { PixelFormat::BI, 0xFFFFFFFF, 56, 0, 4 },
    };
    // The cases: constant alpha 0 from code 56 with top byte 0, from code 40 reading the zero
    // second byte of 0xFFFF00FF and from code 33; modes 13, 21 and -1; width 0; and the BS and BI
    // formats. Each must leave every byte as it was.
    for (const Refusal& r : refusals)
        for (bool keepAlpha : { false, true }) {
            GuardedImage g(r.format, 4, 4);
            g.randomize(2);
            auto before = g.pixels();
            run(g.image(), NoiseCall { 0, 0, r.w, 4, r.color, { 0, 8, 16, r.codeA }, 5, r.mode }, keepAlpha);
            EXPECT_EQ(g.pixels(), before) << r.codeA << " " << r.mode;
        }

    // codeA 32 with blue 255 is the opaque path: mode 0 writes the noise with alpha 255.
    auto argb = createImageBARGB(6, 2, true);
    // Codes 16 read noise bits 16 to 23 for all three channels; row 1 uses key noiseHash(7) plus 1
    // with counters 0 to 5, giving the expected value below.
    blendNoise(argb.get(), 0, 0, 6, 2, 0x000000FF, 16, 16, 16, 32, 7, 0);
    for (int32_t x = 0; x < 6; ++x) {
        uint32_t p = getPixel(argb.get(), x, 1);
        EXPECT_EQ(p >> 24, 255u);
        EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF); // grey noise
        EXPECT_EQ(p & 0xFF, p >> 16 & 0xFF);
        EXPECT_EQ(p & 0xFF, noiseHash(noiseHash(noiseHash(7) + 1) + static_cast<uint32_t>(x)) >> 16 & 0xFF);
    }

    // A negative width covers the columns to the left of x.
    auto rgb = createImageBRGB(8, 1);
    // x 5 and width −3 give columns 2, 3 and 4; colour byte 0 through code 32 and top byte through
    // code 56, both 0xFF, make each covered pixel opaque white.
    blendNoise(rgb.get(), 5, 0, -3, 1, 0xFF0000FF, 32, 32, 32, 56, 1, 0);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(getPixelRGB(rgb.get(), x, 0), x >= 2 && x <= 4 ? 0xFFFFFFu : 0u) << x;
}

TEST(BlendNoiseAlpha, KeepsAlphaAndMatchesRgb)
{
    // d = 200, s = 100, a = 128: mode 20 gives 250, mode 1 gives 227; mode 0 gives 150 (translucent).
    struct Case {
        int32_t mode;
        uint32_t d;
        uint32_t color;
        uint32_t expected;
    } cases[] = {
        { 20, 200, 0x80000064, 250 },
        { 1, 200, 0x80000064, 227 },
        { 1, 200, 0xFF000064, 255 },
        { 20, 200, 0xFF000064, 255 },
        { 0, 10, 0x01000000, 9 },
        { 0, 255, 0x80000000, 127 },
    };
    // Each case blends colour byte 0 through codes 32 and the top byte as alpha through code 56
    // into a grey RGB pixel and the same grey with alpha 0x30, which blendNoiseAlpha must keep.
    for (const Case& c : cases) {
        auto rgb = createImageBRGB(1, 1);
        auto argb = createImageBARGB(1, 1, true);
        setRect(rgb.get(), 0, 0, 1, 1, c.d * 0x010101u);
        setRect(argb.get(), 0, 0, 1, 1, c.d * 0x010101u | 0x30000000u);
        // At alpha 255 modes 1 and 20 both reach 255 from 200 and 100; mode 0 at alpha 1 takes 10
        // down to 9 and at alpha 128 takes 255 to 127.
        blendNoise(rgb.get(), 0, 0, 1, 1, c.color, 32, 32, 32, 56, 3, c.mode);
        blendNoiseAlpha(argb.get(), 0, 0, 1, 1, c.color, 32, 32, 32, 56, 3, c.mode);
        EXPECT_EQ(getPixelRGB(rgb.get(), 0, 0), c.expected * 0x010101u) << c.mode;
        EXPECT_EQ(getPixel(argb.get(), 0, 0), c.expected * 0x010101u | 0x30000000u) << c.mode;
    }
    // A transparent pixel gets new colour bytes and stays transparent.
    auto argb = createImageBARGB(3, 3, true);
    // Colour codes 0, 8 and 16 take noise bytes and code 56 with 0xFF000000 is the opaque path,
    // yet a target of alpha 0 keeps alpha 0 while its colour bytes change.
    blendNoiseAlpha(argb.get(), 0, 0, 3, 3, 0xFF000000, 0, 8, 16, 56, 11, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(getPixelAlpha(argb.get(), x, y), 0u);
    EXPECT_NE(getPixelRGB(argb.get(), 1, 1), 0u);
}
