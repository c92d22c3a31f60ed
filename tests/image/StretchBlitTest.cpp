/*
 * Tests the three stretching blits, stretchBlitAlpha, stretchBlitAddAlpha and stretchBlit, and the
 * clipping helper clipStretchRects. The main test draws random stretches onto guarded destinations
 * that have origins and clip rects, once per kernel setting. It compares the bytes with
 * referenceStretch, which recomputes the cut amounts from closed forms and then, for each drawn
 * pixel, applies referenceAlpha or referenceAdd or averages a source block. The other tests check
 * worked examples: equal sizes against the plain blits, lookup and averaging, cut amounts,
 * additive and SIMD rounding, pairs that draw nothing, averaging near the array edge, and extreme
 * scales that must stay inside the clip.
 */
#include "image/StretchBlit.h"
#include "image/Blit.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"
#include "tests/support/image/PixelOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ruvo::image;
using namespace ruvo::test;
using ruvo::imagecompo::Rect;

namespace {

// The three stretches runStretch dispatches to; Opaque is stretchBlit, which takes no opacity.
enum class Operation { Alpha, Add, Opaque };

// A destination rectangle (dx, dy, dw, dh) and a source rectangle (sx, sy, sw, sh), in the
// argument order of the stretch functions.
struct Geometry {
    int32_t dx, dy, dw, dh, sx, sy, sw, sh;
};

// Rounds a / b up for positive b and gives 0 for a <= 0, so a cut is never negative: ceilDiv(6, 7)
// = 1, ceilDiv(-3, 7) = 0.
int64_t ceilDiv(int64_t a, int64_t b)
{
    return a <= 0 ? 0 : (a + b - 1) / b;
}

// The per-pixel formulas of the stretches (o < 0: opaque).
Pixel referenceAlpha(const Pixel& t, const Pixel& s, bool dstArgb, PixelFormat src, int o, bool simd)
{
    bool srcArgb = src == PixelFormat::BARGB;
    Pixel r = t;
    // RGB destination: an RGB source is copied at full opacity and otherwise mixed with weight o.
    if (!dstArgb) {
        if (!srcArgb) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = o < 0 ? s.c[c] : t.c[c] + floorDiv256((s.c[c] - t.c[c]) * o);
            return r;
        }
        // ARGB source onto RGB: alpha 0 keeps the destination, and the reference copies an opaque
        // pixel at full opacity only when simd is false; otherwise the weight is alpha, or alpha *
        // o >> 8 below full opacity.
        if (s.a == 0)
            return t;
        if (o < 0 && s.a == 255 && !simd)
            return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
        int w = o < 0 ? s.a : s.a * o >> 8;
        for (int c = 0; c < 3; ++c)
            r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * w);
        return r;
    }
    // ARGB destination: an RGB source at full opacity is copied with alpha 255; other cases go to
    // the oracles, oracleMmxOverArgb when simd is set for any source but BS.
    if (!srcArgb && o < 0)
        return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
    if (simd && src != PixelFormat::BS)
        return oracleMmxOverArgb(t, s, srcArgb, o);
    return oracleBlend(0, t, s, true, srcArgb, o);
}

// RGB onto RGB adds s * o >> 8, with o = 255 at full opacity, and caps at 255, so 255 onto 0 gives
// 254. Other pairs scale the destination by its alpha (255 for RGB) and the source by its weight,
// each divided by 255, and set alpha 255: t = 100 at alpha 128 plus s = 200 at weight 255 gives 50
// + 200 = 250.
Pixel referenceAdd(const Pixel& t, const Pixel& s, bool dstArgb, PixelFormat src, int o)
{
    bool srcArgb = src == PixelFormat::BARGB;
    Pixel r = t;
    if (!dstArgb && src == PixelFormat::BRGB) {
        for (int c = 0; c < 3; ++c)
            r.c[c] = std::min(255, t.c[c] + (s.c[c] * (o < 0 ? 255 : o) >> 8));
        return r;
    }
    int w = srcArgb ? (o < 0 ? s.a : s.a * o / 255) : (o < 0 ? 255 : o);
    int da = dstArgb ? t.a : 255;
    for (int c = 0; c < 3; ++c)
        r.c[c] = std::min(255, t.c[c] * da / 255 + s.c[c] * w / 255);
    r.a = 255;
    return r;
}

// The slow reference: the cut amounts from their closed forms, then for every drawn destination
// pixel the source pixel sx + floor(j * sw / dw), sy + floor(i * sh / dh), or the average of its
// block when the opaque stretch shrinks both ways.
void referenceStretch(Image& dst, const Image& src, Geometry g, Operation op, int opacity, bool simd)
{
    bool dstArgb = dst.format() == PixelFormat::BARGB;
    // Any opacity of 255 or above, 300 included, means opaque (o = -1).
    int o = opacity >= 255 ? -1 : opacity;
    // Origins are added first, so every coordinate below is an array coordinate.
    g.dx += dst.originX();
    g.dy += dst.originY();
    g.sx += src.originX();
    g.sy += src.originY();
    const Rect& clip = dst.clipRect();
    // Each cut is the larger of the destination columns whose source column falls outside the
    // array and those outside the clip, in 64 bits so sizes near 2^31 cannot overflow; sx = -2, sw
    // = 4, dw = 8 cuts ceil(2 * 8 / 4) = 4 columns on the left.
    int64_t left = std::max<int64_t>(ceilDiv(int64_t { -g.sx } * g.dw, g.sw), clip.x - g.dx);
    int64_t right
        = std::max<int64_t>(ceilDiv(int64_t { g.sx + g.sw - src.width() } * g.dw, g.sw), g.dx + g.dw - clip.right());
    int64_t top = std::max<int64_t>(ceilDiv(int64_t { -g.sy } * g.dh, g.sh), clip.y - g.dy);
    int64_t bottom
        = std::max<int64_t>(ceilDiv(int64_t { g.sy + g.sh - src.height() } * g.dh, g.sh), g.dy + g.dh - clip.bottom());
    // Averaging applies only to the opaque stretch shrinking in both directions with a source
    // rectangle at least 2 by 2; otherwise each destination pixel looks up one source pixel.
    bool average = op == Operation::Opaque && g.dw < g.sw && g.dh < g.sh && g.sw >= 2 && g.sh >= 2;
    for (int64_t i = top; i < g.dh - bottom; ++i) {
        for (int64_t j = left; j < g.dw - right; ++j) {
            int32_t x = static_cast<int32_t>(g.dx + j);
            int32_t y = static_cast<int32_t>(g.dy + i);
            // Lookup: 2 columns stretched to 5 give j * 2 / 5 = 0, 0, 0, 1, 1.
            int32_t sx = static_cast<int32_t>(g.sx + j * g.sw / g.dw);
            int32_t sy = static_cast<int32_t>(g.sy + i * g.sh / g.dh);
            Pixel t = readPixel(dst, x, y);
            Pixel s = readPixel(src, sx, sy);
            Pixel r;
            if (average) {
                // A block runs from this pixel's source column up to the next one's, capped at the
                // array edge: 5 to 2 gives columns 0 to 1 and 2 to 4, averaged with truncating
                // division, e.g. (30 + 40 + 51) / 3 = 40.
                int32_t x1 = std::min<int32_t>(static_cast<int32_t>(g.sx + (j + 1) * g.sw / g.dw), src.width());
                int32_t y1 = std::min<int32_t>(static_cast<int32_t>(g.sy + (i + 1) * g.sh / g.dh), src.height());
                int sum[3] = { 0, 0, 0 };
                for (int32_t yy = sy; yy < y1; ++yy)
                    for (int32_t xx = sx; xx < x1; ++xx)
                        for (int c = 0; c < 3; ++c)
                            sum[c] += readPixel(src, xx, yy).c[c];
                int n = (x1 - sx) * (y1 - sy);
                r = Pixel { { sum[0] / n, sum[1] / n, sum[2] / n }, 255 };
            } else if (op == Operation::Opaque) {
                r = s;
            } else if (op == Operation::Alpha) {
                r = referenceAlpha(t, s, dstArgb, src.format(), o, simd);
            } else {
                r = referenceAdd(t, s, dstArgb, src.format(), o);
            }
            writePixel(dst, x, y, r);
        }
    }
}

// Calls the stretch for op with the geometry's fields; opacity has no effect for
// Operation::Opaque.
void runStretch(Operation op, Image* dst, const Image* src, const Geometry& g, int opacity)
{
    switch (op) {
    case Operation::Alpha:
        stretchBlitAlpha(dst, src, g.dx, g.dy, g.dw, g.dh, g.sx, g.sy, g.sw, g.sh, opacity);
        break;
    case Operation::Add:
        stretchBlitAddAlpha(dst, src, g.dx, g.dy, g.dw, g.dh, g.sx, g.sy, g.sw, g.sh, opacity);
        break;
    case Operation::Opaque:
        stretchBlit(dst, src, g.dx, g.dy, g.dw, g.dh, g.sx, g.sy, g.sw, g.sh);
        break;
    }
}

// A value from low to high inclusive, taken from next() modulo the size of the range.
int32_t randomIn(TestRandom& random, int32_t low, int32_t high)
{
    return low + static_cast<int32_t>(random.next() % static_cast<uint32_t>(high - low + 1));
}

// Byte 0 of each pixel in row y, the byte rowImage writes.
std::vector<int> blueRow(const Image& image, int32_t y)
{
    std::vector<int> out;
    for (int32_t x = 0; x < image.width(); ++x)
        out.push_back(image.pixelAddress(x, y)[0]);
    return out;
}

// A one-row RGB image whose blue channel holds the values.
std::unique_ptr<ImageBRGB> rowImage(const std::vector<uint8_t>& values, int32_t height = 1)
{
    auto image = createImageBRGB(static_cast<int32_t>(values.size()), height);
    // Every row gets the same values in byte 0; the other bytes stay as created.
    for (int32_t y = 0; y < height; ++y)
        for (size_t x = 0; x < values.size(); ++x)
            image->pixelAddress(static_cast<int32_t>(x), y)[0] = values[x];
    return image;
}

}

TEST(StretchBlit, RandomStretchesMatchTheReference)
{
    TestRandom random(11);
    const PixelFormat sources[] = { PixelFormat::BRGB, PixelFormat::BARGB, PixelFormat::BS };
    const int opacities[] = { 255, 300, 128, 3, 254 };
    int drawnRounds = 0;
    for (int round = 0; round < 900; ++round) {
        Operation op = static_cast<Operation>(round % 3);
        // The opaque stretch only runs BRGB onto BRGB; the other two cycle through BRGB, BARGB and
        // BS sources every three rounds and use an ARGB destination when round / 9 is even.
        PixelFormat srcFormat = op == Operation::Opaque ? PixelFormat::BRGB : sources[round / 3 % 3];
        PixelFormat dstFormat = op == Operation::Opaque || round / 9 % 2 ? PixelFormat::BRGB : PixelFormat::BARGB;
        int32_t srcWidth = randomIn(random, 1, 12);
        int32_t srcHeight = randomIn(random, 1, 10);
        GuardedImage src(srcFormat, srcWidth, srcHeight, random.next() % 2 == 0);
        src.randomize(random.next());
        // Source origins of -2 to 2 and source rectangles starting up to 3 pixels before the array
        // exercise the cut formulas.
        src.image().setOrigin(randomIn(random, -2, 2), randomIn(random, -2, 2));
        int32_t width = randomIn(random, 1, 24);
        int32_t height = randomIn(random, 1, 16);
        // Half the rounds clip nothing on each side; the others move the clip's left or top edge
        // inward while it still reaches the right and bottom edges.
        int32_t cx = random.next() % 2 ? 0 : randomIn(random, 0, width - 1);
        int32_t cy = random.next() % 2 ? 0 : randomIn(random, 0, height - 1);
        Rect clip { cx, cy, width - cx, height - cy };
        Geometry g { randomIn(random, -8, width - 1), randomIn(random, -8, height - 1), randomIn(random, 1, 30),
            randomIn(random, 1, 20), randomIn(random, -3, srcWidth - 1), randomIn(random, -3, srcHeight - 1),
            randomIn(random, 1, srcWidth + 4), randomIn(random, 1, srcHeight + 4) };
        // Equal sizes are widened by one column, so every round is a real stretch; equal sizes are
        // compared with the plain blits in the next test.
        if (g.dw == g.sw && g.dh == g.sh)
            ++g.dw;
        int opacity = opacities[random.next() % 5];
        uint32_t seed = random.next();
        int32_t ox = randomIn(random, -1, 1);
        int32_t oy = randomIn(random, -1, 1);
        bool bottomUp = random.next() % 2 == 0;
        // Each round runs with both kernel settings, and actual and expected start from the same
        // seed, origin and clip.
        for (bool simd : { false, true }) {
            GuardedImage actual(dstFormat, width, height, bottomUp);
            GuardedImage expected(dstFormat, width, height, bottomUp);
            for (GuardedImage* d : { &actual, &expected }) {
                d->randomize(seed);
                d->image().setOrigin(ox, oy);
                d->image().setClipRect(clip);
            }
            auto before = actual.pixels();
            KernelSwitch kernels(simd);
            runStretch(op, &actual.image(), &src.image(), g, opacity);
            referenceStretch(expected.image(), src.image(), g, op, opacity, simd);
            ASSERT_EQ(actual.pixels(), expected.pixels())
                << "round " << round << " op " << int(op) << " dst " << int(dstFormat) << " src " << int(srcFormat)
                << " simd " << simd << " opacity " << opacity << " rect " << g.dx << "," << g.dy << "," << g.dw << ","
                << g.dh << " from " << g.sx << "," << g.sy << "," << g.sw << "," << g.sh;
            ASSERT_TRUE(actual.canariesIntact());
            // drawnRounds counts SIMD rounds that changed a byte, so the final check shows the
            // comparisons were not mostly empty draws.
            drawnRounds += simd && actual.pixels() != before;
        }
    }
    EXPECT_GT(drawnRounds, 150);
}

TEST(StretchBlit, EqualSizesAreTheBlits)
{
    TestRandom random(4);
    for (int opacity : { 255, 128, 0 }) {
        for (bool add : { false, true }) {
            GuardedImage src(PixelFormat::BARGB, 6, 5);
            src.randomize(random.next());
            GuardedImage a(PixelFormat::BRGB, 8, 8);
            GuardedImage b(PixelFormat::BRGB, 8, 8);
            uint32_t seed = random.next();
            a.randomize(seed);
            b.randomize(seed);
            // For each opacity and both operations the 6 by 5 source is drawn unscaled at (-1, 2),
            // so the stretch must give the plain blit's bytes.
            if (add) {
                stretchBlitAddAlpha(&a.image(), &src.image(), -1, 2, 6, 5, 0, 0, 6, 5, opacity);
                blitAddAlpha(&b.image(), &src.image(), -1, 2, 0, 0, 6, 5, opacity);
            } else {
                stretchBlitAlpha(&a.image(), &src.image(), -1, 2, 6, 5, 0, 0, 6, 5, opacity);
                blitAlpha(&b.image(), &src.image(), -1, 2, 0, 0, 6, 5, opacity);
            }
            EXPECT_EQ(a.pixels(), b.pixels());
        }
    }
    // The opaque stretch hands equal sizes to blit, which also takes indexed sources.
    auto dst = createImageBRGB(2, 1);
    auto indexedSrc = createImageBI(2, 1);
    // An RGB source at equal 2 by 1 sizes is copied unchanged.
    stretchBlit(dst.get(), rowImage({ 5, 6 }).get(), 0, 0, 2, 1, 0, 0, 2, 1);
    EXPECT_EQ(blueRow(*dst, 0), (std::vector<int> { 5, 6 }));
}

TEST(StretchBlit, LookupAndAveragingExamples)
{
    auto dst = createImageBRGB(5, 1);
    // 2 -> 5 takes source columns 0, 0, 0, 1, 1.
    stretchBlitAlpha(dst.get(), rowImage({ 10, 20 }).get(), 0, 0, 5, 1, 0, 0, 2, 1, 255);
    EXPECT_EQ(blueRow(*dst, 0), (std::vector<int> { 10, 10, 10, 20, 20 }));

    // Both rows hold the same values, so the 5 by 2 to 2 by 1 stretches below shrink vertically as
    // well.
    auto five = rowImage({ 10, 20, 30, 40, 51 }, 2);
    auto two = createImageBRGB(2, 1);
    // 5 -> 2 by lookup takes columns 0 and 2.
    stretchBlitAlpha(two.get(), five.get(), 0, 0, 2, 1, 0, 0, 5, 2, 255);
    EXPECT_EQ(blueRow(*two, 0), (std::vector<int> { 10, 30 }));
    // The opaque stretch shrinking both ways averages columns 0 and 1, then 2, 3 and 4.
    stretchBlit(two.get(), five.get(), 0, 0, 2, 1, 0, 0, 5, 2);
    EXPECT_EQ(blueRow(*two, 0), (std::vector<int> { 15, 40 }));
    // Shrinking only horizontally is a lookup.
    stretchBlit(two.get(), five.get(), 0, 0, 2, 1, 0, 0, 5, 1);
    EXPECT_EQ(blueRow(*two, 0), (std::vector<int> { 10, 30 }));
}

TEST(StretchBlit, CutAmounts)
{
    auto dst = createImageBRGB(20, 4);
    auto src = createImageBRGB(8, 4);
    dst->setClipRect(Rect { 3, 0, 17, 4 });
    int32_t dx = 0, dy = 0, sx = 0, sy = 0, left, top, right, bottom;
    // A destination starting 3 pixels left of the clip is cut by 3.
    ASSERT_TRUE(clipStretchRects(*dst, *src, dx, dy, 16, 4, sx, sy, 8, 4, left, top, right, bottom));
    EXPECT_EQ((std::vector<int> { left, top, right, bottom }), (std::vector<int> { 3, 0, 0, 0 }));
    // A source starting at -2 with width 4 stretched to 8 cuts 4 destination columns.
    dst->setClipRect(Rect { 0, 0, 20, 4 });
    dx = 0, sx = -2;
    ASSERT_TRUE(clipStretchRects(*dst, *src, dx, dy, 8, 4, sx, sy, 4, 4, left, top, right, bottom));
    EXPECT_EQ(left, 4);
    // Origins are added in place; a source past the right edge cuts on the right.
    dst->setOrigin(1, 0);
    src->setOrigin(2, 0);
    dx = 0, sx = 4, sy = 0;
    // With origins the destination starts at 1 and the source at 6; source columns 6 to 11 pass
    // the array width 8 by 4, so ceil(4 * 12 / 6) = 8 destination columns are cut on the right.
    ASSERT_TRUE(clipStretchRects(*dst, *src, dx, dy, 12, 4, sx, sy, 6, 4, left, top, right, bottom));
    EXPECT_EQ((std::vector<int> { dx, sx, left, right }), (std::vector<int> { 1, 6, 0, 8 }));
    // Empty sizes and sources entirely outside leave nothing.
    for (Geometry g : { Geometry { 0, 0, 0, 4, 0, 0, 4, 4 }, Geometry { 0, 0, 4, 4, 0, 0, 4, -1 },
             Geometry { 0, 0, 4, 4, -6, 0, 4, 4 }, Geometry { 0, 0, 4, 4, 6, 0, 4, 4 },
             Geometry { 2147483600, 0, 100, 4, 0, 0, 4, 4 }, Geometry { 0, 0, 4, 4, -2147483647, 0, 2147483647, 4 } }) {
        // The cases are a zero width, a negative source height, and source columns wholly left or
        // right of the array, with source origin 2 still set. Then comes a destination whose end
        // passes the 32-bit range, and a source whose left cut is ceil(2147483645 * 4 /
        // 2147483647) = 4, all of dw.
        EXPECT_FALSE(
            clipStretchRects(*dst, *src, g.dx, g.dy, g.dw, g.dh, g.sx, g.sy, g.sw, g.sh, left, top, right, bottom));
    }
}

TEST(StretchBlit, AdditiveAndSimdExamples)
{
    // Additive RGB onto RGB at opacity 255 adds (s * 255) >> 8: 255 onto 0 gives 254.
    auto dst = createImageBRGB(2, 1);
    stretchBlitAddAlpha(dst.get(), rowImage({ 255 }).get(), 0, 0, 2, 1, 0, 0, 1, 1, 255);
    EXPECT_EQ(blueRow(*dst, 0), (std::vector<int> { 254, 254 }));
    // The opaque SIMD stretch of ARGB onto RGB has no copy shortcut: alpha 255, 255 over 0 gives 254.
    auto argb = createImageBARGB(1, 1, false);
    std::memset(argb->pixelAddress(0, 0), 255, 4);
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        auto rgb = createImageBRGB(2, 1);
        stretchBlitAlpha(rgb.get(), argb.get(), 0, 0, 2, 1, 0, 0, 1, 1, 255);
        // Both columns show the single source pixel: 255 from the copy without SIMD, 255 * 255 >>
        // 8 = 254 with it.
        EXPECT_EQ(blueRow(*rgb, 0), (std::vector<int>(2, simd ? 254 : 255)));
    }
}

TEST(StretchBlit, UnsupportedPairsAndNullsDrawNothing)
{
    auto rgb = createImageBRGB(4, 4);
    auto grey = createImageBS(2, 2);
    auto indexed = createImageBI(2, 2);
    std::memset(grey->pixelAddress(0, 0), 200, 8);
    // Indexed onto RGB, RGB onto grey, grey onto RGB with the opaque stretch, opacity 0, and a
    // null destination or source: none of these may write.
    stretchBlitAlpha(rgb.get(), indexed.get(), 0, 0, 4, 4, 0, 0, 2, 2, 255);
    stretchBlitAlpha(grey.get(), rgb.get(), 0, 0, 2, 2, 0, 0, 4, 4, 255);
    stretchBlit(rgb.get(), grey.get(), 0, 0, 4, 4, 0, 0, 2, 2);
    stretchBlitAlpha(rgb.get(), grey.get(), 0, 0, 4, 4, 0, 0, 2, 2, 0);
    stretchBlitAlpha(nullptr, grey.get(), 0, 0, 4, 4, 0, 0, 2, 2, 255);
    stretchBlitAddAlpha(rgb.get(), nullptr, 0, 0, 4, 4, 0, 0, 2, 2, 255);
    // Row 3 of rgb, which each call with rgb as destination would cover, is expected to hold 0
    // afterwards, and grey's first byte its 200.
    EXPECT_EQ(blueRow(*rgb, 3), (std::vector<int>(4, 0)));
    EXPECT_EQ(grey->pixelAddress(0, 0)[0], 200);
}

TEST(StretchBlit, AveragingStaysInsideTheSourceArray)
{
    // A source rectangle reaching past the array: the right cut rounds up, so the last drawn block
    // ends inside the array. The source is exactly as large as its pixels, so a read beyond it
    // would be caught by the address sanitizer.
    auto src = createImageBRGB(5, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x)
            std::memset(src->pixelAddress(x, y), 10 * (x + 1), 3);
    auto dst = createImageBRGB(4, 4);
    // A 7 by 7 source rectangle over the 5 by 5 array stretched to 3 by 3 shrinks both ways, so
    // blocks are averaged: (10 + 20) / 2 = 15 and (30 + 40) / 2 = 35; destination column 2 is cut
    // and column 3 lies outside the rectangle, so both stay 0.
    stretchBlit(dst.get(), src.get(), 0, 0, 3, 3, 0, 0, 7, 7);
    // Right cut ceil(2 * 3 / 7) = 1; blocks: columns 0-1 and 2-3.
    EXPECT_EQ(blueRow(*dst, 0), (std::vector<int> { 15, 35, 0, 0 }));
}

TEST(StretchBlit, ExtremeScalesStayInsideTheClip)
{
    GuardedImage src(PixelFormat::BARGB, 6, 4);
    src.randomize(8);
    // Scales near the int32 limits both ways, destinations starting far outside and sources of
    // 2^31 - 1 pixels; each may draw only inside the 4 by 4 clip at (2, 2).
    const Geometry cases[] = { { -1000000000, -1000000000, 2000000000, 2000000000, 0, 0, 6, 4 },
        { 0, 0, 1, 1, -1000000000, -1000000000, 2000000000, 2000000000 }, { 3, 2, 2147483647, 3, 0, 0, 1, 1 },
        { -2147483647, -5, 2147483647, 20, 0, 0, 6, 4 }, { 0, 0, 8, 8, 5, 3, 2147483647, 2147483647 } };
    for (const Geometry& g : cases) {
        for (Operation op : { Operation::Alpha, Operation::Add }) {
            GuardedImage dst(PixelFormat::BRGB, 8, 8);
            dst.image().setClipRect(Rect { 2, 2, 4, 4 });
            dst.randomize(3);
            auto before = dst.pixels();
            runStretch(op, &dst.image(), &src.image(), g, 255);
            auto after = dst.pixels();
            // Only pixels outside the clip are compared with their old bytes; inside it anything
            // may be drawn.
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 8; ++x) {
                    if (x >= 2 && x < 6 && y >= 2 && y < 6)
                        continue;
                    ASSERT_EQ(std::memcmp(&after[(y * 8 + x) * 3], &before[(y * 8 + x) * 3], 3), 0);
                }
            }
            ASSERT_TRUE(dst.canariesIntact());
        }
    }
}
