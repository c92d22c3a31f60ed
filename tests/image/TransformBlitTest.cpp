/*
 * Checks the affine blit of one image onto another, plain and additive, against fixed examples and
 * against a per-pixel reference. The reference calls buildTransformSetup, the same set-up the blit
 * uses. It then steps that set-up's fixed-point source position over every destination pixel and
 * composites with the oracle functions. The random rounds therefore test the stepping, the source
 * bounds and the per-pixel arithmetic of both kernel sets that KernelSwitch selects. The guarded
 * cases fill the destination with random pixels and assert canariesIntact after drawing.
 */
#include "image/TransformBlit.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "image/Matrix3.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"
#include "tests/support/image/PixelOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ruvo::image;
using namespace ruvo::test;
using ruvo::imagecompo::invertMatrix3x3;
using ruvo::imagecompo::Matrix3;
using ruvo::imagecompo::Rect;

namespace {

// Composites source pixel s onto destination pixel t the way the selected kernels are expected to,
// with o equal to -1 for full opacity. Additive drawing always goes through oracleBlend; otherwise
// the SIMD rules apply only when simd is set and the source is not BS.
Pixel referenceComposite(const Pixel& t, const Pixel& s, bool dstArgb, PixelFormat src, int o, bool add, bool simd)
{
    bool srcArgb = src == PixelFormat::BARGB;
    if (add)
        return oracleBlend(20, t, s, dstArgb, srcArgb, o);
    bool simdRules = simd && src != PixelFormat::BS;
    if (dstArgb) {
        // At full opacity a non-ARGB source over an ARGB destination copies its colour and sets
        // alpha to 255.
        if (!srcArgb && o < 0)
            return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
        return simdRules ? oracleMmxOverArgb(t, s, srcArgb, o) : oracleBlend(0, t, s, true, srcArgb, o);
    }
    // From here the destination is RGB and the source ARGB under the SIMD rules: alpha 0 keeps t,
    // an opaque pixel at full opacity copies s, and otherwise each channel moves by (s - t) * w,
    // divided by floorDiv256.
    if (!srcArgb || !simdRules)
        return oracleBlend(0, t, s, false, srcArgb, o);
    if (s.a == 0)
        return t;
    if (o < 0 && s.a == 255)
        return s;
    // w is the alpha, scaled by opacity / 256 below full opacity. With alpha 128, s 0 and t 255,
    // (0 - 255) * 128 = -32640, which rounded down over 256 is -128, so t ends at 127, the value
    // PerPixelExamples expects from the SIMD kernels.
    int w = o < 0 ? s.a : s.a * o >> 8;
    Pixel r = t;
    for (int c = 0; c < 3; ++c)
        r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * w);
    return r;
}

// The per-pixel reference: every pixel of the set-up's area whose fixed-point source position lies
// in the source bounds takes the source pixel there.
void referenceTransform(Image& dst, const Image& src, const Matrix3& matrix, Rect r, int opacity, bool add, bool simd)
{
    // Opacity 0 or below draws nothing, as in the blit.
    if (opacity <= 0)
        return;
    // Reuses the blit's own set-up, so this compares per-pixel stepping and compositing, not how
    // the set-up itself is derived.
    TransformSetup s
        = buildTransformSetup(TransformBlitParams { &dst, &src, matrix, r.x, r.y, r.width, r.height, opacity });
    if (!s.valid)
        return;
    // Anything from 255 up, such as the 300 in the random test, becomes the full-opacity marker
    // -1.
    int o = opacity >= 255 ? -1 : opacity;
    bool dstArgb = dst.format() == PixelFormat::BARGB;
    for (int32_t row = 0; row < s.height; ++row) {
        for (int32_t column = 0; column < s.width; ++column) {
            // u and v are in 1/8192 pixel units (13 fractional bits): the identity set-up starts
            // at 4096, a half-pixel centre, and steps 8192 per column. Each pixel's position is
            // computed directly from row and column.
            int64_t u = s.startU + column * s.dudx + row * s.dudy;
            int64_t v = s.startV + column * s.dvdx + row * s.dvdy;
            // srcLeft and the other bounds are in the same fixed-point units; pixels that map
            // outside them keep their destination value.
            if (u < s.srcLeft || u >= s.srcLeft + s.srcWidth || v < s.srcTop || v >= s.srcTop + s.srcHeight)
                continue;
            int32_t x = s.x + column;
            int32_t y = s.y + row;
            Pixel sp = readPixel(src, static_cast<int32_t>(u >> 13), static_cast<int32_t>(v >> 13));
            writePixel(dst, x, y, referenceComposite(readPixel(dst, x, y), sp, dstArgb, src.format(), o, add, simd));
        }
    }
}

Matrix3 affine(float a, float b, float c, float d, float tx, float ty)
{
    // Elements 6 and 7 hold the translation, so a point maps to x' = a x + c y + tx, y' = b x + d
    // y + ty; the rotation and mirror examples below follow this layout.
    return Matrix3 { { a, b, 0, c, d, 0, tx, ty, 1 } };
}

// Labels the blue byte of pixel (x, y) with 10 y + x + 1, for example 1 to 34 on a 4 x 4 source.
// No label is 0, so drawn pixels differ from untouched ones.
std::unique_ptr<ImageBRGB> numbered(int32_t width, int32_t height)
{
    auto image = createImageBRGB(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image->pixelAddress(x, y)[0] = static_cast<uint8_t>(10 * y + x + 1);
    return image;
}

// The blue channel of every pixel, row by row.
std::vector<std::vector<int>> blue(const Image& image)
{
    std::vector<std::vector<int>> rows;
    for (int32_t y = 0; y < image.height(); ++y) {
        rows.emplace_back();
        for (int32_t x = 0; x < image.width(); ++x)
            rows.back().push_back(image.pixelAddress(x, y)[0]);
    }
    return rows;
}

}

TEST(Matrix3, Inverse)
{
    // Diagonal 2 and 4 inverts exactly to 0.5 and 0.25; the all-zero matrix and one holding NaN
    // must both report invalid.
    auto inverse = invertMatrix3x3(Matrix3 { { 2, 0, 0, 0, 4, 0, 0, 0, 1 } });
    ASSERT_TRUE(inverse.valid);
    EXPECT_EQ(inverse.matrix, (Matrix3 { { 0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1 } }));
    EXPECT_FALSE(invertMatrix3x3(Matrix3 {}).valid);
    EXPECT_FALSE(invertMatrix3x3(Matrix3 { { NAN, 0, 0, 0, 1, 0, 0, 0, 1 } }).valid);
    // A 0.8 / 0.6 rotation with translation: m times its inverse must match the identity within
    // 1e-6 per element.
    Matrix3 m = affine(0.8f, 0.6f, -0.6f, 0.8f, 5, -3);
    auto back = invertMatrix3x3(m);
    ASSERT_TRUE(back.valid);
    Matrix3 product = ruvo::imagecompo::multiply(m, back.matrix);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(product.m[k], Matrix3::identity().m[k], 1e-6);
}

TEST(TransformBlit, IdentityReproducesTheSource)
{
    auto src = numbered(4, 4);
    auto dst = createImageBRGB(6, 6);
    TransformSetup s
        = buildTransformSetup(TransformBlitParams { dst.get(), src.get(), Matrix3::identity(), 0, 0, 4, 4, 255 });
    ASSERT_TRUE(s.valid);
    EXPECT_EQ((std::vector<int64_t> { s.x, s.y, s.width, s.height }), (std::vector<int64_t> { 0, 0, 4, 4 }));
    // 4096 is half of 8192: the first column samples the centre of source pixel 0 and each column
    // advances one source pixel.
    EXPECT_EQ(s.startU, 4096);
    EXPECT_EQ(s.dudx, 8192);
    // Both kernel sets draw into the same destination; the second pass writes the same values, so
    // the expectation holds after each.
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        transformBlit(dst.get(), src.get(), Matrix3::identity(), 0, 0, 4, 4, 255);
        auto rows = blue(*dst);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(rows[y][x], x < 4 && y < 4 ? 10 * y + x + 1 : 0);
    }
}

TEST(TransformBlit, ScaleAndRotationExamples)
{
    // Scale by 2 of a 2 x 2 source: destination columns 0, 1 take source column 0, 2 and 3 column 1.
    auto dst = createImageBRGB(5, 5);
    // Destination centres 0.5 and 1.5 map back to source 0.25 and 0.75 (column 0), and 2.5 and 3.5
    // map back to 1.25 and 1.75 (column 1). Row 3 takes source row 1, hence 11 and 12.
    transformBlit(dst.get(), numbered(2, 2).get(), affine(2, 0, 0, 2, 0, 0), 0, 0, 2, 2, 255);
    EXPECT_EQ(blue(*dst)[0], (std::vector<int> { 1, 1, 2, 2, 0 }));
    EXPECT_EQ(blue(*dst)[3], (std::vector<int> { 11, 11, 12, 12, 0 }));
    EXPECT_EQ(blue(*dst)[4], (std::vector<int> { 0, 0, 0, 0, 0 }));

    // 90 degrees, x' = 4 - y, y' = x, of a 4 x 2 source: destination columns 2 and 3 of rows 0 to 3.
    auto rotated = createImageBRGB(5, 5);
    // Centre (2.5, 0.5) maps back to x = 0.5, y = 4 - 2.5 = 1.5, which is source (0, 1), labelled
    // 11.
    transformBlit(rotated.get(), numbered(4, 2).get(), Matrix3 { { 0, 1, 0, -1, 0, 0, 4, 0, 1 } }, 0, 0, 4, 2, 255);
    auto rows = blue(*rotated);
    EXPECT_EQ(rows[0], (std::vector<int> { 0, 0, 11, 1, 0 })); // (2, 0) <- (0, 1), (3, 0) <- (0, 0)
    EXPECT_EQ(rows[3], (std::vector<int> { 0, 0, 14, 4, 0 })); // (2, 3) <- (3, 1)
    EXPECT_EQ(rows[4], (std::vector<int> { 0, 0, 0, 0, 0 }));

    // A mirror: x' = 3 - x reverses the columns.
    auto mirrored = createImageBRGB(3, 1);
    transformBlit(mirrored.get(), numbered(3, 1).get(), affine(-1, 0, 0, 1, 3, 0), 0, 0, 3, 1, 255);
    EXPECT_EQ(blue(*mirrored)[0], (std::vector<int> { 3, 2, 1 }));
}

TEST(TransformBlit, NothingDrawnCases)
{
    // The clip covers columns and rows 2 to 7; every call below must leave the random pixels and
    // the canaries as they were.
    GuardedImage dst(PixelFormat::BRGB, 8, 8);
    dst.image().setClipRect(Rect { 2, 2, 6, 6 });
    dst.randomize(1);
    auto before = dst.pixels();
    // The first call maps x' = 1.5 - y, so x' runs from -2.5 to 1.5, wholly left of clip column 2.
    auto src = numbered(4, 4);
    // A rotation placing the source left of the clip rectangle, a singular matrix, a projective
    // one, an empty source rectangle, opacity 0, an unsupported pair.
    transformBlit(&dst.image(), src.get(), affine(0, 1, -1, 0, 1.5f, 0), 0, 0, 4, 4, 255);
    transformBlit(&dst.image(), src.get(), Matrix3 {}, 0, 0, 4, 4, 255);
    transformBlit(&dst.image(), src.get(), Matrix3 { { 1, 0, 0.01f, 0, 1, 0, 0, 0, 1 } }, 0, 0, 4, 4, 255);
    // Source x 4 of a 4-wide source leaves an empty rectangle once cut to the image.
    transformBlit(&dst.image(), src.get(), Matrix3::identity(), 4, 0, 4, 4, 255);
    transformBlit(&dst.image(), src.get(), Matrix3::identity(), 0, 0, 4, 4, 0);
    // A BI source added onto BRGB is the unsupported pair.
    transformBlitAdd(&dst.image(), createImageBI(4, 4).get(), Matrix3::identity(), 0, 0, 4, 4, 255);
    EXPECT_EQ(dst.pixels(), before);
    EXPECT_TRUE(dst.canariesIntact());
    // A null destination has no expectation: the call only has to return.
    transformBlit(nullptr, src.get(), Matrix3::identity(), 0, 0, 4, 4, 255);
}

TEST(TransformBlit, ExtremeScalesStayInsideTheClip)
{
    auto src = numbered(4, 4);
    // Scales that overflow or vanish in fixed point, and a translation of -1e9. Pixels inside the
    // clip may take any value; those outside must match.
    for (Matrix3 m : { affine(1e30f, 0, 0, 1, 0, 0), affine(1e-30f, 0, 0, 1e-30f, 3, 3),
             affine(3e9f, 0, 0, 3e9f, -1e9f, 0), affine(1e4f, 2e4f, -3e4f, 1e4f, 5, 5) }) {
        GuardedImage dst(PixelFormat::BARGB, 8, 8);
        dst.image().setClipRect(Rect { 2, 2, 4, 4 });
        dst.randomize(2);
        auto before = dst.pixels();
        transformBlit(&dst.image(), src.get(), m, 0, 0, 4, 4, 255);
        auto after = dst.pixels();
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                if (x >= 2 && x < 6 && y >= 2 && y < 6)
                    continue;
                // BARGB pixels take 4 bytes, hence the index (y * 8 + x) * 4 + c.
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(after[(y * 8 + x) * 4 + c], before[(y * 8 + x) * 4 + c]);
            }
        }
        EXPECT_TRUE(dst.canariesIntact());
    }
}

TEST(TransformBlit, SourceRectangleIsCutToTheImage)
{
    auto dst = createImageBRGB(6, 1);
    // Rectangle (2, 0, 10, 1) of a 4 x 1 source, moved left by 2: only columns 2 and 3 are drawn.
    transformBlit(dst.get(), numbered(4, 1).get(), affine(1, 0, 0, 1, -2, 0), 2, 0, 10, 1, 255);
    // Width 10 is cut to source columns 2 and 3, labelled 3 and 4, which the -2 shift puts at
    // destination columns 0 and 1.
    EXPECT_EQ(blue(*dst)[0], (std::vector<int> { 3, 4, 0, 0, 0, 0 }));
}

TEST(TransformBlit, PerPixelExamples)
{
    // Additive RGB onto RGB saturates; at opacity 128, 100 adds 100 * 128 / 255 = 50.
    auto dst = createImageBRGB(1, 1);
    auto src = createImageBRGB(1, 1);
    dst->pixelAddress(0, 0)[0] = 200;
    src->pixelAddress(0, 0)[0] = 100;
    transformBlitAdd(dst.get(), src.get(), Matrix3::identity(), 0, 0, 1, 1, 255);
    // 200 + 100 would wrap to 44 in a byte; the additive blit clamps it to 255.
    EXPECT_EQ(dst->pixelAddress(0, 0)[0], 255);
    dst->pixelAddress(0, 0)[0] = 0;
    transformBlitAdd(dst.get(), src.get(), Matrix3::identity(), 0, 0, 1, 1, 128);
    EXPECT_EQ(dst->pixelAddress(0, 0)[0], 50);
    // ARGB alpha 128, s = 0 onto d = 255: 128 by the plain rule, 127 by the SIMD one.
    auto argb = createImageBARGB(1, 1, true);
    // Only the alpha byte (index 3) is set; the colour bytes are the s = 0 of the comment above.
    argb->pixelAddress(0, 0)[3] = 128;
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        // Resets the three RGB bytes to 255 before each kernel set.
        std::memset(dst->pixelAddress(0, 0), 255, 3);
        transformBlit(dst.get(), argb.get(), Matrix3::identity(), 0, 0, 1, 1, 255);
        EXPECT_EQ(dst->pixelAddress(0, 0)[0], simd ? 127 : 128);
    }
}

TEST(TransformBlit, RandomAffineMatricesMatchThePerPixelReference)
{
    TestRandom random(21);
    const PixelFormat sources[] = { PixelFormat::BRGB, PixelFormat::BARGB, PixelFormat::BS };
    const int opacities[] = { 255, 300, 128, 3, 254 };
    int drawnRounds = 0;
    // Odd rounds add, the source format changes every 2 rounds and the destination format every 6,
    // so each 12 rounds cover all 12 combinations.
    for (int round = 0; round < 600; ++round) {
        bool add = round % 2 == 1;
        PixelFormat srcFormat = sources[round / 2 % 3];
        PixelFormat dstFormat = round / 6 % 2 ? PixelFormat::BARGB : PixelFormat::BRGB;
        int32_t sw = 1 + static_cast<int32_t>(random.next() % 10);
        int32_t sh = 1 + static_cast<int32_t>(random.next() % 10);
        GuardedImage src(srcFormat, sw, sh, random.next() % 2 == 0);
        src.randomize(random.next());
        // Shifted origins on source and destination check that the blit and the reference apply
        // them alike.
        src.image().setOrigin(static_cast<int32_t>(random.next() % 5) - 2, static_cast<int32_t>(random.next() % 5) - 2);
        int32_t width = 4 + static_cast<int32_t>(random.next() % 28);
        int32_t height = 4 + static_cast<int32_t>(random.next() % 20);
        double angle = (random.next() % 3600) * 3.14159265358979 / 1800;
        float scaleX = 0.3f + (random.next() % 300) / 100.0f;
        float scaleY = round % 5 == 0 ? scaleX : 0.3f + (random.next() % 300) / 100.0f;
        if (random.next() % 4 == 0)
            scaleX = -scaleX;
        float shear = round % 7 == 0 ? (static_cast<int>(random.next() % 100) - 50) / 100.0f : 0;
        float cosA = static_cast<float>(std::cos(angle)), sinA = static_cast<float>(std::sin(angle));
        Matrix3 matrix = affine(scaleX * cosA, scaleX * sinA, scaleY * (shear * cosA - sinA),
            scaleY * (shear * sinA + cosA), width / 2.0f + (static_cast<int>(random.next() % 200) - 100) / 10.0f,
            height / 2.0f + (static_cast<int>(random.next() % 200) - 100) / 10.0f);
        // Every eleventh round replaces the matrix with an integer translation, a plain copy case.
        if (round % 11 == 0)
            matrix = affine(1, 0, 0, 1, static_cast<float>(random.next() % 8), static_cast<float>(random.next() % 8));
        // The rectangle may start up to 3 pixels before the source and run up to 3 past it, so
        // cutting to the image is exercised.
        Rect rect { static_cast<int32_t>(random.next() % 5) - 3, static_cast<int32_t>(random.next() % 5) - 3,
            1 + static_cast<int32_t>(random.next() % (sw + 3)), 1 + static_cast<int32_t>(random.next() % (sh + 3)) };
        // Half the time the clip starts at a random inner point instead of 0.
        int32_t cx = random.next() % 2 ? 0 : static_cast<int32_t>(random.next() % static_cast<uint32_t>(width));
        int32_t cy = random.next() % 2 ? 0 : static_cast<int32_t>(random.next() % static_cast<uint32_t>(height));
        // 300 exceeds 255, while 3 and 254 sit near the two ends of the blend range.
        int opacity = opacities[random.next() % 5];
        uint32_t seed = random.next();
        int32_t ox = static_cast<int32_t>(random.next() % 3) - 1;
        for (bool simd : { false, true }) {
            GuardedImage actual(dstFormat, width, height);
            GuardedImage expected(dstFormat, width, height);
            // Same seed, origin and clip on both images, so they start byte-identical.
            for (GuardedImage* d : { &actual, &expected }) {
                d->randomize(seed);
                d->image().setOrigin(ox, -ox);
                d->image().setClipRect(Rect { cx, cy, width - cx, height - cy });
            }
            auto before = actual.pixels();
            KernelSwitch kernels(simd);
            if (add)
                transformBlitAdd(
                    &actual.image(), &src.image(), matrix, rect.x, rect.y, rect.width, rect.height, opacity);
            else
                transformBlit(&actual.image(), &src.image(), matrix, rect.x, rect.y, rect.width, rect.height, opacity);
            // The reference is told which kernel set ran, since the SIMD and plain rules round
            // differently.
            referenceTransform(expected.image(), src.image(), matrix, rect, opacity, add, simd);
            ASSERT_EQ(actual.pixels(), expected.pixels()) << "round " << round << " simd " << simd;
            ASSERT_TRUE(actual.canariesIntact());
            // Counts a round once, in its SIMD pass, when that pass changed any pixel.
            drawnRounds += simd && actual.pixels() != before;
        }
    }
    // Guards against a run where most rounds draw nothing and so match trivially.
    EXPECT_GT(drawnRounds, 100);
}
