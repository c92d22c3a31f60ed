/*
 * Checks the blit family (opaque, opacity, additive, copy, replace, tinted and tile-pattern
 * blits), drawImage, ramp mapping and clipping against reference results computed here pixel by
 * pixel. The helpers read and write single pixels of each format. expected() gives the per-pixel
 * result of each operation and format pair under the plain or the SIMD rules, and supported() says
 * which pairs draw at all. The main test runs every operation, pair and opacity on randomized
 * guarded images with origins and a clip. It applies expected() over the rectangle clipBlitRects
 * leaves and compares whole buffers and canaries. KernelSwitch picks the kernels, so cases are
 * checked under both rule sets.
 */
#include "image/Blit.h"
#include "image/FillRectBlendMode.h"
#include "image/CpuFeatures.h"
#include "image/ImageBI.h"
#include "image/ImageClip.h"
#include "image/ImageFactories.h"
#include "image/PixelFormat.h"
#include "image/RampTable.h"
#include "tests/support/image/BlendOracle.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/KernelSwitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ruvo::image;
using namespace ruvo::test;
using ruvo::imagecompo::Rect;

namespace {

// Bytes per pixel as this test lays a destination out: 3 for BRGB, 4 for BARGB and 1 for every
// other format.
int bytesOf(PixelFormat f)
{
    return f == PixelFormat::BRGB ? 3 : f == PixelFormat::BARGB ? 4 : 1;
}

// Widens one stored pixel to a Pixel with channels in memory order and alpha 255 unless the format
// stores one. A BI byte is looked up in the palette, whose low byte fills c[0] and the next two
// c[1] and c[2]. Any other one-byte format is a grey repeated in all three channels, which is how
// a BS source feeds the colour formulas.
Pixel readPixel(const uint8_t* p, PixelFormat f, const uint32_t* palette)
{
    switch (f) {
    case PixelFormat::BRGB:
        return { { p[0], p[1], p[2] }, 255 };
    case PixelFormat::BARGB:
        return { { p[0], p[1], p[2] }, p[3] };
    case PixelFormat::BI: {
        uint32_t c = palette[p[0]];
        return { { int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF) }, 255 };
    }
    default:
        return { { p[0], p[0], p[0] }, 255 };
    }
}

// Stores only the bytes the format has: c[0] alone for one-byte formats, so alpha and the other
// channels that expected() sets for such a destination are dropped, and alpha only for BARGB.
void writePixel(uint8_t* p, PixelFormat f, const Pixel& v)
{
    int n = bytesOf(f);
    if (n == 1) {
        p[0] = static_cast<uint8_t>(v.c[0]);
        return;
    }
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(v.c[c]);
    if (n == 4)
        p[3] = static_cast<uint8_t>(v.a);
}

// Moves d toward s by w/256 with the quotient floored. For d = 255, s = 0, w = 128 the product
// −32640 gives −127.5, floored to −128, so the result is 127, the value WorkedExamples checks for
// byte 1.
int mixFloor(int d, int s, int w)
{
    return d + floorDiv256((s - d) * w);
}

// Source over with weight w by the plain rules.
Pixel plainOver(const Pixel& t, Pixel s, int w)
{
    // The weight replaces the source alpha before the oracle blends, so any opacity scaling is
    // already inside w.
    s.a = w;
    return oracleBlend(0, t, s, true, true, -1);
}

// The SIMD rules, steps 3 to 5.
Pixel simdOver(const Pixel& t, const Pixel& s, int w)
{
    Pixel r = t;
    // A fully transparent target takes the source colour with alpha w as is. An opaque target
    // keeps alpha 255 and only mixes colours. The general branch below runs only for a partial
    // target alpha.
    if (t.a == 0) {
        r = s;
        r.a = w;
    } else if (t.a == 255) {
        for (int c = 0; c < 3; ++c)
            r.c[c] = mixFloor(t.c[c], s.c[c], w);
    } else {
        // g is the target's share after the source takes w, rounded up by the +255. For w = 128
        // over t.a = 128 it is (127 × 128 + 255) >> 8 = 64, so a = 192, the SIMD result
        // WorkedExamples expects.
        int g = ((255 - w) * t.a + 255) >> 8;
        int a = w + g;
        // The reciprocal is kept to its low 16 bits, and the channels are divided by multiplying
        // and shifting by 16 rather than dividing by a; for a = 192 it is 341.
        int recip = (65536 / a) & 0xFFFF;
        for (int c = 0; c < 3; ++c)
            r.c[c] = ((s.c[c] * w + t.c[c] * g) * recip) >> 16;
        r.a = a;
    }
    return r;
}

// The order must match the names array in opName, which is indexed by the enumerator value.
enum class Op { Blit, Add, Copy, CopyColor, Replace };

// What one pixel becomes; unchanged when the pair or the opacity draws nothing.
Pixel expected(Op op, PixelFormat df, PixelFormat sf, int o, bool simd, const Pixel& t, const Pixel& s)
{
    using F = PixelFormat;
    // Opacity 255 or more counts as opaque, the same threshold runOp uses to pick the non-alpha
    // entry points, so the reference and the call agree on which path ran.
    bool opaque = o >= 255;
    bool rgbDst = df == F::BRGB;
    Pixel r = t;
    auto sat = [](int v) { return std::min(255, v); };
    switch (op) {
    case Op::Blit:
        if (rgbDst) {
            if (sf == F::BARGB) {
                // On an RGB destination, an ARGB source with alpha 0 changes nothing, and a fully
                // opaque one at full opacity is copied. Otherwise its alpha, scaled by the
                // opacity, is the mix weight.
                if (s.a == 0)
                    return t;
                if (opaque && s.a == 255)
                    return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
                // The partial-opacity weight uses >> 8: s.a = 200 at o = 128 gives 25600 >> 8 =
                // 100.
                int w = opaque ? s.a : s.a * o >> 8;
                for (int c = 0; c < 3; ++c)
                    r.c[c] = mixFloor(t.c[c], s.c[c], w);
                return r;
            }
            // A BI source at partial opacity leaves an RGB destination unchanged. Other sources
            // are copied when opaque and mixed with the opacity itself as the weight.
            if (sf == F::BI && !opaque)
                return t;
            if (opaque)
                return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
            for (int c = 0; c < 3; ++c)
                r.c[c] = mixFloor(t.c[c], s.c[c], o);
            return r;
        }
        if (df == F::BARGB) {
            if (sf == F::BARGB) {
                // ARGB over ARGB scales the weight differently per kernel: the SIMD rules use >> 8
                // and the plain rules / 255, so s.a = 255 at o = 128 gives 127 and 128.
                if (simd) {
                    if (s.a == 0)
                        return t;
                    if (opaque && s.a == 255)
                        return s;
                    return simdOver(t, s, opaque ? s.a : s.a * o >> 8);
                }
                return plainOver(t, s, opaque ? s.a : s.a * o / 255);
            }
            if (opaque)
                return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
            // Only an RGB source takes the SIMD over-rule under the SIMD kernels; BI and BS
            // sources follow the plain rule in both modes.
            return simd && sf == F::BRGB ? simdOver(t, s, o) : plainOver(t, s, o);
        }
        // Only pairs that supported() rejects reach here, and for those the test keeps the buffer
        // as it was.
        return t;
    case Op::Add: {
        // RGB plus RGB adds the source, scaled by the opacity with >> 8, and saturates at 255.
        if (df == F::BRGB && sf == F::BRGB) {
            for (int c = 0; c < 3; ++c)
                r.c[c] = sat(t.c[c] + (opaque ? s.c[c] : s.c[c] * o >> 8));
            return r;
        }
        // Other pairs weight the source by its alpha (scaled by /255 under partial opacity) or by
        // the opacity for alpha-less sources. An ARGB target is first premultiplied by its own
        // alpha, and the result is stored opaque. For t = 100 with alpha 128 and s = 200 at weight
        // 255, the channel becomes 50 + 200 = 250.
        int w = sf == F::BARGB ? (opaque ? s.a : s.a * o / 255) : opaque ? 255 : o;
        for (int c = 0; c < 3; ++c)
            r.c[c] = sat((rgbDst ? t.c[c] : t.c[c] * t.a / 255) + s.c[c] * w / 255);
        r.a = 255;
        return r;
    }
    case Op::Copy:
    case Op::CopyColor:
        for (int c = 0; c < 3; ++c)
            r.c[c] = s.c[c];
        // Alpha comes from the source only for Copy between two ARGB images. CopyColor and copies
        // from RGB keep the target's alpha, which CopyRectFromRgbKeepsTheDestinationAlpha also
        // checks on its own.
        if (df == F::BARGB && sf == F::BARGB && op == Op::Copy)
            r.a = s.a;
        return r;
    case Op::Replace:
        if (df == F::BARGB) {
            r = s;
            // An ARGB destination takes the source colour, with the scaled source alpha or, for
            // alpha-less sources, the opacity capped at 255.
            r.a = sf == F::BARGB ? (opaque ? s.a : s.a * o / 255) : std::min(o, 255);
            return r;
        }
        // Elsewhere the source is copied opaque. Only a BS source at opacity 0 or less keeps the
        // target, so an RGB destination is overwritten even at opacity 0, as
        // ReplaceWithNoOpacityClearsArgbAndCopiesRgb checks.
        if (o <= 0 && sf == F::BS)
            return t;
        return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
    }
    return t;
}

// Lists the pairs each operation draws; for any other pair the test expects the destination
// untouched. Copy and Replace also accept BS into BS, while CopyColor does not.
bool supported(Op op, PixelFormat df, PixelFormat sf)
{
    using F = PixelFormat;
    bool rgbOrArgb = df == F::BRGB || df == F::BARGB;
    switch (op) {
    case Op::Blit:
        return (df == F::BRGB && sf != F::CRGB && sf != F::CARGB) || (df == F::BARGB && sf != F::BI);
    case Op::Add:
        return rgbOrArgb && sf != F::BI;
    case Op::Copy:
        return (rgbOrArgb && (sf == F::BRGB || sf == F::BARGB)) || (df == F::BS && sf == F::BS);
    case Op::CopyColor:
        return rgbOrArgb && (sf == F::BRGB || sf == F::BARGB);
    case Op::Replace:
        return (rgbOrArgb && sf != F::BI) || (df == F::BS && sf == F::BS);
    }
    return false;
}

// Opacity 255 or more takes the opaque entry points, so the alpha variants are exercised here with
// opacities from 1 to 254.
void runOp(Op op, Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h, int o)
{
    switch (op) {
    case Op::Blit:
        o >= 255 ? blit(dst, src, dx, dy, sx, sy, w, h) : blitAlpha(dst, src, dx, dy, sx, sy, w, h, o);
        break;
    case Op::Add:
        o >= 255 ? blitAdd(dst, src, dx, dy, sx, sy, w, h) : blitAddAlpha(dst, src, dx, dy, sx, sy, w, h, o);
        break;
    case Op::Copy:
        copyRect(dst, src, dx, dy, sx, sy, w, h);
        break;
    case Op::CopyColor:
        copyRectColor(dst, src, dx, dy, sx, sy, w, h);
        break;
    case Op::Replace:
        o >= 255 ? blitReplace(dst, src, dx, dy, sx, sy, w, h) : blitReplaceAlpha(dst, src, dx, dy, sx, sy, w, h, o);
        break;
    }
}

const char* opName(Op op)
{
    const char* names[] = { "blit", "add", "copy", "copyColor", "replace" };
    return names[static_cast<int>(op)];
}

}

TEST(Blit, EveryOperationPairAndOpacityMatchesTheFormulas)
{
    using F = PixelFormat;
    // One seed advances per case, so each case gets its own size, row order and content while the
    // run stays repeatable.
    uint32_t seed = 100;
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        for (Op op : { Op::Blit, Op::Add, Op::Copy, Op::CopyColor, Op::Replace }) {
            for (F df : { F::BRGB, F::BARGB, F::BS }) {
                for (F sf : { F::BRGB, F::BARGB, F::BI, F::BS }) {
                    for (int o : { 255, 128, 1, 254, 77 }) {
                        // Copy and CopyColor take no opacity, so they run only once, at 255.
                        if ((op == Op::Copy || op == Op::CopyColor) && o != 255)
                            continue;
                        // The seed's low bit sets the destination's row order, and the source gets
                        // the opposite one. The destination width is 13 to 16, from the seed's two
                        // low bits.
                        bool bottomUp = (seed & 1) != 0;
                        GuardedImage dst(df, 13 + (seed & 3), 6, bottomUp);
                        GuardedImage src(sf, 11, 7, !bottomUp);
                        dst.randomize(seed);
                        src.randomize(seed + 7);
                        ++seed;
                        // Every palette entry gets a full top byte, so a BI source reads as opaque
                        // colours.
                        if (sf == F::BI)
                            for (int i = 0; i < 256; ++i)
                                static_cast<ImageBI&>(src.image()).setPaletteEntry(i, 0xFF000000u | uint32_t(i * 0x10307));
                        // Origins on both images, a clip on the destination, and the negative dx
                        // and sy below make clipping trim the rectangle on several sides.
                        dst.image().setOrigin(1, 0);
                        src.image().setOrigin(0, 2);
                        dst.image().setClipRect(Rect { 1, 0, 11, 5 });
                        // A packed copy taken before the call is both the expectation for
                        // unsupported pairs and the base the expected pixels are written into.
                        auto before = dst.pixels();
                        int32_t dx = -2, dy = 1, sx = 0, sy = -3, w = 14, h = 9;
                        runOp(op, &dst.image(), &src.image(), dx, dy, sx, sy, w, h, o);
                        // The canaries around the buffer catch any write outside it.
                        ASSERT_TRUE(dst.canariesIntact()) << opName(op);

                        auto want = before;
                        // The reference is computed only when the pair draws and clipping leaves
                        // something. Afterwards dx, dy, sx, sy, w and h are read as the clipped
                        // rectangle in buffer coordinates.
                        if (supported(op, df, sf) && clipBlitRects(dst.image(), src.image(), dx, dy, sx, sy, w, h)) {
                            int db = bytesOf(df);
                            int32_t dw = dst.image().width();
                            const uint32_t* palette = sf == F::BI ? static_cast<ImageBI&>(src.image()).palette() : nullptr;
                            for (int32_t y = 0; y < h; ++y) {
                                for (int32_t x = 0; x < w; ++x) {
                                    // want is indexed as packed rows of dw pixels of db bytes. The
                                    // target is read with no palette because no destination here
                                    // is BI.
                                    uint8_t* p = want.data() + (static_cast<size_t>(dy + y) * dw + dx + x) * db;
                                    Pixel t = readPixel(p, df, nullptr);
                                    Pixel s = readPixel(src.image().pixelAddress(sx + x, sy + y), sf, palette);
                                    writePixel(p, df, expected(op, df, sf, o, simd, t, s));
                                }
                            }
                        }
                        // The whole buffer is compared, so every pixel outside the clip must keep
                        // its old bytes.
                        ASSERT_EQ(dst.pixels(), want) << opName(op) << " dst " << int(df) << " src " << int(sf) << " opacity "
                                                      << o << " simd " << simd;
                    }
                }
            }
        }
    }
}

TEST(Blit, WideRowsTakeTheSimdPathsAndAgreeWithTheirRules)
{
    using F = PixelFormat;
    // Rows wide enough for the 4- and 16-byte steps, with groups of every kind of alpha mix.
    uint32_t seed = 500;
    for (F df : { F::BRGB, F::BARGB }) {
        for (int o : { 255, 200 }) {
            for (int pattern = 0; pattern < 4; ++pattern) {
                // 70 is not a multiple of 4 or 16, so each row also ends in a partial block: 70 =
                // 4 × 17 + 2 = 16 × 4 + 6.
                GuardedImage dst(df, 70, 3);
                GuardedImage src(F::BARGB, 70, 3);
                dst.randomize(seed);
                src.randomize(seed + 1);
                ++seed;
                // Whole groups of equal alpha reach the fast paths.
                for (int32_t y = 0; y < 3; ++y) {
                    for (int32_t x = 0; x < 70; ++x) {
                        // Odd patterns use 4-pixel blocks and even ones 16-pixel blocks. The group
                        // shifts with block, row and pattern, giving source alpha 0, 255 or 128,
                        // or keeping the random alpha for the fourth kind.
                        int block = pattern % 2 ? 16 : 4;
                        int group = (x / block + y + pattern) % 4;
                        if (group < 3)
                            src.image().pixelAddress(x, y)[3] = group == 0 ? 0 : group == 1 ? 255 : 128;
                        // An ARGB destination gets alpha 0 or 255 on two blocks in three and keeps
                        // its random alpha on the third, so every branch of simdOver is reached.
                        if (df == F::BARGB && (x / block + pattern) % 3 != 2)
                            dst.image().pixelAddress(x, y)[3] = (x / block + pattern) % 3 == 0 ? 0 : 255;
                    }
                }
                auto before = dst.pixels();
                GuardedImage plain(df, 70, 3);
                // The expectation uses the SIMD rules because the call below runs with the SIMD
                // kernels.
                std::vector<uint8_t> want = before;
                int db = bytesOf(df);
                for (int32_t y = 0; y < 3; ++y)
                    for (int32_t x = 0; x < 70; ++x) {
                        uint8_t* p = want.data() + (static_cast<size_t>(y) * 70 + x) * db;
                        Pixel s = readPixel(src.image().pixelAddress(x, y), F::BARGB, nullptr);
                        writePixel(p, df, expected(Op::Blit, df, F::BARGB, o, true, readPixel(p, df, nullptr), s));
                    }
                KernelSwitch kernels(true);
                blitAlpha(&dst.image(), &src.image(), 0, 0, 0, 0, 70, 3, o);
                ASSERT_EQ(dst.pixels(), want) << int(df) << " " << o << " " << pattern;
                ASSERT_TRUE(dst.canariesIntact());
            }
        }
    }
}

TEST(Blit, WorkedExamples)
{
    auto dst = createImageBRGB(1, 1, 1, false);
    auto src = createImageBRGB(1, 1, 1, false);
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        dst->firstRow()[0] = 100;
        src->firstRow()[0] = 200;
        dst->firstRow()[1] = 255;
        src->firstRow()[1] = 0;
        // Byte 0 becomes 100 + floor(100 × 128 / 256) = 150, and byte 1 becomes 255 + floor(−255 ×
        // 128 / 256) = 127. Both kernel sets must give these.
        blitAlpha(dst.get(), src.get(), 0, 0, 0, 0, 1, 1, 128);
        EXPECT_EQ(dst->firstRow()[0], 150);
        EXPECT_EQ(dst->firstRow()[1], 127);
    }

    // Alpha 128 over alpha 128: 191 by the plain rules, 192 by the SIMD rules.
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        auto a = createImageBARGB(1, 1, true);
        auto b = createImageBARGB(1, 1, true);
        a->firstRow()[3] = 128;
        b->firstRow()[3] = 128;
        // The opaque blit still blends because the source alpha is 128. Under the SIMD rules g =
        // (127 × 128 + 255) >> 8 = 64, so the alpha is 192.
        blit(a.get(), b.get(), 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(a->firstRow()[3], simd ? 192 : 191);
    }

    // Opacity 0 or less draws nothing; above 254 is the opaque blit.
    auto canvas = createImageBRGB(4, 4, 4, false);
    auto white = createImageBRGB(4, 4, 4, false);
    // Fills every row including stride padding, so the source is white throughout.
    std::memset(white->firstRow(), 255, static_cast<size_t>(white->stride()) * 4);
    blitAlpha(canvas.get(), white.get(), 0, 0, 0, 0, 4, 4, 0);
    blitAlpha(canvas.get(), white.get(), 0, 0, 0, 0, 4, 4, -5);
    EXPECT_EQ(canvas->firstRow()[0], 0);
    blitAlpha(canvas.get(), white.get(), 0, 0, 0, 0, 4, 4, 300);
    EXPECT_EQ(canvas->firstRow()[0], 255);

    // drawImage puts the source's origin on the position.
    auto big = createImageBS(200, 200);
    auto sprite = createImageBS(30, 30);
    // The marked pixel sits at the sprite's origin, so it lands on (100, 100), where the RGB
    // canvas's byte 0 takes its grey value.
    sprite->pixelAddress(10, 20)[0] = 99;
    sprite->setOrigin(10, 20);
    auto grey = createImageBRGB(200, 200, 4, false);
    drawImage(grey.get(), sprite.get(), 100, 100);
    EXPECT_EQ(grey->pixelAddress(100, 100)[0], 99);
    // Opacity 0 must leave the pixel drawn above as it is.
    drawImageWithOpacity(grey.get(), sprite.get(), 100, 100, 0);
    EXPECT_EQ(grey->pixelAddress(100, 100)[0], 99);
    // With a null destination or source, the calls only need to return; nothing is checked
    // afterwards.
    drawImage(nullptr, sprite.get(), 0, 0);
    drawImage(grey.get(), nullptr, 0, 0);
}

TEST(Blit, CopyRectFromRgbKeepsTheDestinationAlpha)
{
    GuardedImage dst(PixelFormat::BARGB, 9, 3);
    GuardedImage src(PixelFormat::BRGB, 9, 3);
    dst.randomize(1);
    src.randomize(2);
    auto before = dst.pixels();
    copyRect(&dst.image(), &src.image(), 0, 0, 0, 0, 9, 3);
    auto after = dst.pixels();
    // In the packed BARGB dump, byte 3 and every fourth byte after it are alpha bytes.
    for (size_t i = 3; i < after.size(); i += 4)
        EXPECT_EQ(after[i], before[i]);
}

TEST(Blit, ReplaceWithNoOpacityClearsArgbAndCopiesRgb)
{
    GuardedImage argb(PixelFormat::BARGB, 6, 4);
    GuardedImage src(PixelFormat::BRGB, 2, 2);
    argb.randomize(3);
    src.randomize(4);
    // The cleared rectangle is the requested one, not cut to the source.
    auto before = argb.pixels();
    blitReplaceAlpha(&argb.image(), &src.image(), 1, 1, 0, 0, 4, 2, 0);
    auto after = argb.pixels();
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
            // The cleared area is 4 × 2 at (1, 1), twice as wide as the 2 × 2 source.
            bool cleared = x >= 1 && x < 5 && y >= 1 && y < 3;
            for (int i = 0; i < 4; ++i) {
                size_t at = (static_cast<size_t>(y) * 6 + x) * 4 + i;
                EXPECT_EQ(after[at], cleared ? 0 : before[at]);
            }
        }
    }
    EXPECT_TRUE(argb.canariesIntact());

    GuardedImage rgb(PixelFormat::BRGB, 2, 2);
    rgb.randomize(5);
    // On an RGB destination opacity 0 still copies, so the result equals the source byte for byte.
    blitReplaceAlpha(&rgb.image(), &src.image(), 0, 0, 0, 0, 2, 2, 0);
    EXPECT_EQ(rgb.pixels(), src.pixels());
}

TEST(Blit, TintedBlit)
{
    for (bool simd : { false, true }) {
        KernelSwitch kernels(simd);
        auto dst = createImageBRGB(2, 1, 1, false);
        auto rgb = createImageBRGB(2, 1, 1, false);
        auto argb = createImageBARGB(2, 1, true);
        rgb->firstRow()[0] = 100;
        // t = s + floor((C - s) * Ca / 256) = 100 + floor(100 * 128 / 256) = 150 for blue.
        blitTinted(dst.get(), rgb.get(), 0, 0, 0, 0, 2, 1, 0x800000C8);
        EXPECT_EQ(dst->firstRow()[0], 150);
        EXPECT_EQ(dst->firstRow()[1], 0);

        // Resets both destination pixels to 10 in every channel; in the ARGB source that follows,
        // the first pixel is opaque and the second transparent.
        std::memset(dst->firstRow(), 10, 6);
        const uint8_t pixels[8] = { 100, 0, 0, 255, 100, 0, 0, 0 };
        std::memcpy(argb->firstRow(), pixels, 8);
        blitTinted(dst.get(), argb.get(), 0, 0, 0, 0, 2, 1, 0x800000C8);
        // sA = 255: the SIMD rule stores t = 150, the plain rule 10 + floor(140 * 255 / 256) = 149.
        EXPECT_EQ(dst->firstRow()[0], simd ? 150 : 149);
        EXPECT_EQ(dst->firstRow()[3], 10); // sA = 0 keeps

        // Colour alpha 0: a plain blit.
        blitTinted(dst.get(), rgb.get(), 0, 0, 0, 0, 2, 1, 0x00FFFFFF);
        EXPECT_EQ(dst->firstRow()[0], 100);
    }
}

TEST(Blit, TilePatternAnchoredToTheDestinationBuffer)
{
    auto dst = createImageBRGB(16, 8, 4, false);
    auto src = createImageBRGB(16, 8, 4, false);
    std::memset(src->firstRow(), 255, static_cast<size_t>(src->stride()) * 8);
    // A zero pattern draws nothing.
    blitTilePattern(dst.get(), src.get(), 0, 0, 0, 0, 16, 8, 0);
    EXPECT_EQ(dst->firstRow()[0], 0);
    dst->setOrigin(1, 1); // the pattern follows buffer positions, not image coordinates
    blitTilePattern(dst.get(), src.get(), -1, -1, 0, 0, 16, 8, 0x80000000);
    // Only pixels at buffer columns divisible by 8, in rows divisible by 4, take the white source;
    // every other pixel keeps 0.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(dst->pixelAddress(x, y)[0], x % 8 == 0 && y % 4 == 0 ? 255 : 0) << x << "," << y;
    // An all-ones pattern draws every pixel.
    blitTilePattern(dst.get(), src.get(), -1, -1, 0, 0, 16, 8, 0xFFFFFFFF);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(dst->pixelAddress(x, y)[2], 255);
}

TEST(RampTable, WorkedExamples)
{
    uint8_t t[256];
    // Entries up to the start keep the low value, and entries from the end on take the high value.
    // Between them the values rise linearly with the fraction truncated: t[101] = 255 × 1 / 10 =
    // 25.5, stored as 25.
    tyr::imagefilter::buildRampTable(t, 256, 0, 255, 100, 110);
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(t[i], 0);
    const uint8_t ramp[] = { 25, 51, 76, 102, 127, 153, 178, 204, 229 };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t[101 + i], ramp[i]);
    for (int i = 110; i < 256; ++i)
        EXPECT_EQ(t[i], 255);

    // A start below 0 makes the table begin mid-ramp: t[0] = 255 × 4 / 8 = 127.5, stored as 127.
    tyr::imagefilter::buildRampTable(t, 256, 0, 255, -4, 4);
    EXPECT_EQ(t[0], 127);
    EXPECT_EQ(t[1], 159);
    EXPECT_EQ(t[2], 191);
    EXPECT_EQ(t[3], 223);
    EXPECT_EQ(t[4], 255);

    // With start and end equal, the table jumps from the low value to the high one right after the
    // start.
    tyr::imagefilter::buildRampTable(t, 256, 7, 9, 3, 3);
    EXPECT_EQ(t[3], 7);
    EXPECT_EQ(t[4], 9);

    // Extreme arguments neither wrap nor write past the length.
    uint8_t small[4] = { 1, 1, 1, 1 };
    tyr::imagefilter::buildRampTable(small, 3, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX);
    EXPECT_EQ(small[3], 1);
    // Every index lies below the start of 1000, so it takes the low value 0, and only the three
    // requested entries are written.
    tyr::imagefilter::buildRampTable(small, 3, 0, 0, 1000, 2000);
    EXPECT_EQ(small[2], 0);
    EXPECT_EQ(small[3], 1);
}

TEST(RampTable, MapThroughRampOnSingleChannelImagesOnly)
{
    GuardedImage dst(PixelFormat::BS, 7, 2);
    GuardedImage src(PixelFormat::BS, 7, 2);
    src.randomize(8);
    // The same low, high, start and end arguments build the reference table, so each destination
    // byte must be the table entry of its source byte.
    mapThroughRamp(&dst.image(), &src.image(), 0, 0, 0, 0, 7, 2, 10, 20, 100, 110);
    uint8_t table[256];
    tyr::imagefilter::buildRampTable(table, 256, 10, 20, 100, 110);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(dst.image().pixelAddress(x, y)[0], table[src.image().pixelAddress(x, y)[0]]);
    EXPECT_TRUE(dst.canariesIntact());

    GuardedImage rgb(PixelFormat::BRGB, 7, 2);
    auto before = rgb.pixels();
    // An RGB destination is left unchanged.
    mapThroughRamp(&rgb.image(), &src.image(), 0, 0, 0, 0, 7, 2, 10, 20, 100, 110);
    EXPECT_EQ(rgb.pixels(), before);
}

TEST(Blit, ClipWiderThanACroppedDestinationStaysInTheArray)
{
    GuardedImage dst(PixelFormat::BARGB, 10, 10);
    GuardedImage src(PixelFormat::BARGB, 20, 20);
    src.randomize(11);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
            src.image().pixelAddress(x, y)[3] = 255;
    auto before = dst.pixels();
    // The first row and stride are read before the crop, so the checks below address the whole 10
    // × 10 buffer.
    uint8_t* first = dst.image().firstRow();
    int32_t stride = dst.image().stride();
    // After the crop to the 4 × 4 area at (2, 2), the clip is set far wider than the image, so
    // only the crop can bound the writes.
    dst.image().crop(Rect { 2, 2, 4, 4 });
    dst.image().setClipRect(Rect { -100, -100, 1000, 1000 });
    // The blit and the fill both start at −5 and span 20, past the crop on every side. Pixels
    // inside the crop must change and all others must keep their old bytes.
    blit(&dst.image(), &src.image(), -5, -5, 0, 0, 20, 20);
    fillRectBlendMode(&dst.image(), -5, -5, 20, 20, 0xFF123456, 3);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            size_t at = (static_cast<size_t>(y) * 10 + x) * 4;
            EXPECT_EQ(std::memcmp(first + y * stride + x * 4, &before[at], 4) == 0, !inside) << x << "," << y;
        }
    EXPECT_TRUE(dst.canariesIntact());
}
