#include "image/Blit.h"

#include "image/BlitKernels.h"
#include "image/CpuFeatures.h"
#include "image/DrawingPrimitives.h"
#include "image/ImageBI.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"
#include "image/RampTable.h"

#include <algorithm>

namespace ruvo::image {

namespace {

using kernels::RowKernel;

// Runs a bitmap-to-bitmap kernel over the clipped rectangle: the SIMD kernel when there is one and
// the SIMD kernels are enabled, else the plain one.
void runKernel(const BlitParams& p, RowKernel plain, RowKernel simd = nullptr)
{
    RowKernel kernel = simd && mmxKernelsEnabled() ? simd : plain;
    kernel(p.dst->pixelAddress(p.dx, p.dy), p.dst->stride(), p.src->pixelAddress(p.sx, p.sy), p.src->stride(), p.width,
        p.height, static_cast<uint8_t>(p.opacity));
}

// Pairs of formats as one number, for flat switches.
constexpr int pair(PixelFormat dst, PixelFormat src)
{
    return static_cast<int>(dst) * 8 + static_cast<int>(src);
}

constexpr int BrgbBrgb = pair(PixelFormat::BRGB, PixelFormat::BRGB);
constexpr int BrgbBargb = pair(PixelFormat::BRGB, PixelFormat::BARGB);
constexpr int BrgbBi = pair(PixelFormat::BRGB, PixelFormat::BI);
constexpr int BrgbBs = pair(PixelFormat::BRGB, PixelFormat::BS);
constexpr int BrgbCrgb = pair(PixelFormat::BRGB, PixelFormat::CRGB);
constexpr int BrgbCargb = pair(PixelFormat::BRGB, PixelFormat::CARGB);
constexpr int BargbBrgb = pair(PixelFormat::BARGB, PixelFormat::BRGB);
constexpr int BargbBargb = pair(PixelFormat::BARGB, PixelFormat::BARGB);
constexpr int BargbBs = pair(PixelFormat::BARGB, PixelFormat::BS);
constexpr int BsBs = pair(PixelFormat::BS, PixelFormat::BS);

int formatPair(const BlitParams& p)
{
    PixelFormat dst = p.dst->format();
    PixelFormat src = p.src->format();
    if (dst == PixelFormat::None || src == PixelFormat::None)
        return -1;
    return pair(dst, src);
}

// The clip step shared by the blits: false when nothing is left.
bool clip(BlitParams& p)
{
    return clipBlitRects(*p.dst, *p.src, p.dx, p.dy, p.sx, p.sy, p.width, p.height);
}

uint8_t* dstAddress(const BlitParams& p)
{
    return p.dst->pixelAddress(p.dx, p.dy);
}

void dispatchBlit(const BlitParams& p)
{
    bool opaque = p.opacity >= 255;
    switch (formatPair(p)) {
    case BrgbBrgb:
        opaque ? runKernel(p, kernels::copyBrgbBrgb) : runKernel(p, kernels::blendBrgbBrgb, kernels::blendBrgbBrgbMmx);
        break;
    case BrgbBargb:
        opaque ? runKernel(p, kernels::blitBrgbBargb, kernels::blitBrgbBargbMmx)
               : runKernel(p, kernels::blendBrgbBargb, kernels::blendBrgbBargbMmx);
        break;
    case BrgbBi:
        if (opaque)
            kernels::blitBrgbBi(dstAddress(p), p.dst->stride(), p.src->pixelAddress(p.sx, p.sy), p.src->stride(), p.width,
                p.height, static_cast<const ImageBI*>(p.src)->palette());
        break;
    case BrgbBs:
        runKernel(p, opaque ? kernels::blitBrgbBs : kernels::blendBrgbBs);
        break;
    case BrgbCrgb:
        if (opaque)
            kernels::blitBrgbCrgb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height);
        break;
    case BrgbCargb:
        if (opaque)
            kernels::blitBrgbCargb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height);
        else
            kernels::blendBrgbCargb(dstAddress(p), p.dst->stride(), p.src->firstRow(), p.sx, p.sy, p.width, p.height,
                static_cast<uint8_t>(p.opacity));
        break;
    case BargbBrgb:
        opaque ? runKernel(p, kernels::blitBargbBrgb)
               : runKernel(p, kernels::blendBargbBrgb, kernels::blendBargbBrgbMmxRule);
        break;
    case BargbBargb:
        opaque ? runKernel(p, kernels::blitBargbBargb, kernels::blitBargbBargbMmx)
               : runKernel(p, kernels::blendBargbBargb, kernels::blendBargbBargbMmx);
        break;
    case BargbBs:
        runKernel(p, opaque ? kernels::blitBargbBs : kernels::blendBargbBs);
        break;
    default:
        break;
    }
}

void dispatchBlitAdd(const BlitParams& p)
{
    bool opaque = p.opacity >= 255;
    switch (formatPair(p)) {
    case BrgbBrgb:
        runKernel(p, opaque ? kernels::addBrgbBrgb : kernels::addAlphaBrgbBrgb);
        break;
    case BrgbBargb:
        runKernel(p, opaque ? kernels::addBrgbBargb : kernels::addAlphaBrgbBargb);
        break;
    case BrgbBs:
        runKernel(p, opaque ? kernels::addBrgbBs : kernels::addAlphaBrgbBs);
        break;
    case BargbBrgb:
        runKernel(p, opaque ? kernels::addBargbBrgb : kernels::addAlphaBargbBrgb);
        break;
    case BargbBargb:
        runKernel(p, opaque ? kernels::addBargbBargb : kernels::addAlphaBargbBargb);
        break;
    case BargbBs:
        runKernel(p, opaque ? kernels::addBargbBs : kernels::addAlphaBargbBs);
        break;
    default:
        break;
    }
}

// Saturating int32 of a 64-bit position, so that coordinate arithmetic never wraps.
int32_t saturated(int64_t v)
{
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
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, std::min(opacity, 255) };
    if (clip(p))
        dispatchBlit(p);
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
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, std::min(opacity, 255) };
    if (clip(p))
        dispatchBlitAdd(p);
}

void copyRect(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height)
{
    if (!dst || !src)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p))
        return;
    switch (formatPair(p)) {
    case BrgbBrgb:
        runKernel(p, kernels::copyBrgbBrgb);
        break;
    case BrgbBargb:
        runKernel(p, kernels::copyColorBrgbBargb);
        break;
    case BargbBrgb:
        runKernel(p, kernels::copyColorBargbBrgb);
        break;
    case BargbBargb:
        runKernel(p, kernels::copyBargbBargb);
        break;
    case BsBs:
        runKernel(p, kernels::copyBsBs);
        break;
    default:
        break;
    }
}

void copyRectColor(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height)
{
    if (!dst || !src)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p))
        return;
    switch (formatPair(p)) {
    case BrgbBrgb:
        runKernel(p, kernels::copyBrgbBrgb);
        break;
    case BrgbBargb:
        runKernel(p, kernels::copyColorBrgbBargb);
        break;
    case BargbBrgb:
        runKernel(p, kernels::copyColorBargbBrgb);
        break;
    case BargbBargb:
        runKernel(p, kernels::copyColorBargbBargb);
        break;
    default:
        break;
    }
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
    if (opacity <= 0 && dst->format() == PixelFormat::BARGB) {
        setRect(dst, dx, dy, width, height, 0);
        return;
    }
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, std::clamp(opacity, 0, 255) };
    if (!clip(p))
        return;
    bool visible = opacity > 0;
    switch (formatPair(p)) {
    case BargbBargb:
        runKernel(p, p.opacity == 255 ? kernels::replaceBargbBargb : kernels::replaceAlphaBargbBargb);
        break;
    case BargbBrgb:
        runKernel(p, kernels::replaceBargbBrgb);
        break;
    case BargbBs:
        runKernel(p, kernels::replaceBargbBs);
        break;
    case BrgbBrgb:
        runKernel(p, kernels::copyBrgbBrgb);
        break;
    case BrgbBargb:
        runKernel(p, kernels::copyColorBrgbBargb);
        break;
    case BrgbBs:
        if (visible)
            runKernel(p, kernels::blitBrgbBs);
        break;
    case BsBs:
        if (visible)
            runKernel(p, kernels::copyBsBs);
        break;
    default:
        break;
    }
}

void blitTinted(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t color)
{
    if (!dst || !src)
        return;
    if (color >> 24 == 0) {
        blit(dst, src, dx, dy, sx, sy, width, height);
        return;
    }
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p))
        return;
    switch (formatPair(p)) {
    case BrgbBrgb:
        kernels::tintBrgbBrgb(dstAddress(p), dst->stride(), src->pixelAddress(p.sx, p.sy), src->stride(), p.width, p.height,
            color);
        break;
    case BrgbBargb:
        kernels::tintBrgbBargb(dstAddress(p), dst->stride(), src->pixelAddress(p.sx, p.sy), src->stride(), p.width,
            p.height, color, mmxKernelsEnabled());
        break;
    default:
        break;
    }
}

void blitTilePattern(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t pattern)
{
    if (!dst || !src || pattern == 0)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p) || formatPair(p) != BrgbBrgb)
        return;
    kernels::tilePatternBrgbBrgb(dstAddress(p), dst->stride(), src->pixelAddress(p.sx, p.sy), src->stride(), p.width,
        p.height, pattern, p.dx, p.dy);
}

void mapThroughRamp(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t low, int32_t high, int32_t start, int32_t end)
{
    if (!dst || !src)
        return;
    BlitParams p { dst, src, dx, dy, sx, sy, width, height, 255 };
    if (!clip(p) || formatPair(p) != BsBs)
        return;
    uint8_t table[256];
    tyr::imagefilter::buildRampTable(table, 256, low, high, start, end);
    kernels::mapBsBs(dstAddress(p), dst->stride(), src->pixelAddress(p.sx, p.sy), src->stride(), p.width, p.height, table);
}

void drawImage(Image* dst, const Image* src, int32_t x, int32_t y)
{
    drawImageWithOpacity(dst, src, x, y, 255);
}

void drawImageWithOpacity(Image* dst, const Image* src, int32_t x, int32_t y, int32_t opacity)
{
    if (!dst || !src)
        return;
    blitAlpha(dst, src, saturated(int64_t { x } - src->originX()), saturated(int64_t { y } - src->originY()),
        saturated(-int64_t { src->originX() }), saturated(-int64_t { src->originY() }), src->width(), src->height(), opacity);
}

}
