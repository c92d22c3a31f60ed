/*
 * Public blit entry points reject null images and, where they apply, non-positive opacities, then
 * clip a by-value copy of BlitParams. They look up the destination/source format pair in the
 * constant table kPairs and call that pair's function for the requested operation. Each table
 * function picks a row kernel by opacity, with 255 selecting the opaque kernel. For bitmap pairs,
 * runKernel then chooses the SIMD variant when it is enabled and splits the rows into bands unless
 * the two images' bytes overlap. A pair or operation with no table entry draws nothing, while
 * blitTinted, blitTilePattern and mapThroughRamp clip and dispatch on their own.
 */
#include "image/Blit.h"

#include "image/BlitKernels.h"
#include "image/CpuFeatures.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBI.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"
#include "image/RampTable.h"
#include "image/RowBands.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ruvo::image {

namespace {

using kernels::RowKernel;

// The bytes from the first to the last pixel of the rectangle's rows, in either row order.
std::pair<uintptr_t, uintptr_t> rowSpan(const Image& image, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The first and last rows are both looked up and ordered with min and max, because when the
    // last row sits at the lower address the span would otherwise come out inverted; the high end
    // adds one row of pixel bytes past the higher row start.
    auto first = reinterpret_cast<uintptr_t>(image.pixelAddress(x, y));
    auto last = reinterpret_cast<uintptr_t>(image.pixelAddress(x, y + height - 1));
    return { std::min(first, last), std::max(first, last) + static_cast<uintptr_t>(width) * image.bytesPerPixel() };
}

// True when the clipped source and destination rows may share bytes (an image drawn onto itself or
// onto a view of its pixels): such blits run top to bottom in one pass.
bool sharesMemory(const BlitParams& p)
{
    auto [dstLow, dstHigh] = rowSpan(*p.dst, p.dx, p.dy, p.width, p.height);
    auto [srcLow, srcHigh] = rowSpan(*p.src, p.sx, p.sy, p.width, p.height);
    // Half-open overlap test: the spans share a byte only when each one starts below the other's
    // end. Example: spans 100..160 and 150..210 overlap, since 100 < 210 and 150 < 160, while
    // 100..160 and 160..220 do not.
    return dstLow < srcHigh && srcLow < dstHigh;
}

// Runs a bitmap-to-bitmap kernel over the clipped rectangle: the SIMD kernel when there is one and
// the SIMD kernels are enabled, else the plain one.
void runKernel(const BlitParams& p, RowKernel plain, RowKernel simd = nullptr)
{
    // The SIMD variant is used only when the caller passed one and mmxKernelsEnabled reports true;
    // a null simd always leaves the plain kernel.
    RowKernel kernel = simd && mmxKernelsEnabled() ? simd : plain;
    const auto opacity = static_cast<uint8_t>(p.opacity);
    // Overlapping images skip the banding and give the kernel every row in one call, so the rows
    // are handled in a single top-to-bottom pass.
    if (sharesMemory(p)) {
        kernel(p.dst->pixelAddress(p.dx, p.dy), p.dst->stride(), p.src->pixelAddress(p.sx, p.sy), p.src->stride(),
            p.width, p.height, opacity);
        return;
    }
    // Every row depends on its own pixels only: bands of rows give the bytes of one pass.
    runRowBands(p.width, p.height, [&](int32_t first, int32_t end) {
        // Each band first..end offsets both images by first rows from their clipped origins and
        // covers end - first rows; e.g. a band 16..32 starts at dy + 16 and sy + 16 and draws 16
        // rows.
        kernel(p.dst->pixelAddress(p.dx, p.dy + first), p.dst->stride(), p.src->pixelAddress(p.sx, p.sy + first),
            p.src->stride(), p.width, end - first, opacity);
    });
}

// The clip step shared by the blits: false when nothing is left.
bool clip(BlitParams& p)
{
    // clipBlitRects rewrites all six coordinates in place, so everything after a true return must
    // read its positions and sizes from p.
    return clipBlitRects(*p.dst, *p.src, p.dx, p.dy, p.sx, p.sy, p.width, p.height);
}

// Address of the clipped destination origin; meaningful only after clip has succeeded on p.
uint8_t* dstAddress(const BlitParams& p)
{
    return p.dst->pixelAddress(p.dx, p.dy);
}

const uint8_t* srcAddress(const BlitParams& p)
{
    return p.src->pixelAddress(p.sx, p.sy);
}

using PairFunction = void (*)(const BlitParams&);

// What each entry point draws for one pair of formats (destination, source), on the clipped
// rectangle with the opacity in p; a missing function draws nothing.
struct PairKernels {
    PairFunction blend {};     // blitAlpha, opacity 1 to 255
    PairFunction add {};       // blitAddAlpha, opacity 1 to 255
    PairFunction copy {};      // copyRect
    PairFunction copyColor {}; // copyRectColor
    PairFunction replace {};   // blitReplaceAlpha, opacity 0 to 255
    void (*tint)(const BlitParams&, uint32_t color) {}; // blitTinted
};

// The table has kFormats * kFormats entries, row-major by destination format, so every PixelFormat
// value used as an index must be below this.
constexpr int kFormats = 6;

constexpr int pairIndex(PixelFormat dst, PixelFormat src)
{
    return static_cast<int>(dst) * kFormats + static_cast<int>(src);
}

// Callers clamp opacity to at most 255 before it gets here, so this test means exactly 255, the
// fully opaque path.
bool opaque(const BlitParams& p)
{
    return p.opacity >= 255;
}

// The pairs, indexed by pairIndex.
constexpr auto kPairs = [] {
    using F = PixelFormat;
    // Value-initialised, so every pair not listed below has all-null functions, which the
    // dispatchers treat as draw nothing.
    std::array<PairKernels, kFormats * kFormats> t {};
    // Neither format has alpha, so the opaque blend, copy, copyColor and replace all reduce to a
    // plain row copy.
    t[pairIndex(F::BRGB, F::BRGB)] = {
        .blend = [](const BlitParams& p) {
            opaque(p) ? runKernel(p, kernels::copyBrgbBrgb) : runKernel(p, kernels::blendBrgbBrgb, kernels::blendBrgbBrgbMmx);
        },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBrgbBrgb : kernels::addAlphaBrgbBrgb); },
        .copy = [](const BlitParams& p) { runKernel(p, kernels::copyBrgbBrgb); },
        .copyColor = [](const BlitParams& p) { runKernel(p, kernels::copyBrgbBrgb); },
        .replace = [](const BlitParams& p) { runKernel(p, kernels::copyBrgbBrgb); },
        .tint = [](const BlitParams& p, uint32_t color) {
            kernels::tintBrgbBrgb(dstAddress(p), p.dst->stride(), srcAddress(p), p.src->stride(), p.width, p.height, color);
        },
    };
    // Copy, copyColor and replace drop the source alpha, since a BRGB destination has nowhere to
    // keep it; tint passes the SIMD switch into its kernel as a rule flag instead of picking a
    // second function.
    t[pairIndex(F::BRGB, F::BARGB)] = {
        .blend = [](const BlitParams& p) {
            opaque(p) ? runKernel(p, kernels::blitBrgbBargb, kernels::blitBrgbBargbMmx)
                      : runKernel(p, kernels::blendBrgbBargb, kernels::blendBrgbBargbMmx);
        },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBrgbBargb : kernels::addAlphaBrgbBargb); },
        .copy = [](const BlitParams& p) { runKernel(p, kernels::copyColorBrgbBargb); },
        .copyColor = [](const BlitParams& p) { runKernel(p, kernels::copyColorBrgbBargb); },
        .replace = [](const BlitParams& p) { runKernel(p, kernels::copyColorBrgbBargb); },
        .tint = [](const BlitParams& p, uint32_t color) {
            kernels::tintBrgbBargb(dstAddress(p), p.dst->stride(), srcAddress(p), p.src->stride(), p.width, p.height, color,
                mmxKernelsEnabled());
        },
    };
    // Palette sources support only the opaque blend; a blend below 255 draws nothing. The cast to
    // ImageBI, made to reach the palette, relies on format BI meaning that type.
    t[pairIndex(F::BRGB, F::BI)] = {
        .blend = [](const BlitParams& p) {
            if (opaque(p))
                kernels::blitBrgbBi(dstAddress(p), p.dst->stride(), srcAddress(p), p.src->stride(), p.width, p.height,
                    static_cast<const ImageBI*>(p.src)->palette());
        },
    };
    // Replace with any positive opacity writes the grey value opaquely; opacity 0 writes nothing.
    t[pairIndex(F::BRGB, F::BS)] = {
        .blend = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::blitBrgbBs : kernels::blendBrgbBs); },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBrgbBs : kernels::addAlphaBrgbBs); },
        .replace = [](const BlitParams& p) {
            if (p.opacity > 0)
                runKernel(p, kernels::blitBrgbBs);
        },
    };
    // CRGB sources are passed as firstRow plus source coordinates, not a pixel address, so these
    // kernels find their own source pixels; only the opaque blend exists.
    t[pairIndex(F::BRGB, F::CRGB)] = {
        .blend = [](const BlitParams& p) {
            if (opaque(p))
                kernels::blitBrgbCrgb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height);
        },
    };
    t[pairIndex(F::BRGB, F::CARGB)] = {
        .blend = [](const BlitParams& p) {
            if (opaque(p))
                kernels::blitBrgbCargb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height);
            else
                kernels::blendBrgbCargb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height,
                    static_cast<uint8_t>(p.opacity));
        },
    };
    // The SIMD slot holds blendBargbBrgbMmxRule, so with SIMD kernels enabled the translucent
    // blend follows mmxSourceOver instead of sourceOver.
    t[pairIndex(F::BARGB, F::BRGB)] = {
        .blend = [](const BlitParams& p) {
            opaque(p) ? runKernel(p, kernels::blitBargbBrgb)
                      : runKernel(p, kernels::blendBargbBrgb, kernels::blendBargbBrgbMmxRule);
        },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBargbBrgb : kernels::addAlphaBargbBrgb); },
        .copy = [](const BlitParams& p) { runKernel(p, kernels::copyColorBargbBrgb); },
        .copyColor = [](const BlitParams& p) { runKernel(p, kernels::copyColorBargbBrgb); },
        .replace = [](const BlitParams& p) { runKernel(p, kernels::replaceBargbBrgb); },
    };
    t[pairIndex(F::BARGB, F::BARGB)] = {
        .blend = [](const BlitParams& p) {
            opaque(p) ? runKernel(p, kernels::blitBargbBargb, kernels::blitBargbBargbMmx)
                      : runKernel(p, kernels::blendBargbBargb, kernels::blendBargbBargbMmx);
        },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBargbBargb : kernels::addAlphaBargbBargb); },
        .copy = [](const BlitParams& p) { runKernel(p, kernels::copyBargbBargb); },
        .copyColor = [](const BlitParams& p) { runKernel(p, kernels::copyColorBargbBargb); },
        .replace = [](const BlitParams& p) {
            runKernel(p, opaque(p) ? kernels::replaceBargbBargb : kernels::replaceAlphaBargbBargb);
        },
    };
    t[pairIndex(F::BARGB, F::BS)] = {
        .blend = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::blitBargbBs : kernels::blendBargbBs); },
        .add = [](const BlitParams& p) { runKernel(p, opaque(p) ? kernels::addBargbBs : kernels::addAlphaBargbBs); },
        .replace = [](const BlitParams& p) { runKernel(p, kernels::replaceBargbBs); },
    };
    // A BS destination supports only copy and replace from BS, and replace at opacity 0 leaves the
    // pixels untouched.
    t[pairIndex(F::BS, F::BS)] = {
        .copy = [](const BlitParams& p) { runKernel(p, kernels::copyBsBs); },
        .replace = [](const BlitParams& p) {
            if (p.opacity > 0)
                runKernel(p, kernels::copyBsBs);
        },
    };
    return t;
}();

// The functions of the pair of p's formats; none for an image that is never drawn.
const PairKernels* pairOf(const BlitParams& p)
{
    // Format None has no row in the table, so such an image is never drawn.
    PixelFormat dst = p.dst->format();
    PixelFormat src = p.src->format();
    if (dst == PixelFormat::None || src == PixelFormat::None)
        return nullptr;
    return &kPairs[pairIndex(dst, src)];
}

// Clips p and runs the pair's function that `which` selects, when the pair has one.
void clipAndRun(BlitParams p, PairFunction PairKernels::*which)
{
    // p is a by-value copy, so clipping never changes the caller's BlitParams.
    if (!clip(p))
        return;
    // which is a pointer to member, e.g. &PairKernels::add for blitAddAlpha; a null entry means
    // this pair has no such operation.
    if (const PairKernels* pair = pairOf(p); pair && pair->*which)
        (pair->*which)(p);
}

// Saturating int32 of a 64-bit position, so that coordinate arithmetic never wraps.
int32_t saturated(int64_t v)
{
    // Example: x = INT32_MIN with originX = 1 gives INT32_MIN - 1 in 64 bits, which clamps to
    // INT32_MIN instead of wrapping to INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}

void blit(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    blitAlpha(dst, src, dx, dy, sx, sy, width, height, 255);
}

void blitAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height,
    int32_t opacity)
{
    if (!dst || !src || opacity <= 0)
        return;
    // Opacity above 255 is clamped, so 300 takes the opaque path.
    clipAndRun({ dst, src, dx, dy, sx, sy, width, height, std::min(opacity, 255) }, &PairKernels::blend);
}

void blitAdd(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    blitAddAlpha(dst, src, dx, dy, sx, sy, width, height, 255);
}

void blitAddAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t opacity)
{
    if (!dst || !src || opacity <= 0)
        return;
    clipAndRun({ dst, src, dx, dy, sx, sy, width, height, std::min(opacity, 255) }, &PairKernels::add);
}

void copyRect(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    if (!dst || !src)
        return;
    clipAndRun({ dst, src, dx, dy, sx, sy, width, height, 255 }, &PairKernels::copy);
}

void copyRectColor(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height)
{
    if (!dst || !src)
        return;
    clipAndRun({ dst, src, dx, dy, sx, sy, width, height, 255 }, &PairKernels::copyColor);
}

void blitReplace(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height)
{
    blitReplaceAlpha(dst, src, dx, dy, sx, sy, width, height, 255);
}

void blitReplaceAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t opacity)
{
    if (!dst || !src)
        return;
    // Only an ARGB destination is cleared for opacity 0, through setRect on the unclipped
    // rectangle; other destinations go on with opacity 0 and their pair's replace function decides
    // what happens.
    if (opacity <= 0 && dst->format() == PixelFormat::BARGB) {
        setRect(dst, dx, dy, width, height, 0);
        return;
    }
    // Unlike blitAlpha, opacity 0 can reach the table here, which is why the BS-source replace
    // functions test for it.
    clipAndRun({ dst, src, dx, dy, sx, sy, width, height, std::clamp(opacity, 0, 255) }, &PairKernels::replace);
}

void blitTinted(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t color)
{
    if (!dst || !src)
        return;
    // A colour alpha of 0 gives no tint, so the call becomes a plain opaque blit, which also
    // serves pairs that have no tint function.
    if (color >> 24 == 0) {
        blit(dst, src, dx, dy, sx, sy, width, height);
        return;
    }
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p))
        return;
    if (const PairKernels* pair = pairOf(p); pair && pair->tint)
        pair->tint(p, color);
}

void blitTilePattern(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t pattern)
{
    if (!dst || !src || pattern == 0)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    // Only BRGB onto BRGB is supported. The clipped dx and dy are passed, so the pattern stays
    // anchored to destination buffer coordinates after clipping.
    if (dst->format() != PixelFormat::BRGB || src->format() != PixelFormat::BRGB || !clip(p))
        return;
    kernels::tilePatternBrgbBrgb(dstAddress(p), dst->stride(), srcAddress(p), src->stride(), p.width,
        p.height, pattern, p.dx, p.dy);
}

void mapThroughRamp(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t low, int32_t high, int32_t start, int32_t end)
{
    if (!dst || !src)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (dst->format() != PixelFormat::BS || src->format() != PixelFormat::BS || !clip(p))
        return;
    // One entry for every 8-bit value, rebuilt on each call from low, high, start and end.
    uint8_t table[256];
    tyr::imagefilter::buildRampTable(table, 256, low, high, start, end);
    kernels::mapBsBs(dstAddress(p), dst->stride(), srcAddress(p), src->stride(), p.width, p.height, table);
}

void drawImage(Image* dst, const Image* src, int32_t x, int32_t y)
{
    drawImageWithOpacity(dst, src, x, y, 255);
}

void drawImageWithOpacity(Image* dst, const Image* src, int32_t x, int32_t y, int32_t opacity)
{
    if (!dst || !src)
        return;
    // Example: a source with origin (10, 5) drawn at (100, 50) passes dx 90, dy 45, sx -10 and sy
    // -5, with the source's full width and height.
    blitAlpha(dst, src, saturated(int64_t { x } - src->originX()), saturated(int64_t { y } - src->originY()),
        saturated(-int64_t { src->originX() }), saturated(-int64_t { src->originY() }), src->width(), src->height(), opacity);
}

}
