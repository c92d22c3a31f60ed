#include "image/StretchBlit.h"

#include "image/Blit.h"
#include "image/BlitPixels.h"
#include "image/CpuFeatures.h"
#include "image/Image.h"
#include "image/NormalBlend.h"
#include "image/PixelFormat.h"
#include "image/ScalingPixels.h"
#include "image/SubpixelFilter.h"

#include <algorithm>
#include <vector>

namespace ruvo::image {

namespace {

using scaling::Layout;
using scaling::loadSource;
using scaling::pixelBytes;

// stretchBlitAlpha per pixel: the formulas of blit (opaque) and blitAlpha (translucent, o from 1 to
// 254) for the pair. Mmx selects the rules of the SIMD kernels of the pairs that have them.
template<Layout Dst, Layout Src, bool Mmx, bool Opaque>
inline void alphaPixel(uint8_t* d, const uint8_t* s, uint32_t o)
{
    using namespace detail;
    uint32_t source = loadSource<Src>(s);
    uint32_t sA = source >> 24;
    if constexpr (Dst == Layout::Rgb) {
        if constexpr (Src == Layout::Argb) {
            if (sA == 0)
                return;
            // The opaque SIMD kernel has no copy shortcut for alpha 255.
            if (Opaque && !Mmx && sA == 255) {
                storeRgb(d, source);
                return;
            }
            uint32_t w = Opaque ? sA : sA * o >> 8;
            for (int c = 0; c < 3; ++c)
                d[c] = mixFloor(d[c], s[c], w);
        } else if constexpr (Opaque) {
            storeRgb(d, source);
        } else {
            for (int c = 0; c < 3; ++c)
                d[c] = mixFloor(d[c], scaling::channel(source, c), o);
        }
    } else {
        uint32_t target = loadArgb(d);
        uint32_t out;
        if constexpr (Src == Layout::Argb) {
            if constexpr (Mmx)
                out = Opaque ? mmxArgbOverArgb(target, source) : mmxArgbOverArgbAlpha(target, source, o);
            else
                out = Opaque ? sourceOver(target, source, sA) : sourceOver(target, source, sA * o / 255);
        } else if constexpr (Opaque) {
            out = source;
        } else if constexpr (Mmx) {
            out = mmxSourceOver(target, source, o);
        } else {
            out = sourceOver(target, source, o);
        }
        storeArgb(d, out);
    }
}

// stretchBlitAddAlpha per pixel: the formulas of blitAdd and blitAddAlpha, except that RGB onto RGB
// always adds (s * o) >> 8, with o = 255 when opaque.
template<Layout Dst, Layout Src, bool Opaque>
inline void addPixel(uint8_t* d, const uint8_t* s, uint32_t o)
{
    uint32_t source = loadSource<Src>(s);
    uint32_t sA = source >> 24;
    if constexpr (Dst == Layout::Rgb && Src == Layout::Rgb) {
        uint32_t op = Opaque ? 255 : o;
        for (int c = 0; c < 3; ++c) {
            uint32_t sum = d[c] + (s[c] * op >> 8);
            d[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    } else {
        // The weight of the source: its alpha (ARGB) or 255, times the opacity / 255 when translucent.
        uint32_t w = Src == Layout::Argb ? sA : 255;
        if (!Opaque)
            w = Src == Layout::Argb ? sA * o / 255 : o;
        scaling::addWeighted<Dst>(d, source, w);
    }
}

// Source offsets of the drawn columns (or rows) first to end - 1 of a rectangle of size dst over a
// source run of size src starting at start: start + floor(j * src / dst), stepped by an error term.
std::vector<intptr_t> lookupTable(int32_t first, int32_t end, int32_t dst, int32_t src, int32_t start, intptr_t unit)
{
    std::vector<intptr_t> table(static_cast<size_t>(end - first));
    int64_t q = int64_t { first } * src / dst;
    int64_t r = int64_t { first } * src % dst;
    int64_t stepQ = src / dst;
    int64_t stepR = src % dst;
    for (auto& entry : table) {
        entry = static_cast<intptr_t>(start + q) * unit;
        q += stepQ;
        r += stepR;
        if (r >= dst) {
            r -= dst;
            ++q;
        }
    }
    return table;
}

// The nearest-neighbour row walk shared by every stretch kernel.
template<Layout Dst, Layout Src, class PixelFunction>
void stretchRows(const StretchParams& p, PixelFunction pixel)
{
    constexpr int dstBytes = pixelBytes(Dst);
    auto columns = lookupTable(p.left, p.dw - p.right, p.dw, p.sw, p.sx, pixelBytes(Src));
    auto rows = lookupTable(p.top, p.dh - p.bottom, p.dh, p.sh, p.sy, p.src->stride());
    const uint8_t* source = p.src->pixelAddress(0, 0);
    uint8_t* target = p.dst->pixelAddress(p.dx + p.left, p.dy + p.top);
    int32_t stride = p.dst->stride();
    for (intptr_t rowOffset : rows) {
        const uint8_t* sourceRow = source + rowOffset;
        uint8_t* d = target;
        for (intptr_t column : columns) {
            pixel(d, sourceRow + column);
            d += dstBytes;
        }
        target += stride;
    }
}

// Translucent RGB onto RGB on the SIMD path: each row's looked-up pixels are gathered into a line,
// then blended 16 bytes per step (the same bytes as the per-pixel rule).
void blendRowsRgbSimd(const StretchParams& p)
{
    auto columns = lookupTable(p.left, p.dw - p.right, p.dw, p.sw, p.sx, 3);
    auto rows = lookupTable(p.top, p.dh - p.bottom, p.dh, p.sh, p.sy, p.src->stride());
    std::vector<uint8_t> line(columns.size() * 3);
    const uint8_t* source = p.src->pixelAddress(0, 0);
    uint8_t* target = p.dst->pixelAddress(p.dx + p.left, p.dy + p.top);
    int32_t stride = p.dst->stride();
    for (intptr_t rowOffset : rows) {
        const uint8_t* sourceRow = source + rowOffset;
        uint8_t* out = line.data();
        for (intptr_t column : columns) {
            detail::storeRgb(out, detail::loadRgb(sourceRow + column));
            out += 3;
        }
        subpixel::blendBytesSse2(target, line.data(), line.size(), static_cast<uint32_t>(p.opacity));
        target += stride;
    }
}

template<Layout Dst, Layout Src, bool HasMmxKernels>
void stretchAlphaPair(const StretchParams& p)
{
    bool mmx = HasMmxKernels && mmxKernelsEnabled();
    uint32_t o = static_cast<uint32_t>(p.opacity);
    if constexpr (Dst == Layout::Rgb && Src == Layout::Rgb) {
        if (mmx && p.opacity < 255) {
            blendRowsRgbSimd(p);
            return;
        }
    }
    if (p.opacity >= 255) {
        if (mmx)
            stretchRows<Dst, Src>(p, [](uint8_t* d, const uint8_t* s) { alphaPixel<Dst, Src, true, true>(d, s, 255); });
        else
            stretchRows<Dst, Src>(
                p, [](uint8_t* d, const uint8_t* s) { alphaPixel<Dst, Src, false, true>(d, s, 255); });
    } else if (mmx) {
        stretchRows<Dst, Src>(p, [o](uint8_t* d, const uint8_t* s) { alphaPixel<Dst, Src, true, false>(d, s, o); });
    } else {
        stretchRows<Dst, Src>(p, [o](uint8_t* d, const uint8_t* s) { alphaPixel<Dst, Src, false, false>(d, s, o); });
    }
}

template<Layout Dst, Layout Src>
void stretchAddPair(const StretchParams& p)
{
    uint32_t o = static_cast<uint32_t>(p.opacity);
    if (p.opacity >= 255)
        stretchRows<Dst, Src>(p, [](uint8_t* d, const uint8_t* s) { addPixel<Dst, Src, true>(d, s, 255); });
    else
        stretchRows<Dst, Src>(p, [o](uint8_t* d, const uint8_t* s) { addPixel<Dst, Src, false>(d, s, o); });
}

using PairFunction = void (*)(const StretchParams&);

// The six pairs of the compositing and additive stretches: [destination RGB, ARGB][source RGB, ARGB, grey].
constexpr PairFunction AlphaPairs[2][3] = {
    { stretchAlphaPair<Layout::Rgb, Layout::Rgb, true>, stretchAlphaPair<Layout::Rgb, Layout::Argb, true>,
        stretchAlphaPair<Layout::Rgb, Layout::Grey, false> },
    { stretchAlphaPair<Layout::Argb, Layout::Rgb, true>, stretchAlphaPair<Layout::Argb, Layout::Argb, true>,
        stretchAlphaPair<Layout::Argb, Layout::Grey, false> },
};
constexpr PairFunction AddPairs[2][3] = {
    { stretchAddPair<Layout::Rgb, Layout::Rgb>, stretchAddPair<Layout::Rgb, Layout::Argb>,
        stretchAddPair<Layout::Rgb, Layout::Grey> },
    { stretchAddPair<Layout::Argb, Layout::Rgb>, stretchAddPair<Layout::Argb, Layout::Argb>,
        stretchAddPair<Layout::Argb, Layout::Grey> },
};

// Destination pixel = the average of the source block it covers, per channel, truncated. The cut
// amounts round up, so the block of the last drawn column (row) ends inside the source array.
void averageRgb(const StretchParams& p)
{
    int32_t columns = p.dw - p.left - p.right;
    int32_t rows = p.dh - p.top - p.bottom;
    auto blockStarts = [](int32_t first, int32_t count, int32_t dst, int32_t src, int32_t start) {
        std::vector<int32_t> starts(static_cast<size_t>(count) + 1);
        for (int32_t k = 0; k <= count; ++k)
            starts[k] = static_cast<int32_t>(start + (int64_t { first } + k) * src / dst);
        return starts;
    };
    auto xs = blockStarts(p.left, columns, p.dw, p.sw, p.sx);
    auto ys = blockStarts(p.top, rows, p.dh, p.sh, p.sy);
    const uint8_t* source = p.src->pixelAddress(0, 0);
    int32_t srcStride = p.src->stride();
    uint8_t* target = p.dst->pixelAddress(p.dx + p.left, p.dy + p.top);
    int32_t dstStride = p.dst->stride();
    for (int32_t i = 0; i < rows; ++i, target += dstStride) {
        uint8_t* d = target;
        for (int32_t j = 0; j < columns; ++j, d += 3) {
            uint64_t sum[3] = { 0, 0, 0 };
            for (int32_t y = ys[i]; y < ys[i + 1]; ++y) {
                const uint8_t* s = source + static_cast<intptr_t>(y) * srcStride + xs[j] * 3;
                for (int32_t x = xs[j]; x < xs[j + 1]; ++x, s += 3) {
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                }
            }
            uint64_t count = static_cast<uint64_t>(ys[i + 1] - ys[i]) * static_cast<uint64_t>(xs[j + 1] - xs[j]);
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
}

// One axis of clipStretchRects. Source runs that lie wholly outside the array leave nothing, which
// also keeps the products below within 64 bits.
bool cutAxis(int64_t position, int32_t size, int64_t sourcePosition, int32_t sourceSize, int32_t extent,
    int64_t clipLow, int64_t clipHigh, int64_t& low, int64_t& high)
{
    if (sourcePosition <= -int64_t { sourceSize } || sourcePosition >= extent)
        return false;
    low = 0;
    if (sourcePosition < 0)
        low = (sourceSize - 1 + (-sourcePosition) * size) / sourceSize;
    if (position + low < clipLow)
        low = clipLow - position;
    high = 0;
    if (sourcePosition + sourceSize > extent)
        high = (sourceSize - 1 + (sourcePosition + sourceSize - extent) * size) / sourceSize;
    if (position + size - high > clipHigh)
        high = position + size - clipHigh;
    return size - low - high > 0;
}

bool prepare(StretchParams& p)
{
    return clipStretchRects(
        *p.dst, *p.src, p.dx, p.dy, p.dw, p.dh, p.sx, p.sy, p.sw, p.sh, p.left, p.top, p.right, p.bottom);
}

using SameSizeBlit = void (*)(Image*, const Image*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);

// The translucent stretches: equal sizes are the blit of the same name, other sizes draw through the
// function of the format pair.
void stretchThroughPairs(const PairFunction (&pairs)[2][3], SameSizeBlit sameSize, Image* dst, const Image* src,
    int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t opacity)
{
    if (!dst || !src)
        return;
    if (dw == sw && dh == sh) {
        sameSize(dst, src, dx, dy, sx, sy, dw, dh, opacity);
        return;
    }
    if (opacity <= 0)
        return;
    StretchParams p { dst, src, dx, dy, dw, dh, sx, sy, sw, sh, 0, 0, 0, 0, std::min(opacity, 255) };
    PairFunction draw = scaling::pairFor(pairs, dst->format(), src->format());
    if (draw && prepare(p))
        draw(p);
}

}

bool clipStretchRects(const Image& dst, const Image& src, int32_t& dx, int32_t& dy, int32_t dw, int32_t dh, int32_t& sx,
    int32_t& sy, int32_t sw, int32_t sh, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return false;
    int64_t pdx = int64_t { dx } + dst.originX();
    int64_t pdy = int64_t { dy } + dst.originY();
    int64_t psx = int64_t { sx } + src.originX();
    int64_t psy = int64_t { sy } + src.originY();
    // The destination is bounded by its clip rectangle and by its pixel array.
    const auto& clip = dst.clipRect();
    int64_t clipLeft = std::max<int64_t>(clip.x, 0);
    int64_t clipRight = std::min<int64_t>(int64_t { clip.x } + clip.width, dst.width());
    int64_t clipTop = std::max<int64_t>(clip.y, 0);
    int64_t clipBottom = std::min<int64_t>(int64_t { clip.y } + clip.height, dst.height());
    int64_t l, r, t, b;
    if (!cutAxis(pdx, dw, psx, sw, src.width(), clipLeft, clipRight, l, r)
        || !cutAxis(pdy, dh, psy, sh, src.height(), clipTop, clipBottom, t, b))
        return false;
    // With something left to draw, every value lies within its rectangle and fits 32 bits.
    dx = static_cast<int32_t>(pdx);
    dy = static_cast<int32_t>(pdy);
    sx = static_cast<int32_t>(psx);
    sy = static_cast<int32_t>(psy);
    left = static_cast<int32_t>(l);
    right = static_cast<int32_t>(r);
    top = static_cast<int32_t>(t);
    bottom = static_cast<int32_t>(b);
    return true;
}

void stretchBlitAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity)
{
    stretchThroughPairs(AlphaPairs, blitAlpha, dst, src, dx, dy, dw, dh, sx, sy, sw, sh, opacity);
}

void stretchBlit(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
    int32_t sw, int32_t sh)
{
    if (!dst || !src)
        return;
    if (dw == sw && dh == sh) {
        blit(dst, src, dx, dy, sx, sy, dw, dh);
        return;
    }
    if (dst->format() != PixelFormat::BRGB || src->format() != PixelFormat::BRGB)
        return;
    StretchParams p { dst, src, dx, dy, dw, dh, sx, sy, sw, sh, 0, 0, 0, 0, 255 };
    if (!prepare(p))
        return;
    if (dw < sw && dh < sh && sw >= 2 && sh >= 2)
        averageRgb(p);
    else
        stretchRows<Layout::Rgb, Layout::Rgb>(
            p, [](uint8_t* d, const uint8_t* s) { detail::storeRgb(d, detail::loadRgb(s)); });
}

void stretchBlitAddAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity)
{
    stretchThroughPairs(AddPairs, blitAddAlpha, dst, src, dx, dy, dw, dh, sx, sy, sw, sh, opacity);
}

}
