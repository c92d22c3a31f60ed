/*
 * Implements the three cross-fades, which replace destination pixels with a mix of two sources.
 * Each entry point packs its arguments into CrossFadeParams and turns image coordinates into
 * buffer coordinates with clipCrossFadeRects. It then checks pixel formats and walks the rows with
 * Rows, choosing a SIMD or plain kernel from the process-wide switches and the detected processor
 * features. crossFade and the RGB case of crossFadeUnion share fadeRgbSources. crossFadeUnion
 * splits the rectangle into a grid of up to nine cells by the two sources' extents, then mixes,
 * blits or clears each cell. Kernels work in buffer coordinates; replace and clear convert back to
 * image coordinates before calling blitReplaceAlpha and setRect.
 */
#include "image/CrossFade.h"

#include "image/Blit.h"
#include "image/BlitPixels.h"
#include "image/CpuFeatures.h"
#include "image/CrossFadeKernels.h"
#include "image/DrawingPrimitives.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <algorithm>

namespace ruvo::image {

// Indexed by (255 - rate + 15) / 16 in fadeRgbSources; with rate from 1 to 254 the index runs from
// 1 to 16.
const uint32_t crossFadeDitherPatterns[17] = {
    0x00000000, 0x88000000, 0x88002200, 0xAA002200, 0xAA00AA00, 0xAA44AA00, 0xAA44AA11, 0xAA55AA11, 0xAA55AA55,
    0xEE55AA55, 0xEE55BB55, 0xFF55BB55, 0xFF55FF55, 0xFFDDFF55, 0xFFDDFF77, 0xFFFFFF77, 0xFFFFFFFF,
};

namespace {

using detail::loadArgb;
using detail::storeArgb;

// The clipped arguments in buffer coordinates; rate (1 to 254) or mask, as the operation needs.
struct CrossFadeParams {
    Image* dst;
    const Image* src1;
    const Image* src2;
    // Positions start as image coordinates and become buffer coordinates in clipCrossFadeRects;
    // 64-bit fields keep the origin additions there from overflowing.
    int64_t x;
    int64_t y;
    int64_t s1x;
    int64_t s1y;
    int64_t s2x;
    int64_t s2y;
    int64_t w;
    int64_t h;
    uint32_t rate;
    const Image* mask;
};

// The three-image clip: origins added, then the destination's clip rectangle (within its array).
// With clipSources, both source rectangles are also kept inside their arrays.
bool clipCrossFadeRects(CrossFadeParams& p, bool clipSources)
{
    const Image& dst = *p.dst;
    // Origins are added first so the clip below compares buffer positions; every later step works
    // in buffer coordinates.
    p.x += dst.originX();
    p.y += dst.originY();
    p.s1x += p.src1->originX();
    p.s1y += p.src1->originY();
    p.s2x += p.src2->originX();
    p.s2y += p.src2->originY();
    const auto& clip = dst.clipRect();
    // The clip rectangle is first narrowed to the buffer, with its end summed in 64 bits. Each cut
    // passes the other two positions along, so the sources move with the destination.
    p.w = cutRun(p.x, p.w, std::max(clip.x, 0), std::min<int64_t>(int64_t { clip.x } + clip.width, dst.width()), p.s1x, p.s2x);
    p.h = cutRun(p.y, p.h, std::max(clip.y, 0), std::min<int64_t>(int64_t { clip.y } + clip.height, dst.height()), p.s1y, p.s2y);
    // Returning here keeps the source cuts from working on an empty run.
    if (p.w <= 0 || p.h <= 0)
        return false;
    // crossFadeUnion passes false: its sources may cover only part of the rectangle, and extentOf
    // finds those parts instead.
    if (clipSources) {
        p.w = cutRun(p.s1x, p.w, 0, p.src1->width(), p.x, p.s2x);
        p.h = cutRun(p.s1y, p.h, 0, p.src1->height(), p.y, p.s2y);
        if (p.w <= 0 || p.h <= 0)
            return false;
        // The second source is cut after the first may already have shortened w and h, so the
        // result lies inside all three arrays.
        p.w = cutRun(p.s2x, p.w, 0, p.src2->width(), p.x, p.s1x);
        p.h = cutRun(p.s2y, p.h, 0, p.src2->height(), p.y, p.s1y);
    }
    return p.w > 0 && p.h > 0;
}

// Three row pointers at the rectangle's top-left corner, each advanced by its own image's stride,
// so images of different widths and formats line up row by row.
struct Rows {
    uint8_t* d;
    const uint8_t* a;
    const uint8_t* b;
    intptr_t dStride;
    intptr_t aStride;
    intptr_t bStride;

    explicit Rows(const CrossFadeParams& p)
        : d(p.dst->pixelAddress(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)))
        , a(p.src1->pixelAddress(static_cast<int32_t>(p.s1x), static_cast<int32_t>(p.s1y)))
        , b(p.src2->pixelAddress(static_cast<int32_t>(p.s2x), static_cast<int32_t>(p.s2y)))
        , dStride(p.dst->stride())
        , aStride(p.src1->stride())
        , bStride(p.src2->stride())
    {
    }

    void next()
    {
        d += dStride;
        a += aStride;
        b += bStride;
    }
};

// c2 + (((c1 - c2) * k) >> 8) with an arithmetic shift, k from 0 to 256.
inline uint8_t mix(uint32_t c1, uint32_t c2, uint32_t k)
{
    // The two weights add to 256, so the result never exceeds 255: c1 = 200, c2 = 100, k = 128
    // gives (25600 + 12800) >> 8 = 150.
    return static_cast<uint8_t>((c1 * k + c2 * (256 - k)) >> 8);
}

// RGB + RGB into RGB or ARGB, every pixel weighted by k (the SIMD rule of crossFade) or by the mask.
template<bool ArgbDst, bool Masked>
void blendRows(const CrossFadeParams& p, uint32_t k)
{
    Rows r(p);
    // The mask is read at image coordinates, undoing the origin that clipCrossFadeRects added;
    // mask bytes of 0 to 255 never reach a weight of 256.
    const uint8_t* m = Masked ? p.mask->pixelAddress(static_cast<int32_t>(p.x - p.dst->originX()),
                                    static_cast<int32_t>(p.y - p.dst->originY()))
                              : nullptr;
    intptr_t mStride = Masked ? p.mask->stride() : 0;
    for (int64_t j = 0; j < p.h; ++j, r.next(), m += mStride) {
        // RGB into RGB with one weight treats the row as w * 3 independent bytes, so the byte
        // kernel takes it; every other case goes pixel by pixel.
        if constexpr (!ArgbDst && !Masked) {
            kernels::crossFadeBytesSse2(r.d, r.a, r.b, static_cast<size_t>(p.w) * 3, k);
            continue;
        }
        for (int64_t i = 0; i < p.w; ++i) {
            uint32_t weight = Masked ? m[i] : k;
            const uint8_t* a = r.a + 3 * i;
            const uint8_t* b = r.b + 3 * i;
            uint8_t* d = r.d + (ArgbDst ? 4 : 3) * i;
            d[0] = mix(a[0], b[0], weight);
            d[1] = mix(a[1], b[1], weight);
            d[2] = mix(a[2], b[2], weight);
            if constexpr (ArgbDst)
                d[3] = 255;
        }
    }
}

// The plain crossFade: each pixel from one source, chosen by the pattern bit of its buffer position.
template<bool ArgbDst>
void ditherRows(const CrossFadeParams& p, uint32_t pattern)
{
    Rows r(p);
    for (int64_t j = 0; j < p.h; ++j, r.next()) {
        // Buffer row y takes byte 3 - y mod 4 of the pattern: buffer row 5 uses byte 2, bits 23 to
        // 16.
        uint32_t rowBits = pattern >> (8 * (3 - (p.y + j) % 4)) & 0xFF;
        for (int64_t i = 0; i < p.w; ++i) {
            // Column x uses bit 7 - x mod 8, so the pattern repeats every 8 columns and 4 rows of
            // the buffer.
            bool first = rowBits >> (7 - (p.x + i) % 8) & 1;
            const uint8_t* s = first ? r.a + 3 * i : r.b + 3 * i;
            uint8_t* d = r.d + (ArgbDst ? 4 : 3) * i;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if constexpr (ArgbDst)
                d[3] = 255;
        }
    }
}

bool isRgbOrArgb(PixelFormat f)
{
    return f == PixelFormat::BRGB || f == PixelFormat::BARGB;
}

// crossFade step 4 and 5 for RGB sources: the SIMD blend or the dither.
void fadeRgbSources(const CrossFadeParams& p)
{
    bool argb = p.dst->format() == PixelFormat::BARGB;
    // rate counts toward the second source while the weight k counts toward the first: rate 1
    // gives k = 254, and rate 254 gives k = 1.
    uint32_t k = 255 - p.rate;
    if (mmxKernelsEnabled()) {
        argb ? blendRows<true, false>(p, k) : blendRows<false, false>(p, k);
    } else {
        // k = 127 (rate 128) picks entry (127 + 15) / 16 = 8; k = 254 picks entry 16, with all
        // bits set, so only the first source shows.
        uint32_t pattern = crossFadeDitherPatterns[(k + 15) / 16];
        argb ? ditherRows<true>(p, pattern) : ditherRows<false>(p, pattern);
    }
}

// The cell mix of two ARGB pixels.
uint32_t cellPlain(uint32_t p1, uint32_t p2, uint32_t target, uint32_t rate)
{
    // Each source's weight is its alpha times its share of 255. When both alphas are 0, total is 0
    // and the destination keeps its colour with alpha 0.
    uint32_t w1 = (p1 >> 24) * (255 - rate);
    uint32_t w2 = (p2 >> 24) * rate;
    uint32_t total = w1 + w2;
    if (total == 0)
        return target & 0x00FFFFFFu;
    // Alpha is total / 255, truncated. Colours are alpha-weighted averages, truncated. Both opaque
    // at rate 128: total = 255 * 127 + 255 * 128 = 65025, alpha 255, and channels 0 and 255 give
    // 255 * 32640 / 65025 = 128.
    uint32_t out = total / 255 << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((p1 >> shift & 0xFF) * w1 + (p2 >> shift & 0xFF) * w2) / total << shift;
    return out;
}

// Same weights as cellPlain, but each division multiplies by floor((2^32 - 1) / total) and keeps
// the top 32 bits. This can come out one low: an opaque channel of 255 against alpha 0 at rate 100
// gives total 39525, reciprocal 108664 and 254, where cellPlain gives 255.
uint32_t cellMmx(uint32_t p1, uint32_t p2, uint32_t target, uint32_t rate)
{
    uint32_t w1 = (p1 >> 24) * (255 - rate);
    uint32_t w2 = (p2 >> 24) * rate;
    uint32_t total = w1 + w2;
    if (total == 0)
        return target & 0x00FFFFFFu;
    uint64_t reciprocal = 0xFFFFFFFFu / total;
    // (257 * total + 256) >> 16 approximates total / 255; total 39525 gives 155, as cellPlain
    // does.
    uint32_t out = ((257 * total + 256) >> 16) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint64_t sum = uint64_t { p1 >> shift & 0xFF } * w1 + uint64_t { p2 >> shift & 0xFF } * w2;
        out |= static_cast<uint32_t>((sum * reciprocal) >> 32) << shift;
    }
    return out;
}

enum class CellKernel { Plain, Mmx, Sse };

template<CellKernel K>
void cellRowsArgbArgb(const CrossFadeParams& p)
{
    Rows r(p);
    for (int64_t j = 0; j < p.h; ++j, r.next()) {
        for (int64_t i = 0; i < p.w; ++i) {
            uint32_t p1 = loadArgb(r.a + 4 * i);
            uint32_t p2 = loadArgb(r.b + 4 * i);
            uint8_t* d = r.d + 4 * i;
            uint32_t out;
            // Plain runs cellPlain on every pixel. The other kernels first take the shortcuts
            // below, which the SSE cell kernel depends on, since it leaves both-opaque and
            // both-transparent pairs to its caller.
            if constexpr (K == CellKernel::Plain) {
                out = cellPlain(p1, p2, loadArgb(d), p.rate);
            } else if ((p1 & p2) >> 24 == 255) {
                // Both opaque: c1 + (((c2 - c1) * rate) >> 8) on all four bytes.
                out = 0;
                // Alpha is mixed too and stays 255. This shortcut weighs by 256 - rate and rate,
                // so at rate 128 channels 0 and 255 give 127, where cellPlain gives 128.
                for (int shift = 0; shift < 32; shift += 8)
                    out |= uint32_t { mix(p2 >> shift & 0xFF, p1 >> shift & 0xFF, p.rate) } << shift;
            } else if ((p1 | p2) >> 24 == 0) {
                // With both alphas 0 the destination keeps its colour and gets alpha 0, the same
                // result cellPlain and cellMmx give for total 0.
                out = loadArgb(d) & 0x00FFFFFFu;
            } else if constexpr (K == CellKernel::Mmx) {
                out = cellMmx(p1, p2, loadArgb(d), p.rate);
            } else {
                out = kernels::crossFadeCellSse(p1, p2, p.rate);
            }
            storeArgb(d, out);
        }
    }
}

// One ARGB and one RGB source: the ARGB alpha is not used; c1 + (c2 - c1) * rate / 255 truncating
// toward zero, alpha 255.
template<bool ArgbFirst>
void cellRowsMixed(const CrossFadeParams& p)
{
    Rows r(p);
    constexpr int aBytes = ArgbFirst ? 4 : 3;
    constexpr int bBytes = ArgbFirst ? 3 : 4;
    // rate is signed so that b[c] - a[c] stays negative and the division truncates toward zero: a
    // = 100, b = 0, rate 128 gives 100 + (-12800 / 255) = 100 - 50 = 50.
    int32_t rate = static_cast<int32_t>(p.rate);
    for (int64_t j = 0; j < p.h; ++j, r.next()) {
        for (int64_t i = 0; i < p.w; ++i) {
            const uint8_t* a = r.a + aBytes * i;
            const uint8_t* b = r.b + bBytes * i;
            uint8_t* d = r.d + 4 * i;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(a[c] + (b[c] - a[c]) * rate / 255);
            d[3] = 255;
        }
    }
}

bool sseCellKernelEnabled()
{
#if defined(__SSE2__)
    // Needs SSE2 at compile time, the switch set, and the SSE bit usable on this processor and
    // system.
    return useSseKernels != 0 && (cpuFeatures().usable & CpuFeatures::Sse) != 0;
#else
    return false;
#endif
}

// The cell mix of crossFadeUnion over a cell in buffer coordinates that lies inside the clip and
// both sources; rate from 1 to 254. Only ARGB destinations are drawn.
void crossFadeCell(const CrossFadeParams& p)
{
    // A destination that is not ARGB leaves the cell untouched.
    if (p.dst->format() != PixelFormat::BARGB)
        return;
    bool argb1 = p.src1->format() == PixelFormat::BARGB;
    bool argb2 = p.src2->format() == PixelFormat::BARGB;
    if (argb1 && argb2) {
        // For two ARGB sources the SSE kernel is preferred over the MMX one, with the plain one as
        // fallback. Mixed pairs ignore the ARGB alpha, and two RGB sources take the crossFade
        // path.
        if (sseCellKernelEnabled())
            cellRowsArgbArgb<CellKernel::Sse>(p);
        else if (mmxKernelsEnabled())
            cellRowsArgbArgb<CellKernel::Mmx>(p);
        else
            cellRowsArgbArgb<CellKernel::Plain>(p);
    } else if (argb1) {
        cellRowsMixed<true>(p);
    } else if (argb2) {
        cellRowsMixed<false>(p);
    } else {
        fadeRgbSources(p);
    }
}

// Half-open rectangle in buffer coordinates: right and bottom are one past the last pixel.
struct Extent {
    int64_t left;
    int64_t top;
    int64_t right;
    int64_t bottom;

    bool empty() const { return left >= right || top >= bottom; }
    bool contains(int64_t x, int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The part of the destination rectangle whose source position lies inside the source's array.
Extent extentOf(const CrossFadeParams& p, const Image& src, int64_t sx, int64_t sy)
{
    // A negative source position moves the start right by that amount: p.x = 10, sx = -3, p.w = 20
    // and source width 12 give left 13 and right 25, covering source columns 0 to 11. A source
    // position past the array gives a negative width and an empty extent.
    int64_t left = p.x + std::max<int64_t>(sx, 0) - sx;
    int64_t top = p.y + std::max<int64_t>(sy, 0) - sy;
    int64_t width = std::min<int64_t>(sx + p.w, src.width()) - std::max<int64_t>(sx, 0);
    int64_t height = std::min<int64_t>(sy + p.h, src.height()) - std::max<int64_t>(sy, 0);
    return { left, top, left + width, top + height };
}

}

void crossFade(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y, int32_t s2x,
    int32_t s2y, int32_t w, int32_t h, int32_t rate)
{
    if (rate <= 0) {
        blit(dst, src1, x, y, s1x, s1y, w, h);
        return;
    }
    if (rate >= 255) {
        blit(dst, src2, x, y, s2x, s2y, w, h);
        return;
    }
    // From here rate lies between 1 and 254, the range that fadeRgbSources and its dither index
    // expect.
    if (!dst || !src1 || !src2)
        return;
    CrossFadeParams p { dst, src1, src2, x, y, s1x, s1y, s2x, s2y, w, h, static_cast<uint32_t>(rate), nullptr };
    if (!clipCrossFadeRects(p, true))
        return;
    // Formats are checked after clipping; any other combination, like an empty clip, draws
    // nothing.
    if (!isRgbOrArgb(dst->format()) || src1->format() != PixelFormat::BRGB || src2->format() != PixelFormat::BRGB)
        return;
    fadeRgbSources(p);
}

void crossFadeMasked(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y,
    int32_t s2x, int32_t s2y, int32_t w, int32_t h, const Image* mask)
{
    if (!dst || !src1 || !src2 || !mask)
        return;
    CrossFadeParams p { dst, src1, src2, x, y, s1x, s1y, s2x, s2y, w, h, 0, mask };
    if (!clipCrossFadeRects(p, true))
        return;
    // The mask is read at the destination's image positions (the caller's own coordinates, the
    // same wherever the destination's origin puts them in its buffer), cut to the mask's array.
    const int64_t maskLeft = std::max<int64_t>(dst->originX() - p.x, 0);
    const int64_t maskTop = std::max<int64_t>(dst->originY() - p.y, 0);
    // Columns before image x 0 have no mask pixel. Destination origin 8 and clipped p.x 5 give
    // maskLeft 3, so all three x positions move right by 3 and w shrinks by 3.
    p.x += maskLeft, p.s1x += maskLeft, p.s2x += maskLeft, p.w -= maskLeft;
    p.y += maskTop, p.s1y += maskTop, p.s2y += maskTop, p.h -= maskTop;
    // The run is then capped at the mask's far edge, measured from the image position p.x -
    // originX.
    p.w = std::min<int64_t>(p.w, mask->width() - (p.x - dst->originX()));
    p.h = std::min<int64_t>(p.h, mask->height() - (p.y - dst->originY()));
    if (p.w <= 0 || p.h <= 0 || mask->format() != PixelFormat::BS)
        return;
    if (!isRgbOrArgb(dst->format()) || src1->format() != PixelFormat::BRGB || src2->format() != PixelFormat::BRGB)
        return;
    // The k argument is ignored when Masked; each pixel's weight is its mask byte.
    if (dst->format() == PixelFormat::BARGB)
        blendRows<true, true>(p, 0);
    else
        blendRows<false, true>(p, 0);
}

void crossFadeUnion(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y,
    int32_t s2x, int32_t s2y, int32_t w, int32_t h, int32_t rate)
{
    // After clamping, 0 and 255 make one source absent below instead of falling back to a blit.
    rate = std::clamp(rate, 0, 255);
    if (!dst || !src1 || !src2)
        return;
    CrossFadeParams p { dst, src1, src2, x, y, s1x, s1y, s2x, s2y, w, h, static_cast<uint32_t>(rate), nullptr };
    if (!clipCrossFadeRects(p, false))
        return;
    // Because clipSources was false, each extent is the part of the clipped rectangle that its
    // source actually covers.
    Extent r1 = extentOf(p, *src1, p.s1x, p.s1y);
    Extent r2 = extentOf(p, *src2, p.s2x, p.s2y);
    bool first = !r1.empty() && rate != 255;
    bool second = !r2.empty() && rate != 0;
    // Draws part of the destination (buffer coordinates) from one source with blitReplaceAlpha.
    auto replace = [&](const Image* src, int64_t sx, int64_t sy, int64_t cx, int64_t cy, int64_t cw, int64_t ch, int32_t opacity) {
        // Converts buffer positions back to image coordinates for blitReplaceAlpha. The source
        // position is the source's buffer position plus the offset cx - p.x, minus the source's
        // origin.
        blitReplaceAlpha(dst, src, static_cast<int32_t>(cx - dst->originX()), static_cast<int32_t>(cy - dst->originY()),
            static_cast<int32_t>(sx + cx - p.x - src->originX()), static_cast<int32_t>(sy + cy - p.y - src->originY()),
            static_cast<int32_t>(cw), static_cast<int32_t>(ch), opacity);
    };
    // Empty strips, which the grid and the border strips often produce, skip setRect.
    auto clear = [&](int64_t cx, int64_t cy, int64_t cw, int64_t ch) {
        if (cw > 0 && ch > 0)
            setRect(dst, static_cast<int32_t>(cx - dst->originX()), static_cast<int32_t>(cy - dst->originY()),
                static_cast<int32_t>(cw), static_cast<int32_t>(ch), 0);
    };
    // box collects the drawn area and stays empty when neither source is drawn.
    Extent box { 0, 0, 0, 0 };
    if (second && !first) {
        replace(src2, p.s2x, p.s2y, r2.left, r2.top, r2.right - r2.left, r2.bottom - r2.top, rate);
        box = r2;
    } else if (first && !second) {
        replace(src1, p.s1x, p.s1y, r1.left, r1.top, r1.right - r1.left, r1.bottom - r1.top, 255 - rate);
        box = r1;
    } else if (first && second) {
        box = { std::min(r1.left, r2.left), std::min(r1.top, r2.top), std::max(r1.right, r2.right), std::max(r1.bottom, r2.bottom) };
        // The four edges are the two lefts and two rights in sorted order, so each extent's edges
        // are grid lines and every cell lies wholly inside or outside each extent. Testing a
        // cell's top-left corner is therefore enough to classify it. Overlapping 0..10 and 5..20
        // give 0, 5, 10, 20; disjoint 0..4 and 8..12 give 0, 4, 8, 12, with the gap as the middle
        // column.
        const int64_t columns[4] = { box.left, std::min(std::max(r1.left, r2.left), std::min(r1.right, r2.right)),
            std::max(std::max(r1.left, r2.left), std::min(r1.right, r2.right)), box.right };
        const int64_t rows[4] = { box.top, std::min(std::max(r1.top, r2.top), std::min(r1.bottom, r2.bottom)),
            std::max(std::max(r1.top, r2.top), std::min(r1.bottom, r2.bottom)), box.bottom };
        for (int band = 0; band < 3; ++band) {
            int64_t cy = rows[band];
            int64_t ch = rows[band + 1] - cy;
            // Zero-height bands and zero-width columns occur where edges coincide, and are
            // skipped.
            for (int cell = 0; cell < 3 && ch > 0; ++cell) {
                int64_t cx = columns[cell];
                int64_t cw = columns[cell + 1] - cx;
                if (cw <= 0)
                    continue;
                bool in1 = r1.contains(cx, cy);
                bool in2 = r2.contains(cx, cy);
                if (in1 && in2) {
                    // The cell's source positions move by its offset from the rectangle's corner.
                    CrossFadeParams c { dst, src1, src2, cx, cy, p.s1x + cx - p.x, p.s1y + cy - p.y, p.s2x + cx - p.x,
                        p.s2y + cy - p.y, cw, ch, static_cast<uint32_t>(rate), nullptr };
                    crossFadeCell(c);
                } else if (in1) {
                    replace(src1, p.s1x, p.s1y, cx, cy, cw, ch, 255 - rate);
                } else if (in2) {
                    replace(src2, p.s2x, p.s2y, cx, cy, cw, ch, rate);
                } else {
                    // Cells in neither extent, such as the gap between disjoint sources or a
                    // corner of the box, are cleared.
                    clear(cx, cy, cw, ch);
                }
            }
        }
    }
    // Everything of the rectangle outside the box is cleared.
    if (box.empty()) {
        clear(p.x, p.y, p.w, p.h);
        return;
    }
    // The box lies inside the rectangle, so these four strips (above, left, right, below) cover
    // the rest without overlap.
    clear(p.x, p.y, p.w, box.top - p.y);
    clear(p.x, box.top, box.left - p.x, box.bottom - box.top);
    clear(box.right, box.top, p.x + p.w - box.right, box.bottom - box.top);
    clear(p.x, box.bottom, p.w, p.y + p.h - box.bottom);
}

}
