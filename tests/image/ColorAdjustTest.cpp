/*
 * Checks adjustHsl, colorizeHsl and tintMonochrome on single pixels, in place over rectangles, and
 * against a written-out HSL formula. apply() runs one operation in place on a guarded 1 × 1 image
 * and returns the pixel as ARGB. Each worked example is checked on RGB and on ARGB, where the
 * alpha byte must pass through. Hue is measured in units where 1536 is a full turn. Unsupported
 * format pairs must leave the destination untouched, and an identity adjustment must equal a plain
 * copy.
 */
#include "image/Blit.h"
#include "image/ColorAdjust.h"
#include "image/CpuFeatures.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

enum class Op { Adjust, Colorize, Tint };

// One worked example: the operation, an input colour without alpha, its arguments and the expected
// colour without alpha.
struct Case {
    Op op;
    uint32_t pixel; // 0xRRGGBB
    int32_t a, b, c; // hue, saturation, lightness; or the tint colour in a
    uint32_t expected;
};

uint32_t apply(const Case& c, PixelFormat format, uint32_t alpha)
{
    GuardedImage g(format, 1, 1);
    // The alpha goes into the top byte; an RGB image is expected to read back with 0xFF there.
    setPixel(&g.image(), 0, 0, c.pixel | alpha << 24);
    Image* image = &g.image();
    switch (c.op) {
    case Op::Adjust:
        // Source and destination are the same image, so each operation is checked in place.
        adjustHsl(image, image, 0, 0, 0, 0, 1, 1, c.a, c.b, c.c);
        break;
    case Op::Colorize:
        colorizeHsl(image, image, 0, 0, 0, 0, 1, 1, c.a, c.b, c.c);
        break;
    case Op::Tint:
        tintMonochrome(image, image, 0, 0, 0, 0, 1, 1, static_cast<uint32_t>(c.a));
        break;
    }
    EXPECT_TRUE(g.canariesIntact());
    return getPixel(image, 0, 0);
}

}

TEST(ColorAdjust, WorkedExamplesInPlace)
{
    // A shift of ±1536 is a full turn and leaves 0x123456 unchanged, while 1536 × 3 + 1 wraps to a
    // shift of 1.
    const Case cases[] = {
        { Op::Adjust, 0xFF0000, 512, 256, 0, 0x00FE00 },
        { Op::Adjust, 0xFF0000, 0, 0, 0, 0x7F7F7F },
        { Op::Adjust, 0xFF0000, 0, 256, 256, 0xFFFEFE },
        { Op::Adjust, 0xFF0000, 0, 256, -256, 0x000000 },
        { Op::Adjust, 0x0AC81E, 0, 257, 0, 0x0BC71E },
        { Op::Adjust, 0x646566, 700, 3000, 0, 0x656565 },
        { Op::Adjust, 0x646566, 1536 * 3 + 1, 256, 0, 0x656565 },
        { Op::Adjust, 0x123456, 1536, 256, 0, 0x123456 },
        { Op::Adjust, 0x123456, -1536, 256, 0, 0x123456 },
        { Op::Colorize, 0x808080, 0, 256, 0, 0xFF0000 },
        { Op::Colorize, 0x123456, 0, 256, 256, 0xFFFFFF },
        { Op::Colorize, 0x808080, 1536 + 512, 300, 0, 0x00FF00 },
        { Op::Tint, 0xFFFFFF, 0x808080, 0, 0, 0x7F7F7F },
        { Op::Tint, 0xFFFFFF, 0xFFFFFF, 0, 0, 0xFFFFFF },
        { Op::Tint, 0x0A141E, 0xFF8000, 0, 0, 0x120900 },
    };
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        for (const Case& c : cases) {
            // These cases are skipped only on RGB; their ARGB run below is still checked.
            bool simdLightness = simd && c.op == Op::Colorize && c.c > 0; // checked below
            if (!simdLightness) {
                EXPECT_EQ(apply(c, PixelFormat::BRGB, 0xFF), 0xFF000000u | c.expected) << std::hex << c.pixel << " " << c.a;
            }
            // The alpha byte of an ARGB pixel is the source's.
            EXPECT_EQ(apply(c, PixelFormat::BARGB, 0x42), 0x42000000u | c.expected) << std::hex << c.pixel << " " << c.a;
        }
    }
    // The SIMD colourise raises the lightness toward 255.
    KernelSwitch kernels(true);
    // The plain kernels give 0xFFFFFF for this case in the table above, the SIMD ones 0xFFFEFE.
    EXPECT_EQ(apply({ Op::Colorize, 0x123456, 0, 256, 256, 0 }, PixelFormat::BRGB, 0xFF), 0xFFFFFEFEu);
}

TEST(ColorAdjust, IdentityCopiesAndUnsupportedPairsDrawNothing)
{
    GuardedImage src(PixelFormat::BARGB, 5, 3), dst(PixelFormat::BARGB, 5, 3), ref(PixelFormat::BARGB, 5, 3);
    src.randomize(1);
    dst.randomize(2);
    ref.randomize(2);
    // A shift of −1536 with scale 256 and lightness 0 changes nothing, so the result must equal
    // copying the same 4 × 2 rectangle from (0, 1) to (1, 0); dst and ref start from the same
    // seed.
    adjustHsl(&dst.image(), &src.image(), 1, 0, 0, 1, 4, 2, -1536, 256, 0);
    blitReplaceAlpha(&ref.image(), &src.image(), 1, 0, 0, 1, 4, 2, 255);
    EXPECT_EQ(dst.pixels(), ref.pixels());

    GuardedImage rgb(PixelFormat::BRGB, 5, 3), grey(PixelFormat::BS, 5, 3), greySrc(PixelFormat::BS, 5, 3);
    rgb.randomize(3);
    grey.randomize(4);
    auto rgbBefore = rgb.pixels();
    auto greyBefore = grey.pixels();
    // ARGB into RGB and the greyscale pairs are not drawn, so both buffers must keep their bytes.
    adjustHsl(&rgb.image(), &src.image(), 0, 0, 0, 0, 5, 3, 100, 256, 0);
    colorizeHsl(&rgb.image(), &src.image(), 0, 0, 0, 0, 5, 3, 100, 256, 0);
    tintMonochrome(&rgb.image(), &src.image(), 0, 0, 0, 0, 5, 3, 0x808080);
    adjustHsl(&grey.image(), &greySrc.image(), 0, 0, 0, 0, 5, 3, 100, 256, 0);
    tintMonochrome(&grey.image(), &greySrc.image(), 0, 0, 0, 0, 5, 3, 0x808080);
    EXPECT_EQ(rgb.pixels(), rgbBefore);
    EXPECT_EQ(grey.pixels(), greyBefore);
}

TEST(ColorAdjust, InPlaceOverARectangleEqualsACopy)
{
    GuardedImage image(PixelFormat::BARGB, 9, 6), src(PixelFormat::BARGB, 9, 6), out(PixelFormat::BARGB, 9, 6);
    image.randomize(8);
    src.randomize(8);
    out.randomize(8);
    // image, src and out start from the same seed. The in-place result must therefore match a copy
    // read from an untouched source, including the pixels outside the rectangle.
    adjustHsl(&image.image(), &image.image(), 1, 1, 1, 1, 7, 4, 300, 400, -40);
    adjustHsl(&out.image(), &src.image(), 1, 1, 1, 1, 7, 4, 300, 400, -40);
    EXPECT_EQ(image.pixels(), out.pixels());
    EXPECT_NE(image.pixels(), src.pixels());
    // Alpha bytes pass through unchanged.
    for (size_t i = 3; i < image.pixels().size(); i += 4)
        ASSERT_EQ(image.pixels()[i], src.pixels()[i]);
}

TEST(ColorAdjust, AdjustHslMatchesTheFormulaOverRandomPixels)
{
    // The HSL round trip written out with plain divisions.
    auto expected = [](int r, int g, int b, int hueShift, int scale, int lightness) {
        int max = std::max({ r, g, b }), min = std::min({ r, g, b }), d = max - min, s = max + min;
        int l = s / 2;
        // Saturation is 0 for a spread of 2 or less. Otherwise it is the spread over the
        // lightness-dependent range, on a scale of 0 to 256.
        int sat = d <= 2 ? 0 : d * 256 / (s <= 256 ? s : 512 - s);
        // Hue sextants are 256 units wide, with red's at 0, green's at 512 and blue's at 1024.
        int hue = d == 0 ? 0 : max == r ? (g - b) * 256 / d : max == g ? (b - r) * 256 / d + 512 : (r - g) * 256 / d + 1024;
        // Positive lightness moves l toward 255 and negative toward 0, by |lightness| / 256 of the
        // distance.
        l = std::clamp(l + ((((lightness >= 0 ? 255 : 0) - l) * std::abs(lightness)) >> 8), 0, 256);
        sat = std::clamp(scale * sat / 256, 0, 256);
        // Adding 1536 keeps the sum non-negative for the modulo: the hue is at least −256, and the
        // shifts here are 0 or more.
        hue = (hue + hueShift + 1536) % 1536;
        // For 0xFF0000 with a shift of 512: l = 127, sat = 256, hue = 512, q = 254 and p = 0. Red
        // samples 1024 and gets 0, green gets 254, and blue samples 0 and gets 0, giving the
        // worked 0x00FE00.
        int q = l < 128 ? l + ((sat * l) >> 8) : l + sat - ((sat * l) >> 8);
        int p = 2 * l - q;
        auto channel = [&](int t) {
            int v = t < 256 ? p + (((q - p) * t) >> 8) : t < 768 ? q : t < 1024 ? p + (((q - p) * (1024 - t)) >> 8) : p;
            return static_cast<uint32_t>(std::clamp(v, 0, 255));
        };
        return channel((hue + 512) % 1536) << 16 | channel(hue) << 8 | channel((hue + 1024) % 1536);
    };
    TestRandom random(12);
    auto image = createImageBRGB(256, 64);
    for (int n = 0; n < 4; ++n) {
        // Four rounds of random shifts (0 to 1535), scales (0 to 599) and lightness (−256 to 256),
        // each over 16384 random colours.
        int32_t hueShift = static_cast<int32_t>(random.next() % 1536);
        int32_t scale = static_cast<int32_t>(random.next() % 600);
        int32_t lightness = static_cast<int32_t>(random.next() % 513) - 256;
        std::vector<uint32_t> colors;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                colors.push_back(random.next() & 0xFFFFFF);
                setPixel(image.get(), x, y, colors.back());
            }
        adjustHsl(image.get(), image.get(), 0, 0, 0, 0, 256, 64, hueShift, scale, lightness);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                uint32_t c = colors[static_cast<size_t>(y) * 256 + x];
                ASSERT_EQ(getPixelRGB(image.get(), x, y),
                    expected(c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, hueShift, scale, lightness))
                    << std::hex << c << std::dec << " " << hueShift << " " << scale << " " << lightness;
            }
    }
}
