/*
 * Checks fillRectBlendMode against a reference built pixel by pixel from oracleBlend, for every
 * accepted blend mode, RGB and ARGB formats, five colours and both small and large fills, once
 * with plain kernels and once with SIMD ones selected through KernelSwitch. Further tests show
 * what the function leaves alone: invisible colours, invalid modes, a null image, an empty
 * rectangle and other formats. Worked examples pin clipping, rounding and transparent
 * destinations. The last test compares the plain and MMX translucent 24-bit row kernels byte for
 * byte.
 */
#include "image/CpuFeatures.h"
#include "image/FillKernels.h"
#include "image/FillRectBlendMode.h"
#include "image/ImageBitmap.h"
#include "image/ImageFactories.h"
#include "image/ImageBS.h"
#include "image/PixelFormat.h"
#include "tests/support/image/BlendOracle.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ruvo::image;
using namespace ruvo::test;
using ruvo::imagecompo::Rect;

namespace {

// Expected pixels after filling rect (buffer coordinates) of the image whose pixels were before.
std::vector<uint8_t> expectedFill(const std::vector<uint8_t>& before, int32_t width, int bpp, Rect rect, uint32_t color, int mode)
{
    // The result starts as a copy of the input, so pixels outside rect must come out unchanged,
    // which also checks the fill stays in its rectangle.
    std::vector<uint8_t> out = before;
    bool argb = bpp == 4;
    int a = static_cast<int>(color >> 24);
    // The colour is 0xAARRGGBB, and pixels are stored as B, G, R (and A) in memory, so c[0] takes
    // the low byte: 0x80402010 gives c = {0x10, 0x20, 0x40} and a = 0x80.
    Pixel s { { int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF) }, a };
    for (int32_t y = rect.y; y < rect.bottom(); ++y) {
        for (int32_t x = rect.x; x < rect.right(); ++x) {
            uint8_t* p = out.data() + (static_cast<size_t>(y) * width + x) * bpp;
            Pixel t { { p[0], p[1], p[2] }, argb ? p[3] : 255 };
            Pixel r;
            // Translucent mode 0 on RGB uses t + floor((s - t) * a / 256) rather than the oracle.
            // For t = 255, s = 0, a = 128: (0 - 255) * 128 = -32640, and floorDiv256 gives -128
            // (floor of -127.5), so the result is 127, as WorkedExamples expects.
            if (mode == 0 && !argb && a < 255) {
                r = t;
                for (int c = 0; c < 3; ++c)
                    r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * a);
            } else {
                r = oracleBlend(mode, t, s, argb, a < 255, -1);
            }
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(r.c[c]);
            if (argb)
                p[3] = static_cast<uint8_t>(r.a);
        }
    }
    return out;
}

}

TEST(FillRectBlendMode, EveryModeFormatAndPathMatchesTheOracle)
{
    // The seed changes for every image so each combination sees different pixels, and its low bit
    // alternates between bottom-up and top-down buffers.
    uint32_t seed = 1;
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        for (PixelFormat format : { PixelFormat::BRGB, PixelFormat::BARGB }) {
            for (int mode : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20 }) {
                for (uint32_t color : { 0xFF30A0F0u, 0x80FF0010u, 0x01FFFFFFu, 0xFE102030u, 0xC8808080u }) {
                    // Small fills go pixel by pixel, large ones through lookup tables.
                    for (int32_t height : { 5, 40 }) {
                        bool bottomUp = (seed & 1) != 0;
                        // The width becomes 43, 44 or 45 depending on the mode, so the row length
                        // varies across the loop.
                        int32_t width = 43 + mode % 3;
                        GuardedImage g(format, width, height, bottomUp);
                        // With origin (1, -1), the fill at image (1, 2) lands at buffer (2, 1),
                        // which is why the reference rect is {2, 1, width - 3, height - 2}. That
                        // leaves buffer columns 0, 1 and width - 1 and rows 0 and height - 1
                        // untouched.
                        g.image().setOrigin(1, -1);
                        g.randomize(seed++);
                        auto before = g.pixels();
                        fillRectBlendMode(&g.image(), 1, 2, width - 3, height - 2, color, mode);
                        auto want = expectedFill(before, width, g.image().bytesPerPixel(), Rect { 2, 1, width - 3, height - 2 },
                            color, mode);
                        ASSERT_EQ(g.pixels(), want) << "mode " << mode << " colour " << std::hex << color << " simd " << simd
                                                    << " format " << int(format);
                        ASSERT_TRUE(g.canariesIntact());
                    }
                }
            }
        }
    }
}

TEST(FillRectBlendMode, DrawsNothingForInvisibleColoursInvalidModesAndOtherFormats)
{
    GuardedImage argb(PixelFormat::BARGB, 8, 4);
    argb.randomize(3);
    auto before = argb.pixels();
    // Alpha 0 must change nothing in any of these modes.
    for (int mode : { 0, 1, 5, 20 })
        fillRectBlendMode(&argb.image(), 0, 0, 8, 4, 0x00FFFFFF, mode);
    // Modes 13, 19, 21 and -1 fall outside the accepted 0 to 12 and 20, so an opaque colour still
    // draws nothing.
    for (int mode : { 13, 19, 21, -1 })
        fillRectBlendMode(&argb.image(), 0, 0, 8, 4, 0xFFFFFFFF, mode);
    fillRectBlendMode(nullptr, 0, 0, 8, 4, 0xFFFFFFFF, 0);
    // x = 8 on an 8-wide image starts at the right edge, so the rectangle is empty.
    fillRectBlendMode(&argb.image(), 8, 0, 8, 4, 0xFFFFFFFF, 0);
    EXPECT_EQ(argb.pixels(), before);

    // Single-channel and indexed images are not filled in any mode.
    for (PixelFormat format : { PixelFormat::BS, PixelFormat::BI }) {
        GuardedImage other(format, 8, 4);
        other.randomize(4);
        auto otherBefore = other.pixels();
        for (int mode : { 0, 1, 20 })
            fillRectBlendMode(&other.image(), 0, 0, 8, 4, 0x80FFFFFF, mode);
        EXPECT_EQ(other.pixels(), otherBefore);
    }
}

TEST(FillRectBlendMode, WorkedExamples)
{
    // A width of -10 at x = 20 fills columns 10 to 19, inside the clip rectangle only.
    auto rgb = createImageBRGB(30, 3, 4, false);
    rgb->setClipRect(Rect { 0, 0, 15, 3 });
    fillRectBlendMode(rgb.get(), 20, 0, -10, 1, 0xFF0000FF, 0);
    for (int32_t x = 0; x < 30; ++x)
        EXPECT_EQ(rgb->pixelAddress(x, 0)[0], x >= 10 && x < 15 ? 0xFF : 0) << x;
    // Height 1 limits the fill to row 0, so row 1 stays black even inside the filled columns.
    EXPECT_EQ(rgb->pixelAddress(12, 1)[0], 0);

    // Black at alpha 128 over white gives 127 (floor).
    auto white = createImageBRGB(2, 1, 1, false);
    std::memset(white->firstRow(), 255, 6);
    fillRectBlendMode(white.get(), 0, 0, 2, 1, 0x80000000, 0);
    EXPECT_EQ(white->firstRow()[0], 127);

    // Mode 2 with a translucent colour on a transparent ARGB pixel gives the colour with alpha a.
    auto argb = createImageBARGB(1, 1, true);
    fillRectBlendMode(argb.get(), 0, 0, 1, 1, 0x80402010, 2);
    uint32_t pixel;
    std::memcpy(&pixel, argb->firstRow(), 4);
    EXPECT_EQ(pixel, 0x80402010u);
    // Mode 1 with an opaque colour on a transparent pixel gives the colour, opaque.
    auto clear = createImageBARGB(1, 1, true);
    fillRectBlendMode(clear.get(), 0, 0, 1, 1, 0xFF402010, 1);
    std::memcpy(&pixel, clear->firstRow(), 4);
    EXPECT_EQ(pixel, 0xFF402010u);
}

TEST(FillKernels, TranslucentRgbKernelsAgreeOnEveryWidthAndAlpha)
{
    TestRandom random(9);
    for (int32_t width = 1; width <= 40; ++width) {
        for (int alpha : { 1, 2, 127, 128, 200, 254 }) {
            // Each row has one padding byte beyond its pixels, and the rows start one byte into
            // the buffer, so a kernel that writes past a row or assumes alignment changes a byte
            // the other one leaves alone.
            int32_t stride = width * 3 + 1;
            std::vector<uint8_t> a(static_cast<size_t>(stride) * 3 + 1);
            for (auto& b : a)
                b = random.byte();
            // Both buffers start identical, so comparing the whole vectors also checks the padding
            // and the bytes around the rows.
            std::vector<uint8_t> b = a;
            uint32_t color = random.next();
            fillRowsTranslucent24(a.data() + 1, stride, width, 3, color, static_cast<uint8_t>(alpha));
            fillRowsTranslucent24Mmx(b.data() + 1, stride, width, 3, color, static_cast<uint8_t>(alpha));
            ASSERT_EQ(a, b) << width << " " << alpha;
        }
    }
}
