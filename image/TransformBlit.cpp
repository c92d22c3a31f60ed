/*
 * Draws a source image through an affine matrix, either compositing it or adding it, and samples
 * the nearest source pixel. transformBlit and transformBlitAdd both go through dispatch. dispatch
 * rejects null images and opacity of 0 or less, then picks a per-format-pair function from a
 * table. That function calls buildTransformSetup once. walkRows then steps a fixed-point source
 * position across each destination row and hands every covered pixel to a per-pixel lambda. The
 * setup holds the destination box, the source bounds and the steps per column and per row, all
 * scaled by 8192, so the pixel loop uses only additions and shifts.
 */
#include "image/TransformBlit.h"

#include "image/CpuFeatures.h"
#include "image/FloatToInt.h"
#include "image/Image.h"
#include "image/ScalingPixels.h"

#include <algorithm>
#include <cmath>

namespace ruvo::image {

namespace {

using imagecompo::Matrix3;
using scaling::Layout;
using scaling::loadSource;
using scaling::pixelBytes;

// ceil(v - 0.5) of an edge, the first pixel whose centre lies at or after it. The subtraction is in
// single precision, the ceiling in double; values beyond the int32 range are held at its ends, which
// the clip rectangle lies within.
int64_t pixelEdge(float value)
{
    // Subtracting 0.5 turns the edge into a pixel-centre test. minX 2.3 gives ceil(1.8) = 2, as
    // pixel 2's centre 2.5 lies after 2.3. maxX 7.5 gives 7, an exclusive end, since pixel 7's
    // centre 7.5 is not before it.
    double edge = std::ceil(static_cast<double>(value - 0.5f));
    return truncateToInt(std::clamp(edge, -2147483648.0, 2147483647.0));
}

// The number of pixels to pass over before position (stepping by step) enters [low, high).
int64_t entrySkip(int64_t position, int64_t step, int64_t low, int64_t high)
{
    // Example: position 5, step 4, low 20 gives (20 - 5 - 1) / 4 + 1 = 4 and lands on 21, whereas
    // three steps would stop at 17.
    if (position < low && step > 0)
        return (low - position - 1) / step + 1;
    // Division truncates toward zero here: position 30, step -4, high 20 gives -10 / -4 + 1 = 3
    // and lands on 18.
    if (position >= high && step < 0)
        return (high - position) / step + 1;
    // A step of 0, or one moving away from the range, gives 0; walkRows then finds the position
    // still outside and skips the row.
    return 0;
}

// The number of pixels from an inside position until it leaves [low, high); count when it never does.
int64_t runLength(int64_t position, int64_t step, int64_t low, int64_t high, int64_t count)
{
    // Example: position 21, step 4, high 30 gives 8 / 4 + 1 = 3 pixels, at 21, 25 and 29.
    if (step > 0)
        return std::min(count, (high - position - 1) / step + 1);
    // Example: position 18, step -4, low 0 gives -18 / -4 + 1 = 5 pixels, down to 2.
    if (step < 0)
        return std::min(count, (low - position) / step + 1);
    return count;
}

// The row walk: each row's drawn pixels form one run, found by division; pixel function f gets the
// destination pixel and the nearest source pixel.
template<Layout Dst, Layout Src, class PixelFunction>
void walkRows(const TransformBlitParams& p, const TransformSetup& s, PixelFunction f)
{
    constexpr int dstBytes = pixelBytes(Dst);
    constexpr int srcBytes = pixelBytes(Src);
    const uint8_t* source = p.src->pixelAddress(0, 0);
    intptr_t sourceStride = p.src->stride();
    uint8_t* target = p.dst->pixelAddress(s.x, s.y);
    int32_t targetStride = p.dst->stride();
    // Bounds and positions are in 1/8192 pixels, so u >> 13 is a source column and v >> 13 a
    // source row.
    int64_t left = s.srcLeft, right = s.srcLeft + s.srcWidth;
    int64_t top = s.srcTop, bottom = s.srcTop + s.srcHeight;
    int64_t uRow = s.startU, vRow = s.startV;
    for (int32_t row = 0; row < s.height; ++row, uRow += s.dudy, vRow += s.dvdy, target += targetStride) {
        // Each coordinate stays inside over one interval of columns, so the pixels inside both
        // form a single run that starts after the larger skip.
        int64_t skip = std::max(entrySkip(uRow, s.dudx, left, right), entrySkip(vRow, s.dvdx, top, bottom));
        if (skip >= s.width)
            continue;
        int64_t u = uRow + skip * s.dudx;
        int64_t v = vRow + skip * s.dvdx;
        // After the skip, one coordinate may already have left its range while entering the other,
        // and a zero or outward step never enters; either way the row has no run.
        if (u < left || u >= right || v < top || v >= bottom)
            continue;
        // The run ends at the first column where either coordinate leaves its range, capped by the
        // pixels left in the row.
        int64_t count = runLength(u, s.dudx, left, right, s.width - skip);
        count = runLength(v, s.dvdx, top, bottom, count);
        uint8_t* d = target + skip * dstBytes;
        // u and v start at or above srcLeft and srcTop, which are not negative, so the shifts give
        // pixels inside the clipped source rectangle.
        for (int64_t i = 0; i < count; ++i, u += s.dudx, v += s.dvdx, d += dstBytes)
            f(d, source + (v >> 13) * sourceStride + (u >> 13) * srcBytes);
    }
}

// transformBlit per pixel (o from 1 to 254 when translucent). Mmx selects the rules of the SIMD
// kernels of the four pairs that have them.
template<Layout Dst, Layout Src, bool Mmx, bool Opaque>
inline void compositePixel(uint8_t* d, const uint8_t* s, uint32_t o)
{
    using namespace detail;
    uint32_t source = loadSource<Src>(s);
    // sA is the top byte, the alpha of an ARGB source; only the Mmx ARGB-onto-RGB path reads it.
    uint32_t sA = source >> 24;
    if constexpr (Dst == Layout::Argb) {
        uint32_t target = loadArgb(d);
        uint32_t out;
        if constexpr (Src == Layout::Argb) {
            if constexpr (Mmx)
                out = Opaque ? mmxArgbOverArgb(target, source) : mmxArgbOverArgbAlpha(target, source, o);
            else if constexpr (Opaque)
                blendArgbOverArgb(out, target, source);
            else
                blendArgbOverArgbAlpha(static_cast<uint8_t>(o), out, target, source);
        } else if constexpr (Opaque) {
            // An opaque RGB or grey source replaces the ARGB destination pixel outright.
            out = source;
        } else if constexpr (Mmx) {
            out = mmxSourceOver(target, source, o);
        } else {
            blendRgbOverArgbAlpha(static_cast<uint8_t>(o), out, target, source);
        }
        storeArgb(d, out);
    } else if constexpr (Src == Layout::Argb) {
        if constexpr (Mmx) {
            if (sA == 0)
                return;
            if (Opaque && sA == 255) {
                storeRgb(d, source);
                return;
            }
            // Translucent weight example: sA 200 at opacity 128 gives 200 * 128 >> 8 = 100.
            uint32_t w = Opaque ? sA : sA * o >> 8;
            for (int c = 0; c < 3; ++c)
                d[c] = mixFloor(d[c], s[c], w);
        } else if constexpr (Opaque) {
            gl::blendArgbOverRgb(d, s);
        } else {
            BlendArgbIntoRgbAlpha(static_cast<uint8_t>(o))(d, s);
        }
    } else if constexpr (Opaque) {
        storeRgb(d, source);
    } else {
        for (int c = 0; c < 3; ++c)
            d[c] = mixFloor(d[c], scaling::channel(source, c), o);
    }
}

template<Layout Dst, Layout Src, bool HasMmxKernels>
void blitPair(const TransformBlitParams& p)
{
    TransformSetup s = buildTransformSetup(p);
    if (!s.valid)
        return;
    // Grey pairs are instantiated without Mmx kernels and always take the portable rules; for the
    // other pairs the check runs once per call, outside the pixel loop.
    bool mmx = HasMmxKernels && mmxKernelsEnabled();
    uint32_t o = static_cast<uint32_t>(p.opacity);
    // Opacities above 254 use the opaque lambdas with o fixed at 255, so the opaque branches are
    // chosen at compile time.
    if (p.opacity >= 255) {
        if (mmx)
            walkRows<Dst, Src>(
                p, s, [](uint8_t* d, const uint8_t* x) { compositePixel<Dst, Src, true, true>(d, x, 255); });
        else
            walkRows<Dst, Src>(
                p, s, [](uint8_t* d, const uint8_t* x) { compositePixel<Dst, Src, false, true>(d, x, 255); });
    } else if (mmx) {
        walkRows<Dst, Src>(p, s, [o](uint8_t* d, const uint8_t* x) { compositePixel<Dst, Src, true, false>(d, x, o); });
    } else {
        walkRows<Dst, Src>(
            p, s, [o](uint8_t* d, const uint8_t* x) { compositePixel<Dst, Src, false, false>(d, x, o); });
    }
}

// transformBlitAdd: the source weight is its alpha (ARGB) or 255, times o / 255 when translucent.
template<Layout Dst, Layout Src>
void addPair(const TransformBlitParams& p)
{
    TransformSetup s = buildTransformSetup(p);
    if (!s.valid)
        return;
    uint32_t o = p.opacity >= 255 ? 255 : static_cast<uint32_t>(p.opacity);
    walkRows<Dst, Src>(p, s, [o](uint8_t* d, const uint8_t* x) {
        uint32_t source = loadSource<Src>(x);
        // Example: an ARGB pixel with alpha 200 at opacity 128 is added with weight 200 * 128 /
        // 255 = 100; an RGB or grey pixel is added with weight 128.
        uint32_t w = Src == Layout::Argb ? source >> 24 : 255;
        if (o < 255)
            w = Src == Layout::Argb ? w * o / 255 : o;
        scaling::addWeighted<Dst>(d, source, w);
    });
}

using PairFunction = void (*)(const TransformBlitParams&);

// [destination RGB, ARGB][source RGB, ARGB, grey]
constexpr PairFunction BlitPairs[2][3] = {
    { blitPair<Layout::Rgb, Layout::Rgb, true>, blitPair<Layout::Rgb, Layout::Argb, true>,
        blitPair<Layout::Rgb, Layout::Grey, false> },
    { blitPair<Layout::Argb, Layout::Rgb, true>, blitPair<Layout::Argb, Layout::Argb, true>,
        blitPair<Layout::Argb, Layout::Grey, false> },
};
// Every pair has an add function here, while the blit table enables Mmx kernels only for RGB and
// ARGB sources.
constexpr PairFunction AddPairs[2][3] = {
    { addPair<Layout::Rgb, Layout::Rgb>, addPair<Layout::Rgb, Layout::Argb>, addPair<Layout::Rgb, Layout::Grey> },
    { addPair<Layout::Argb, Layout::Rgb>, addPair<Layout::Argb, Layout::Argb>, addPair<Layout::Argb, Layout::Grey> },
};

void dispatch(const PairFunction (&pairs)[2][3], Image* dst, const Image* src, const Matrix3& matrix, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity)
{
    // Opacity 0 or below, or a missing image, draws nothing before any setup is built.
    if (opacity <= 0 || !dst || !src)
        return;
    // pairFor yields no function for a format outside the tables, and then nothing is drawn.
    if (PairFunction draw = scaling::pairFor(pairs, dst->format(), src->format()))
        draw(TransformBlitParams { dst, src, matrix, sx, sy, sw, sh, opacity });
}

}

TransformSetup buildTransformSetup(const TransformBlitParams& p)
{
    TransformSetup setup;
    const Image& dst = *p.dst;
    const Image& src = *p.src;
    const float* m = p.matrix.m;
    // Projective matrices would be bounded by their divided corners but sampled without division;
    // only affine ones are drawn.
    if (!(m[2] == 0 && m[5] == 0 && m[8] == 1))
        return setup;
    // N maps source buffer coordinates to destination buffer coordinates.
    Matrix3 toImage { { 1, 0, 0, 0, 1, 0, -static_cast<float>(src.originX()), -static_cast<float>(src.originY()), 1 } };
    // Points are row vectors multiplied on the left. A source buffer point first loses the source
    // origin, then goes through the matrix, then gains the destination origin.
    Matrix3 toBuffer { { 1, 0, 0, 0, 1, 0, static_cast<float>(dst.originX()), static_cast<float>(dst.originY()), 1 } };
    Matrix3 n = imagecompo::multiply(imagecompo::multiply(toImage, p.matrix), toBuffer);

    // The requested rectangle is taken in source buffer coordinates and cut to the pixel array,
    // with 64-bit sums. Example: sx -5, originX 2, sw 20 in a 10-wide source gives rx 0 and rw 10.
    int64_t rx = std::max<int64_t>(int64_t { p.sx } + src.originX(), 0);
    int64_t ry = std::max<int64_t>(int64_t { p.sy } + src.originY(), 0);
    int64_t rw = std::min<int64_t>(int64_t { p.sx } + src.originX() + p.sw, src.width()) - rx;
    int64_t rh = std::min<int64_t>(int64_t { p.sy } + src.originY() + p.sh, src.height()) - ry;
    if (rw <= 0 || rh <= 0)
        return setup;

    // The area: the bounds of the mapped corners (w is 1 at every corner of an affine mapping).
    float fx = static_cast<float>(rx), fy = static_cast<float>(ry);
    float fw = static_cast<float>(rw), fh = static_cast<float>(rh);
    const float corners[4][2] = { { fx, fy }, { fx + fw, fy }, { fx + fw, fy + fh }, { fx, fy + fh } };
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < 4; ++k) {
        float x = corners[k][0] * n.m[0] + corners[k][1] * n.m[3] + n.m[6];
        float y = corners[k][0] * n.m[1] + corners[k][1] * n.m[4] + n.m[7];
        if (!std::isfinite(x) || !std::isfinite(y))
            return setup;
        minX = k == 0 ? x : std::min(minX, x);
        maxX = k == 0 ? x : std::max(maxX, x);
        minY = k == 0 ? y : std::min(minY, y);
        maxY = k == 0 ? y : std::max(maxY, y);
    }
    const auto& clip = dst.clipRect();
    // Each bound is also cut by the clip rectangle and the pixel array; x1 and y1 are exclusive.
    int64_t x0 = std::max({ pixelEdge(minX), int64_t { clip.x }, int64_t { 0 } });
    int64_t x1 = std::min({ pixelEdge(maxX), int64_t { clip.x } + clip.width, int64_t { dst.width() } });
    int64_t y0 = std::max({ pixelEdge(minY), int64_t { clip.y }, int64_t { 0 } });
    int64_t y1 = std::min({ pixelEdge(maxY), int64_t { clip.y } + clip.height, int64_t { dst.height() } });
    if (x1 - x0 <= 0 || y1 - y0 <= 0)
        return setup;

    // The inverse maps destination buffer positions back to source buffer positions, and a matrix
    // without an inverse draws nothing.
    imagecompo::Matrix3Inverse inverse = imagecompo::invertMatrix3x3(n);
    if (!inverse.valid)
        return setup;
    imagecompo::Matrix3i fixed;
    for (int k = 0; k < 9; ++k)
        fixed.m[k] = truncateToInt(inverse.matrix.m[k] * 8192.0f);
    const int32_t* i = fixed.m;

    setup.valid = true;
    // x0..x1 and y0..y1 lie within the destination's size, so the narrowing casts keep the values.
    setup.x = static_cast<int32_t>(x0);
    setup.y = static_cast<int32_t>(y0);
    setup.width = static_cast<int32_t>(x1 - x0);
    setup.height = static_cast<int32_t>(y1 - y0);
    setup.srcLeft = rx * 8192;
    setup.srcTop = ry * 8192;
    setup.srcWidth = rw * 8192;
    setup.srcHeight = rh * 8192;
    // The source position of the pixel centre (x + 0.5, y + 0.5).
    setup.startU = x0 * i[0] + y0 * i[3] + i[6] + i[0] / 2 + i[3] / 2;
    setup.startV = x0 * i[1] + y0 * i[4] + i[7] + i[1] / 2 + i[4] / 2;
    setup.dudx = i[0];
    setup.dvdx = i[1];
    setup.dudy = i[3];
    setup.dvdy = i[4];
    return setup;
}

// The two entries differ only in the table they pass to dispatch.
void transformBlit(Image* dst, const Image* src, const imagecompo::Matrix3& matrix, int32_t sx, int32_t sy, int32_t sw,
    int32_t sh, int32_t opacity)
{
    dispatch(BlitPairs, dst, src, matrix, sx, sy, sw, sh, opacity);
}

void transformBlitAdd(Image* dst, const Image* src, const imagecompo::Matrix3& matrix, int32_t sx, int32_t sy,
    int32_t sw, int32_t sh, int32_t opacity)
{
    dispatch(AddPairs, dst, src, matrix, sx, sy, sw, sh, opacity);
}

}
