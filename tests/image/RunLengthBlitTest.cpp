/*
 * Tests blitAlpha and blit with run-length encoded CARGB and CRGB sources drawn onto BRGB
 * destinations. The first test cuts the rectangle with clipBlitRects and rebuilds the expected
 * bytes pixel by pixel from the unencoded picture. Runs cut by the clip on either side must then
 * match the rules: alpha 0 is skipped, an opaque pixel at opacity 255 is copied, and anything else
 * is mixed with a floor-rounded weight. The other tests check that an alpha run with alpha 255 is
 * blended rather than copied. They also check that ARGB destinations, and RGB runs below opacity
 * 255, stay unchanged.
 */
#include "image/Blit.h"
#include "image/ImageCARGB.h"
#include "image/ImageClip.h"
#include "image/ImageCRGB.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/BlendOracle.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/RunLengthWriter.h"

#include <gtest/gtest.h>

using namespace ruvo::image;
using namespace ruvo::test;
using ruvo::imagecompo::Rect;

namespace {

// A picture with runs of every kind: alpha 0 (transparent), 255 (opaque) and in between (alpha runs).
std::vector<uint32_t> runPicture(int32_t width, int32_t height, uint32_t seed)
{
    TestRandom random(seed);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Alpha starts at 0 and changes only when next() % 4 is 0, so neighbouring pixels share alpha
    // and form runs, while the colour is random on every pixel.
    uint32_t alpha = 0;
    for (auto& p : pixels) {
        if (random.next() % 4 == 0)
            alpha = random.alpha();
        p = alpha << 24 | (random.next() & 0xFFFFFF);
    }
    return pixels;
}

// Moves d toward s by w / 256 of the difference, rounding down: d = 0, s = 255, w = 255 gives
// 65025 / 256 = 254.
int mixFloor(int d, int s, int w)
{
    return d + floorDiv256((s - d) * w);
}

}

TEST(RunLengthBlit, RunsCutByTheClipMatchTheRules)
{
    const int32_t sw = 29, sh = 6;
    uint32_t seed = 40;
    // Two run formats, three opacities and six clip cuts; the seed advances on every case, so each
    // draws a new picture.
    for (bool argbRuns : { false, true }) {
        for (int opacity : { 255, 140, 1 }) {
            for (int cut = 0; cut < 6; ++cut) {
                auto picture = runPicture(sw, sh, seed++);
                auto data = argbRuns ? encodeArgbPixels(picture.data(), sw, sh) : encodeRgbPixels(picture.data(), sw, sh);
                std::unique_ptr<Image> src;
                if (argbRuns)
                    src = makeImageCARGB(data, sw, sh);
                else
                    src = makeImageCRGB(data, sw, sh);
                src->setOrigin(2, 1);
                GuardedImage dst(PixelFormat::BRGB, 31, 8, cut % 2 == 1);
                dst.randomize(seed);
                // As cut grows, the clip's left edge moves from 1 to 6 while its right edge stays
                // at 26, so runs are cut at different points.
                dst.image().setClipRect(Rect { 1 + cut, 1, 25 - cut, 6 });
                int32_t dx = cut - 3, dy = 0, sx = cut * 2 - 4, sy = -1, w = 27, h = 8;
                auto before = dst.pixels();
                blitAlpha(&dst.image(), src.get(), dx, dy, sx, sy, w, h, opacity);
                // The canaries of the GuardedImage are checked straight after the blit.
                ASSERT_TRUE(dst.canariesIntact());

                auto want = before;
                // RGB runs draw only at opacity 255, so other opacities expect no change.
                // clipBlitRects rewrites dx, dy, sx, sy, w and h in place into the clipped
                // rectangle in array coordinates, which is why the loops index picture and want
                // with them directly; when it returns false nothing is expected.
                if ((argbRuns || opacity == 255) && clipBlitRects(dst.image(), *src, dx, dy, sx, sy, w, h)) {
                    for (int32_t y = 0; y < h; ++y) {
                        for (int32_t x = 0; x < w; ++x) {
                            uint32_t s = picture[static_cast<size_t>(sy + y) * sw + sx + x];
                            uint32_t a = s >> 24;
                            // Transparent pixels are skipped, and of RGB runs only pixels with
                            // alpha 255 are drawn.
                            if (a == 0 || (!argbRuns && a != 255))
                                continue;
                            // want holds 31 pixels of 3 bytes per row, in the layout dst.pixels()
                            // returns.
                            uint8_t* d = want.data() + (static_cast<size_t>(dy + y) * 31 + dx + x) * 3;
                            for (int c = 0; c < 3; ++c) {
                                int sc = s >> (8 * c) & 0xFF;
                                // The weight is opacity for opaque pixels, alpha at full opacity,
                                // else a * opacity >> 8, e.g. 200 * 140 >> 8 = 109; only an opaque
                                // pixel at full opacity is copied exactly.
                                int weight = a == 255 ? opacity : opacity == 255 ? a : a * opacity >> 8;
                                d[c] = static_cast<uint8_t>(a == 255 && opacity == 255 ? sc : mixFloor(d[c], sc, weight));
                            }
                        }
                    }
                }
                ASSERT_EQ(dst.pixels(), want) << "argb " << argbRuns << " opacity " << opacity << " cut " << cut;
            }
        }
    }
}

TEST(RunLengthBlit, AlphaRunAtFullAlphaIsBlendedNotCopied)
{
    // A 4-byte run with A = 255 over d = 0, s = 255 gives 254.
    auto data = encodeArgbRuns({ { { ArgbRun::Kind::Alpha, 1, { 255, 255, 255, 255 } } } });
    auto src = makeImageCARGB(data, 1, 1);
    auto dst = createImageBRGB(1, 1, 1, false);
    // blit takes no opacity; the expected 254 is mixFloor(0, 255, 255), so the run's 255 acts as a
    // blend weight.
    blit(dst.get(), src.get(), 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(dst->firstRow()[0], 254);
}

TEST(RunLengthBlit, OnlyRgbDestinationsAndOpaqueRgbRuns)
{
    auto picture = runPicture(8, 2, 3);
    auto rgbRuns = makeImageCRGB(encodeRgbPixels(picture.data(), 8, 2), 8, 2);
    auto argbRuns = makeImageCARGB(encodeArgbPixels(picture.data(), 8, 2), 8, 2);
    GuardedImage argb(PixelFormat::BARGB, 8, 2);
    argb.randomize(1);
    auto before = argb.pixels();
    // Neither run format draws onto a BARGB destination.
    blit(&argb.image(), rgbRuns.get(), 0, 0, 0, 0, 8, 2);
    blit(&argb.image(), argbRuns.get(), 0, 0, 0, 0, 8, 2);
    EXPECT_EQ(argb.pixels(), before);

    GuardedImage rgb(PixelFormat::BRGB, 8, 2);
    rgb.randomize(2);
    auto rgbBefore = rgb.pixels();
    // RGB runs at opacity 100 draw nothing either, matching the skip in the first test.
    blitAlpha(&rgb.image(), rgbRuns.get(), 0, 0, 0, 0, 8, 2, 100);
    EXPECT_EQ(rgb.pixels(), rgbBefore);
}
