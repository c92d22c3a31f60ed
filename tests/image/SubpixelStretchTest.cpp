/*
 * Tests the subpixel bilinear stretch blit, its coordinate table and its rectangle clipping, both
 * with hand-worked examples and against a slow per-pixel reference. The reference maps each
 * destination pixel centre to a 16.16 source position with samplePosition, filters it with
 * horizontal and lerp16, and composites it with the oracle blend functions. expectMatchesReference
 * runs the real stretch and the reference on two identically randomized guarded copies, then
 * compares their bytes and canaries. KernelSwitch selects the plain or the SIMD kernels for its
 * scope, so most cases run once per rule set.
 */
#include "image/SubpixelStretch.h"
#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "image/SubpixelCoordTable.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"
#include "tests/support/image/PixelOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// The destination rectangle followed by the source rectangle, in the order stretchBlitSubpixel
// takes them.
struct Rects {
    double dx, dy, dw, dh, sx, sy, sw, sh;
};

// f is the 16-bit weight of b, and floor rounds toward minus infinity in both directions: a=0,
// b=255, f=0x4000 gives floor(63.75)=63, while a=255, b=0 gives 255+floor(-63.75)=191.
int lerp16(int a, int b, int f)
{
    return a + static_cast<int>(std::floor((b - a) * static_cast<double>(f) / 65536.0));
}

// Source position of destination index i: (left sample, weight of the right one).
std::pair<int, int> samplePosition(int i, double dp, double ds, double sp, double ss, int extent)
{
    // Maps the destination centre i+0.5 into the source, then subtracts 0.5 so that whole numbers
    // land on sample centres, and scales to 16.16. With i=1, dp=0, ds=4, sp=0 and ss=2 this gives
    // 1.5*0.5-0.5=0.25, which is 0x4000.
    double t = std::floor(((i + 0.5 - dp) * (ss / ds) + sp - 0.5) * 65536.0);
    // The clamp happens in double before the integer cast, so a position like 1e300 cannot
    // overflow. Positions before the first centre take sample 0 alone, and those past the last
    // centre take sample extent-1 with weight 0.
    t = std::clamp(t, 0.0, (extent - 1) * 65536.0);
    // 64 bits, because 16.16 positions beyond 32768 pixels do not fit in 32.
    auto e = static_cast<int64_t>(t);
    return { static_cast<int>(e >> 16), static_cast<int>(e & 0xFFFF) };
}

// A zero weight reads only the left pixel, so x+1 is never read when the clamp has put x on the
// last column.
Pixel horizontal(const Image& src, int x, int fx, int y)
{
    Pixel l = readPixel(src, x, y);
    if (fx == 0)
        return l;
    Pixel r = readPixel(src, x + 1, y);
    Pixel out;
    for (int c = 0; c < 3; ++c)
        out.c[c] = lerp16(l.c[c], r.c[c], fx);
    out.a = lerp16(l.a, r.a, fx);
    return out;
}

// The slow reference: every destination pixel of the clip whose centre lies in the destination
// rectangle and over the source image samples the source bilinearly at its centre and is composited
// by the plain or the SIMD rules. r is in image coordinates.
void referenceStretch(Image& dst, const Image& src, Rects r, int opacity, bool simd)
{
    // Nothing is drawn at opacity 0 or below, or when any size is below one pixel; this matches
    // the empty coordinate tables.
    if (opacity <= 0 || r.dw <= 0 || r.dh <= 0 || r.sw <= 0 || r.sh <= 0 || r.dw < 1 || r.dh < 1 || r.sw < 1
        || r.sh < 1)
        return;
    bool dstArgb = dst.format() == PixelFormat::BARGB;
    bool srcArgb = src.format() == PixelFormat::BARGB;
    bool grey = src.format() == PixelFormat::BS;
    // -1 marks full opacity; values above 255, such as 300, count as opaque.
    int o = opacity >= 255 ? -1 : opacity;
    // Both origins shift their rectangles before clipping, the same way clipSubpixelRects adds
    // them in place.
    r.dx += dst.originX();
    r.dy += dst.originY();
    r.sx += src.originX();
    r.sy += src.originY();
    // The horizontal span whose source lies inside the image, intersected with the destination
    // rectangle. For dw=sw=20 and a 10-wide source, right = min(20, 10*20/20) = 10.
    double left = std::max(r.dx, r.dx + (0 - r.sx) * r.dw / r.sw);
    double right = std::min(r.dx + r.dw, r.dx + (src.width() - r.sx) * r.dw / r.sw);
    double top = std::max(r.dy, r.dy + (0 - r.sy) * r.dh / r.sh);
    double bottom = std::min(r.dy + r.dh, r.dy + (src.height() - r.sy) * r.dh / r.sh);
    const auto& clip = dst.clipRect();
    for (int y = clip.y; y < clip.y + clip.height; ++y) {
        // The test is half-open, so a centre exactly on the far edge is outside: in
        // HalfPixelOffsetExample, 2.5 is not below 2.5.
        if (!(y + 0.5 >= top && y + 0.5 < bottom))
            continue;
        // Computed once per row, because the source row depends only on y.
        auto [sy, fy] = samplePosition(y, r.dy, r.dh, r.sy, r.sh, src.height());
        for (int x = clip.x; x < clip.x + clip.width; ++x) {
            if (!(x + 0.5 >= left && x + 0.5 < right))
                continue;
            auto [sx, fx] = samplePosition(x, r.dx, r.dw, r.sx, r.sw, src.width());
            Pixel s = horizontal(src, sx, fx, sy);
            // The second row is read only when its weight is nonzero, so row sy+1 is never read
            // past the bottom.
            if (fy != 0) {
                Pixel lower = horizontal(src, sx, fx, sy + 1);
                for (int c = 0; c < 3; ++c)
                    s.c[c] = lerp16(s.c[c], lower.c[c], fy);
                s.a = lerp16(s.a, lower.a, fy);
            }
            Pixel t = readPixel(dst, x, y);
            Pixel out;
            // Grey sources keep the plain rules even when the SIMD kernels are on.
            bool simdRules = simd && !grey;
            if (simdRules && dstArgb) {
                out = oracleMmxOverArgb(t, s, srcArgb, o);
            } else if (simdRules && srcArgb) {
                // The ARGB source onto RGB under the SIMD rules: alpha is scaled by opacity with
                // >>8 and each colour moves by floorDiv256(diff*a). For alpha 255, colour 255 over
                // 0 this gives floor(65025/256)=254, which SimdRulesDifferFromThePlainOnes
                // expects.
                int a = o < 0 ? s.a : s.a * o >> 8;
                out = t;
                for (int c = 0; c < 3; ++c)
                    out.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * a);
            } else {
                out = oracleBlend(0, t, s, dstArgb, srcArgb, o);
            }
            writePixel(dst, x, y, out);
        }
    }
}

// Runs the stretch and the reference on two copies of the same destination and compares them;
// drawn is set when the stretch changed any pixel.
void expectMatchesReference(PixelFormat dstFormat, GuardedImage& src, int32_t width, int32_t height, uint32_t seed,
    Rects r, int opacity, bool simd, const ruvo::imagecompo::Rect& clip, int32_t originX, int32_t originY,
    bool bottomUp, bool* drawn = nullptr)
{
    // Both copies get the same seed, origin and clip, so only the drawing code differs between
    // them.
    GuardedImage actual(dstFormat, width, height, bottomUp);
    GuardedImage expected(dstFormat, width, height, bottomUp);
    for (GuardedImage* g : { &actual, &expected }) {
        g->randomize(seed);
        g->image().setOrigin(originX, originY);
        g->image().setClipRect(clip);
    }
    // Switches the kernels used by stretchBlitSubpixel for this call; the reference takes simd as
    // a parameter instead.
    KernelSwitch kernels(simd);
    // A snapshot taken so that the caller can tell whether the stretch changed anything.
    auto before = actual.pixels();
    stretchBlitSubpixel(&actual.image(), &src.image(), r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh, opacity);
    referenceStretch(expected.image(), src.image(), r, opacity, simd);
    ASSERT_EQ(actual.pixels(), expected.pixels())
        << "dst " << int(dstFormat) << " src " << int(src.image().format()) << " simd " << simd << " opacity "
        << opacity << " rect " << r.dx << "," << r.dy << "," << r.dw << "," << r.dh << " from " << r.sx << "," << r.sy
        << "," << r.sw << "," << r.sh;
    // Canaries detect writes outside the pixel buffer, which a byte comparison of the images would
    // miss.
    ASSERT_TRUE(actual.canariesIntact());
    // drawn is only ever set, never cleared, so it accumulates over the caller's plain and SIMD
    // runs.
    if (drawn && actual.pixels() != before)
        *drawn = true;
}

double randomStep(TestRandom& random, double low, double high)
{
    // Multiples of 1/8: exact in binary, and they land on pixel centres and edges often.
    int steps = static_cast<int>((high - low) * 8);
    // steps+1 choices, so high itself can be drawn.
    return low + static_cast<int>(random.next() % static_cast<uint32_t>(steps + 1)) / 8.0;
}

// values holds one value per pixel in row-major order and is copied into all three channels; it
// needs at least width*height entries.
std::unique_ptr<ImageBRGB> greyRamp(int32_t width, int32_t height, const std::vector<uint8_t>& values)
{
    auto image = createImageBRGB(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                image->pixelAddress(x, y)[c] = values[static_cast<size_t>(y * width + x)];
    return image;
}

// Only byte 0 is read, which is enough for greyRamp images because their three channels are equal.
std::vector<int> stretchBlueRow(const Image& image, int32_t y)
{
    std::vector<int> out;
    for (int32_t x = 0; x < image.width(); ++x)
        out.push_back(image.pixelAddress(x, y)[0]);
    return out;
}

}

// Entry i is (i+0.5)*0.5-0.5 in 16.16: 0.25 is 0x4000 and 0.75 is 0xC000, while 1.25 clamps to
// 1.0, which is index 1 with weight 0.
TEST(SubpixelCoordTable, EntriesClampToTheSourcePixels)
{
    // Destination (0, 0, 4, 1) from source (0, 0, 2, 1): -0.25 clamps to 0, 1.25 to the last pixel.
    SubpixelCoordTable table(0, 4, 0, 2, 0, 4, 0, 2);
    ASSERT_EQ(table.size(), 4);
    EXPECT_EQ(table.entry(0), 0);
    EXPECT_EQ(table.entry(1), 0x4000);
    EXPECT_EQ(table.entry(2), 0xC000);
    EXPECT_EQ(table.entry(3), 0x10000);
    EXPECT_EQ(table.index(3), 1);
    EXPECT_EQ(table.weight(3), 0u);

    // Destination or source sizes below 1, and the equal pairs (3, 3) and (2, 2), each give an
    // empty table.
    EXPECT_TRUE(SubpixelCoordTable(0, 0.9, 0, 2, 0, 1, 0, 2).empty());
    EXPECT_TRUE(SubpixelCoordTable(0, 4, 0, 0.5, 0, 4, 0, 2).empty());
    EXPECT_TRUE(SubpixelCoordTable(0, 4, 0, 2, 3, 3, 0, 2).empty());
    EXPECT_TRUE(SubpixelCoordTable(0, 4, 0, 2, 0, 4, 2, 2).empty());
}

TEST(SubpixelCoordTable, FarPositionsOfWideSourcesStayExact)
{
    // Positions beyond 32768 pixels do not fit 16.16 in 32 bits; the entries keep them.
    SubpixelCoordTable table(0, 2, 39999.5, 2, 0, 2, 0, 50000);
    // (0.5*1 + 39999.5 - 0.5) = 39999.5 gives index 39999 with half weight.
    EXPECT_EQ(table.index(0), 39999);
    EXPECT_EQ(table.weight(0), 0x8000u);
    SubpixelCoordTable far(0, 1, 1e300, 1, 0, 1, 0, 50000);
    EXPECT_EQ(far.index(0), 49999);
    EXPECT_EQ(far.weight(0), 0u);
}

// Pixel centres 0.5, 1.5 and 2.5 map to source positions -0.5 (clamped to 0), 0.5 and outside. The
// midpoint is 127 both ways because lerp16 floors 127.5 and -127.5.
TEST(SubpixelStretch, HalfPixelOffsetExample)
{
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        for (auto values : { std::vector<uint8_t> { 0, 255, 0, 255 }, std::vector<uint8_t> { 255, 0, 255, 0 } }) {
            auto src = greyRamp(2, 2, values);
            auto dst = createImageBRGB(4, 4);
            // The filler 9 marks pixels the stretch leaves alone.
            std::memset(dst->pixelAddress(0, 0), 9, 4 * 4 * 3);
            stretchBlitSubpixel(dst.get(), src.get(), 0.5, 0.5, 2, 2, 0, 0, 2, 2, 255);
            // Pixel 0 takes source pixel 0 alone, pixel 1 the midpoint (127 both ways), 2.5 is out.
            std::vector<int> row = stretchBlueRow(*dst, 0);
            EXPECT_EQ(row, (std::vector<int> { values[0], 127, 9, 9 }));
            // Row 1 samples halfway between the two source rows, which hold the same values, so it
            // equals row 0.
            EXPECT_EQ(stretchBlueRow(*dst, 1), row);
            EXPECT_EQ(stretchBlueRow(*dst, 2), (std::vector<int> { 9, 9, 9, 9 }));
        }
    }
}

TEST(SubpixelStretch, QuarterStepsExample)
{
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        auto dst = createImageBRGB(4, 1);
        stretchBlitSubpixel(dst.get(), greyRamp(2, 1, { 0, 255 }).get(), 0, 0, 4, 1, 0, 0, 2, 1, 255);
        EXPECT_EQ(stretchBlueRow(*dst, 0), (std::vector<int> { 0, 63, 191, 255 }));
        // The same destination is reused; the opaque blit overwrites every pixel it draws.
        stretchBlitSubpixel(dst.get(), greyRamp(2, 1, { 255, 0 }).get(), 0, 0, 4, 1, 0, 0, 2, 1, 255);
        EXPECT_EQ(stretchBlueRow(*dst, 0), (std::vector<int> { 255, 191, 63, 0 }));
    }
}

TEST(SubpixelStretch, ClipExamples)
{
    auto dst = createImageBRGB(30, 4);
    auto src = createImageBRGB(10, 4);
    int32_t x0, y0, x1, y1;
    double dx = 0, dy = 0, sx = 0, sy = 0;
    // A destination 0.9 wide that covers the centre of pixel 0 still draws nothing (tables empty).
    ASSERT_TRUE(clipSubpixelRects(*dst, *src, dx, dy, 0.9, 1, sx, sy, 1, 1, x0, y0, x1, y1));
    // The rectangle 0..0.9 contains pixel 0's centre, so the clipped span is one pixel wide, yet
    // the table built from it is empty.
    EXPECT_EQ(x1 - x0, 1);
    EXPECT_TRUE(SubpixelCoordTable(dx, 0.9, sx, 1, x0, x1, 0, 10).empty());
    // A source rectangle reaching 10 pixels past the image ends the area where the image ends.
    dx = 0, dy = 0, sx = 0, sy = 0;
    ASSERT_TRUE(clipSubpixelRects(*dst, *src, dx, dy, 20, 4, sx, sy, 20, 4, x0, y0, x1, y1));
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 10);
    // Origins are added in place.
    dst->setOrigin(2, 1);
    src->setOrigin(-1, 0);
    dx = 0, dy = 0, sx = 1, sy = 0;
    // dst origin (2, 1) is added to dx and dy, and src origin -1 turns sx 1 into 0; the
    // destination area becomes x 2..6, y 1..3.
    ASSERT_TRUE(clipSubpixelRects(*dst, *src, dx, dy, 4, 2, sx, sy, 4, 2, x0, y0, x1, y1));
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 1);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ((std::vector<int> { x0, y0, x1, y1 }), (std::vector<int> { 2, 1, 6, 3 }));
    // Zero, negative and non-finite sizes or positions leave nothing.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Seven cases covering zero, negative, NaN and infinite inputs; each must make the clip fail.
    for (Rects r : { Rects { 0, 0, 0, 1, 0, 0, 1, 1 }, Rects { 0, 0, 1, -1, 0, 0, 1, 1 },
             Rects { 0, 0, 1, 1, 0, 0, 1, 0 }, Rects { nan, 0, 1, 1, 0, 0, 1, 1 }, Rects { 0, 0, inf, 1, 0, 0, 1, 1 },
             Rects { 0, 0, 1, 1, 0, -inf, 1, 1 }, Rects { 0, 0, 1, 1, 0, 0, nan, 1 } }) {
        EXPECT_FALSE(clipSubpixelRects(*dst, *src, r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh, x0, y0, x1, y1));
    }
}

TEST(SubpixelStretch, RandomRectanglesMatchTheReference)
{
    TestRandom random(77);
    const PixelFormat sources[] = { PixelFormat::BRGB, PixelFormat::BARGB, PixelFormat::BS };
    const int opacities[] = { 255, 300, 128, 3, 254, 200 };
    int drawnRounds = 0;
    for (int round = 0; round < 1000; ++round) {
        // The source format cycles every round and the destination format flips every three
        // rounds, so all six pairs occur.
        PixelFormat srcFormat = sources[round % 3];
        PixelFormat dstFormat = round / 3 % 2 ? PixelFormat::BARGB : PixelFormat::BRGB;
        int32_t sw = 1 + static_cast<int32_t>(random.next() % 9);
        int32_t shgt = 1 + static_cast<int32_t>(random.next() % 9);
        GuardedImage src(srcFormat, sw, shgt, random.next() % 2 == 0);
        src.randomize(random.next());
        // Source origins range over -2..2 and destination origins over -1..1, so origin handling
        // is exercised on both sides.
        src.image().setOrigin(static_cast<int32_t>(random.next() % 5) - 2, static_cast<int32_t>(random.next() % 5) - 2);
        int32_t width = 1 + static_cast<int32_t>(random.next() % 24);
        int32_t height = 1 + static_cast<int32_t>(random.next() % 16);
        // Half of the rounds clip to the whole image, the others to a random part of it.
        int32_t cx = random.next() % 2 ? 0 : static_cast<int32_t>(random.next() % static_cast<uint32_t>(width));
        int32_t cy = random.next() % 2 ? 0 : static_cast<int32_t>(random.next() % static_cast<uint32_t>(height));
        ruvo::imagecompo::Rect clip { cx, cy, width - cx, height - cy };
        // Positions and sizes are random multiples of 1/8; source rectangles can start before the
        // image and reach 3 pixels past it.
        Rects r { randomStep(random, -4, width - 2), randomStep(random, -4, height - 2), randomStep(random, 0.5, 30),
            randomStep(random, 0.5, 20), randomStep(random, -2, sw - 1), randomStep(random, -2, shgt - 1),
            randomStep(random, 0.5, sw + 3), randomStep(random, 0.5, shgt + 3) };
        int opacity = opacities[random.next() % 6];
        uint32_t seed = random.next();
        int32_t ox = static_cast<int32_t>(random.next() % 3) - 1;
        int32_t oy = static_cast<int32_t>(random.next() % 3) - 1;
        bool bottomUp = random.next() % 2 == 0;
        bool drawn = false;
        // Both rule sets run with the same parameters and share drawn.
        for (bool simd : { false, true }) {
            expectMatchesReference(
                dstFormat, src, width, height, seed, r, opacity, simd, clip, ox, oy, bottomUp, &drawn);
            // A fatal assertion inside the helper returns only from the helper, so the test stops
            // here itself.
            if (HasFatalFailure())
                return;
        }
        drawnRounds += drawn;
    }
    // Most rounds draw something: the comparison is not between two untouched images.
    EXPECT_GT(drawnRounds, 250);
}

// Scale factors 1.6 and 1.28 at full size, compared against the reference for both rule sets.
TEST(SubpixelStretch, BackBufferScaledToWindowSizes)
{
    // The screen presentation: an 800 x 600 back buffer onto 1280 x 960 and 1024 x 768 windows.
    GuardedImage back(PixelFormat::BRGB, 800, 600, true, 0);
    back.randomize(5);
    ruvo::imagecompo::Rect full { 0, 0, 1280, 960 };
    for (bool simd : { false, true }) {
        expectMatchesReference(PixelFormat::BRGB, back, 1280, 960, 1, Rects { 0, 0, 1280, 960, 0, 0, 800, 600 }, 255,
            simd, full, 0, 0, false);
        expectMatchesReference(PixelFormat::BRGB, back, 1024, 768, 1, Rects { 0, 0, 1024, 768, 0, 0, 800, 600 }, 255,
            simd, ruvo::imagecompo::Rect { 0, 0, 1024, 768 }, 0, 0, false);
    }
}

// Samples near x 39970, where 16.16 positions exceed 32 bits, onto an ARGB destination.
TEST(SubpixelStretch, WideSourceFarRight)
{
    GuardedImage src(PixelFormat::BRGB, 40000, 2, false, 0);
    src.randomize(3);
    for (bool simd : { false, true })
        expectMatchesReference(PixelFormat::BARGB, src, 40, 3, 2, Rects { 0, 0, 40, 3, 39970.5, 0, 29.5, 2 }, 255, simd,
            ruvo::imagecompo::Rect { 0, 0, 40, 3 }, 0, 0, false);
}

// At scale 1 with whole-pixel offsets, each destination centre maps exactly onto a source centre
// with weight 0, so each pixel is a plain copy.
TEST(SubpixelStretch, WholePixelIdentityCopiesTheSource)
{
    // RGB and grey sources onto RGB; ARGB onto a transparent ARGB image, which takes every pixel
    // whole by the plain rules and the opaque ones by the SIMD rules.
    for (PixelFormat format : { PixelFormat::BRGB, PixelFormat::BARGB, PixelFormat::BS }) {
        GuardedImage src(format, 7, 5);
        src.randomize(9);
        for (bool simd : { false, true }) {
            KernelSwitch kernels(simd);
            std::unique_ptr<Image> dst;
            if (format == PixelFormat::BARGB)
                dst = createImageBARGB(9, 7, true);
            else
                dst = createImageBRGB(9, 7);
            stretchBlitSubpixel(dst.get(), &src.image(), 2, 1, 7, 5, 0, 0, 7, 5, 255);
            for (int32_t y = 0; y < 5; ++y) {
                for (int32_t x = 0; x < 7; ++x) {
                    Pixel s = readPixel(src.image(), x, y);
                    // Under the SIMD rules only opaque source pixels are expected to arrive whole.
                    if (simd && s.a != 255)
                        continue;
                    Pixel d = readPixel(*dst, x + 2, y + 1);
                    ASSERT_EQ((std::vector<int> { d.c[0], d.c[1], d.c[2], d.a }),
                        (std::vector<int> { s.c[0], s.c[1], s.c[2], s.a }));
                }
            }
        }
    }
}

// Positions 0.75, 1.25, 1.75 and 2.25 give 10+30=40, 50+10=60, 50+30=80 and 90+27=117: samples
// outside the source rectangle but inside the image still count.
TEST(SubpixelStretch, InnerSourceRectangleSamplesOuterNeighbours)
{
    auto src = greyRamp(4, 1, { 10, 50, 90, 200 });
    auto dst = createImageBRGB(4, 1);
    // Source (1, 0, 2, 1) onto 4 pixels: the outer quarter positions blend in pixels 0 and 3.
    stretchBlitSubpixel(dst.get(), src.get(), 0, 0, 4, 1, 1, 0, 2, 1, 255);
    EXPECT_EQ(stretchBlueRow(*dst, 0), (std::vector<int> { 40, 60, 80, 117 }));
}

TEST(SubpixelStretch, SimdRulesDifferFromThePlainOnes)
{
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        // A filtered source alpha of 0 over a transparent pixel: the SIMD rule leaves it, the plain
        // rule copies the colour.
        auto dst = createImageBARGB(1, 1, true);
        auto src = createImageBARGB(1, 1, true);
        // The source pixel is transparent (alpha 0) but has colour 200 in byte 2.
        src->pixelAddress(0, 0)[2] = 200;
        stretchBlitSubpixel(dst.get(), src.get(), 0, 0, 1, 1, 0, 0, 1, 1, 255);
        EXPECT_EQ(dst->pixelAddress(0, 0)[2], simd ? 0 : 200);
        // Alpha 255, colour 255 over 0 on RGB: 254 by the SIMD rule, 255 by the plain one.
        auto rgb = createImageBRGB(1, 1);
        // All four bytes set to 255, which makes the source opaque white.
        std::memset(src->pixelAddress(0, 0), 255, 4);
        stretchBlitSubpixel(rgb.get(), src.get(), 0, 0, 1, 1, 0, 0, 1, 1, 255);
        EXPECT_EQ(rgb->pixelAddress(0, 0)[0], simd ? 254 : 255);
    }
}

TEST(SubpixelStretch, OpacityFormatsAndPairs)
{
    auto grey = createImageBS(1, 1);
    grey->pixelAddress(0, 0)[0] = 77;
    auto dst = createImageBARGB(1, 1, true);
    dst->pixelAddress(0, 0)[3] = 30;
    // Opaque grey onto ARGB replaces the pixel by (v, v, v, 255).
    stretchBlitSubpixel(dst.get(), grey.get(), 0, 0, 1, 1, 0, 0, 1, 1, 300);
    EXPECT_EQ(std::vector<uint8_t>(dst->pixelAddress(0, 0), dst->pixelAddress(0, 0) + 4),
        (std::vector<uint8_t> { 77, 77, 77, 255 }));
    // Opacity 0, an indexed source, a grey destination and null images draw nothing.
    auto rgb = createImageBRGB(1, 1);
    stretchBlitSubpixel(rgb.get(), grey.get(), 0, 0, 1, 1, 0, 0, 1, 1, 0);
    EXPECT_EQ(rgb->pixelAddress(0, 0)[0], 0);
    auto indexed = createImageBI(1, 1);
    stretchBlitSubpixel(rgb.get(), indexed.get(), 0, 0, 1, 1, 0, 0, 1, 1, 255);
    EXPECT_EQ(rgb->pixelAddress(0, 0)[0], 0);
    auto greyDst = createImageBS(1, 1);
    stretchBlitSubpixel(greyDst.get(), rgb.get(), 0, 0, 1, 1, 0, 0, 1, 1, 255);
    EXPECT_EQ(greyDst->pixelAddress(0, 0)[0], 0);
    // Null destination and null source must both return without drawing.
    stretchBlitSubpixel(nullptr, rgb.get(), 0, 0, 1, 1, 0, 0, 1, 1, 255);
    stretchBlitSubpixel(rgb.get(), nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 255);
}

TEST(SubpixelStretch, ExtremeScalesStayInsideTheClip)
{
    GuardedImage src(PixelFormat::BARGB, 6, 4);
    src.randomize(8);
    // Huge destinations, huge sources, a 1e12 width over a 1e-3 source height, a -1e15 position,
    // and a source starting just inside the last pixel.
    const Rects cases[] = { { -1e9, -1e9, 2e9, 2e9, 0, 0, 6, 4 }, { 0, 0, 1, 1, -1e9, -1e9, 2e9, 2e9 },
        { 3.25, 2.5, 1e12, 1.5, 0.5, 0.5, 1, 1e-3 }, { -1e15, 0, 1e15 + 4, 8, 0, 0, 6, 4 },
        { 0, 0, 8, 8, 5.999, 3.999, 1e6, 1e6 } };
    for (const Rects& r : cases) {
        for (bool simd : { false, true }) {
            KernelSwitch kernels(simd);
            GuardedImage dst(PixelFormat::BRGB, 8, 8);
            // Only the 4 x 4 block from (2, 2) may change.
            dst.image().setClipRect(ruvo::imagecompo::Rect { 2, 2, 4, 4 });
            dst.randomize(3);
            auto before = dst.pixels();
            stretchBlitSubpixel(&dst.image(), &src.image(), r.dx, r.dy, r.dw, r.dh, r.sx, r.sy, r.sw, r.sh, 255);
            auto after = dst.pixels();
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 8; ++x) {
                    if (x >= 2 && x < 6 && y >= 2 && y < 6)
                        continue;
                    // Three bytes per BRGB pixel in the pixels() buffer.
                    ASSERT_EQ(std::memcmp(&after[(y * 8 + x) * 3], &before[(y * 8 + x) * 3], 3), 0);
                }
            }
            ASSERT_TRUE(dst.canariesIntact());
        }
    }
}
