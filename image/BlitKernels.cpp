/*
 * Per-format row kernels: each takes the destination and source start addresses, their strides,
 * the clipped width and height, and an opacity, palette, colour, pattern or table, and writes the
 * destination in place. Most run forEachPixel with a per-pixel lambda, stepping 3 bytes for BRGB,
 * 4 for BARGB and 1 for BS and BI. Whole-pixel copies go through copyRows. Blending uses mixFloor,
 * sourceOver and the load and store helpers of the detail namespace, and additive kernels clamp
 * each channel with saturate.
 */
#include "image/BlitKernels.h"

#include "image/BlitPixels.h"

#include <cstring>

namespace ruvo::image::kernels {

namespace {

using detail::loadArgb;
using detail::loadRgb;
using detail::mixFloor;
using detail::storeArgb;

// Walks the rows and pixels, calling op(destination pixel, source pixel) for each.
template<int DstBytes, int SrcBytes, typename PixelOp>
inline void forEachPixel(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width,
    int32_t height, PixelOp op)
{
    // Each image advances by its own stride, so padding and row order may differ between them; a
    // zero width or height writes nothing.
    for (int32_t y = 0; y < height; ++y, dst += dstStride, src += srcStride) {
        uint8_t* d = dst;
        const uint8_t* s = src;
        for (int32_t x = 0; x < width; ++x, d += DstBytes, s += SrcBytes)
            op(d, s);
    }
}

// Rows copied with memmove, so that a blit inside one image never reads bytes it has half written.
void copyRows(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, size_t bytes, int32_t height)
{
    for (int32_t y = 0; y < height; ++y, dst += dstStride, src += srcStride)
        std::memmove(dst, src, bytes);
}

inline uint8_t saturate(uint32_t v)
{
    // Every caller passes non-negative sums no larger than about 510, so clamping the top is the
    // only case needed.
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

inline uint32_t greyPixel(uint8_t v)
{
    // Multiplying by 0x010101 repeats v in the three low bytes, e.g. 0x40 becomes 0x404040, and
    // leaves the alpha byte 0.
    return uint32_t { v } * 0x010101u;
}

}

void copyBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    // The row byte count is computed in size_t, so a wide rectangle cannot overflow int32 when
    // multiplied by 3.
    copyRows(d, ds, s, ss, static_cast<size_t>(w) * 3, h);
}

void copyBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    copyRows(d, ds, s, ss, static_cast<size_t>(w) * 4, h);
}

void copyBsBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    copyRows(d, ds, s, ss, static_cast<size_t>(w), h);
}

// Only the first three bytes of each pixel are copied, so the source alpha byte is dropped.
void copyColorBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) { std::memcpy(t, p, 3); });
}

// The destination alpha byte is not written and keeps its old value.
void copyColorBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) { std::memcpy(t, p, 3); });
}

void copyColorBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) { std::memcpy(t, p, 3); });
}

// c = d + floor((s - d) * op / 256) on every byte.
void blendBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = mixFloor(t[c], p[c], op);
    });
}

// sA = 0 keeps, 255 copies, otherwise c = d + floor((s - d) * sA / 256).
void blitBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        uint32_t a = p[3];
        if (a == 0)
            return;
        // Alpha 255 must copy, because the floored mix stops short: d 0, s 255 and weight 255 give
        // floor(255 * 255 / 256) = 254.
        if (a == 255) {
            std::memcpy(t, p, 3);
            return;
        }
        for (int c = 0; c < 3; ++c)
            t[c] = mixFloor(t[c], p[c], a);
    });
}

// sA = 0 keeps; w = (sA * op) >> 8; c = d + floor((s - d) * w / 256).
void blendBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        uint32_t a = p[3];
        if (a == 0)
            return;
        // The weight is floored by the shift; e.g. alpha 200 at opacity 128 gives 25600 >> 8 =
        // 100.
        uint32_t weight = a * op >> 8;
        for (int c = 0; c < 3; ++c)
            t[c] = mixFloor(t[c], p[c], weight);
    });
}

void blitBrgbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 1>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) { t[0] = t[1] = t[2] = p[0]; });
}

void blendBrgbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 1>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = mixFloor(t[c], p[0], op);
    });
}

void blitBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        std::memcpy(t, p, 3);
        // The RGB source is opaque, so the destination alpha becomes 255 and the opacity is
        // unused.
        t[3] = 255;
    });
}

void blendBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        // The RGB source has no alpha, so the opacity alone is the source-over weight.
        storeArgb(t, detail::sourceOver(loadArgb(t), loadRgb(p), op));
    });
}

void blendBargbBrgbMmxRule(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        storeArgb(t, detail::mmxSourceOver(loadArgb(t), loadRgb(p), op));
    });
}

void blitBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        uint32_t source = loadArgb(p);
        storeArgb(t, detail::sourceOver(loadArgb(t), source, source >> 24));
    });
}

// w = sA * op / 255.
void blendBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        uint32_t source = loadArgb(p);
        // Here the weight divides by 255 instead of shifting, so alpha 255 at opacity 128 gives
        // 32640 / 255 = 128.
        storeArgb(t, detail::sourceOver(loadArgb(t), source, (source >> 24) * op / 255));
    });
}

void blitBargbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 1>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) { storeArgb(t, greyPixel(p[0]) | 0xFF000000u); });
}

void blendBargbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 1>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        // The grey source is built with alpha byte 0, and only the opacity is passed as the
        // weight.
        storeArgb(t, detail::sourceOver(loadArgb(t), greyPixel(p[0]), op));
    });
}

// Additive blits. Onto RGB: c = min(255, d + weighted s); onto ARGB: c = min(255, d * dA / 255 +
// weighted s), alpha 255. Only the RGB-from-RGB pair scales by >> 8 instead of / 255.
void addBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 3>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(uint32_t { t[c] } + p[c]);
    });
}

void addAlphaBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        // Example: d 200, s 100, op 128 gives 200 + (12800 >> 8) = 250; with s 200 the sum 300
        // clamps to 255.
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(t[c] + (uint32_t { p[c] } * op >> 8));
    });
}

void addBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(t[c] + uint32_t { p[c] } * p[3] / 255);
    });
}

void addAlphaBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        // Alpha and opacity are combined with / 255 before the colour is scaled; alpha 128 at
        // opacity 255 gives weight 128, so s 255 adds 255 * 128 / 255 = 128.
        uint32_t weight = uint32_t { p[3] } * op / 255;
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(t[c] + p[c] * weight / 255);
    });
}

void addBrgbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<3, 1>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(uint32_t { t[c] } + p[0]);
    });
}

void addAlphaBrgbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<3, 1>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        uint32_t v = uint32_t { p[0] } * op / 255;
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(t[c] + v);
    });
}

void addBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        // The destination is first scaled by its own alpha and then made opaque, so a pixel with
        // alpha 0 ends up as the source alone.
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(p[c] + uint32_t { t[c] } * t[3] / 255);
        t[3] = 255;
    });
}

void addAlphaBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(uint32_t { t[c] } * t[3] / 255 + uint32_t { p[c] } * op / 255);
        t[3] = 255;
    });
}

void addBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(uint32_t { t[c] } * t[3] / 255 + uint32_t { p[c] } * p[3] / 255);
        t[3] = 255;
    });
}

void addAlphaBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        uint32_t weight = uint32_t { p[3] } * op / 255;
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(uint32_t { t[c] } * t[3] / 255 + p[c] * weight / 255);
        t[3] = 255;
    });
}

void addBargbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t)
{
    forEachPixel<4, 1>(d, ds, s, ss, w, h, [](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(p[0] + uint32_t { t[c] } * t[3] / 255);
        t[3] = 255;
    });
}

void addAlphaBargbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 1>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        // Opacity scales the grey before the add; a white source at opacity 128 adds 255 * 128 /
        // 255 = 128.
        uint32_t v = uint32_t { p[0] } * op / 255;
        for (int c = 0; c < 3; ++c)
            t[c] = saturate(v + uint32_t { t[c] } * t[3] / 255);
        t[3] = 255;
    });
}

// Replace blits: source pixels written without compositing, alpha scaled by the opacity.
void replaceBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    // Opaque replace is an exact four-byte copy, alpha included; the opacity is ignored.
    copyBargbBargb(d, ds, s, ss, w, h, op);
}

void replaceAlphaBargbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 4>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        std::memcpy(t, p, 3);
        // Example: source alpha 200 at opacity 128 stores 25600 / 255 = 100.
        t[3] = static_cast<uint8_t>(uint32_t { p[3] } * op / 255);
    });
}

// Alpha = the opacity (255 for the opaque case).
void replaceBargbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 3>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        std::memcpy(t, p, 3);
        // The opacity becomes the alpha, so the caller's clamp to 0..255 is what keeps it within a
        // byte.
        t[3] = op;
    });
}

void replaceBargbBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint8_t op)
{
    forEachPixel<4, 1>(d, ds, s, ss, w, h, [op](uint8_t* t, const uint8_t* p) {
        t[0] = t[1] = t[2] = p[0];
        t[3] = op;
    });
}

void blitBrgbBi(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, const uint32_t* palette)
{
    // Each index byte selects one palette entry, so the palette must have an entry for every index
    // in the source, up to 256.
    forEachPixel<3, 1>(d, ds, s, ss, w, h, [palette](uint8_t* t, const uint8_t* p) { detail::storeRgb(t, palette[p[0]]); });
}

// t = s + floor((C - s) * Ca / 256).
void tintBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint32_t color)
{
    // The colour's top byte is the tint weight, and byte c of the colour is the target for pixel
    // byte c.
    uint32_t ca = color >> 24;
    forEachPixel<3, 3>(d, ds, s, ss, w, h, [color, ca](uint8_t* t, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            t[c] = mixFloor(p[c], color >> (8 * c) & 0xFF, ca);
    });
}

// sA = 0 keeps; otherwise t as above and c = d + floor((t - d) * sA / 256).
void tintBrgbBargb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint32_t color, bool mmxRule)
{
    uint32_t ca = color >> 24;
    forEachPixel<3, 4>(d, ds, s, ss, w, h, [color, ca, mmxRule](uint8_t* t, const uint8_t* p) {
        uint32_t a = p[3];
        if (a == 0)
            return;
        for (int c = 0; c < 3; ++c) {
            uint8_t tinted = mixFloor(p[c], color >> (8 * c) & 0xFF, ca);
            // With mmxRule and an opaque source the tinted value is stored as is; otherwise the
            // weight-255 mix stops one short, e.g. d 0 and tinted 255 give 254.
            t[c] = mmxRule && a == 255 ? tinted : mixFloor(t[c], tinted, a);
        }
    });
}

void tilePatternBrgbBrgb(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, uint32_t pattern,
    int32_t bufferX, int32_t bufferY)
{
    for (int32_t y = 0; y < h; ++y, d += ds, s += ss) {
        // Rectangle row y uses pattern byte 3 - (bufferY + y) mod 4, the top byte for buffer rows
        // 0, 4, 8 and so on; e.g. bufferY 5 and y 0 select bits 16 to 23, and a zero byte skips
        // the row.
        uint32_t bits = pattern >> (8 * (3 - (bufferY + y) % 4)) & 0xFF;
        if (bits == 0)
            continue;
        for (int32_t x = 0; x < w; ++x) {
            // Buffer column bufferX + x tests bit 7 - its value mod 8; e.g. bufferX 3 and x 2 test
            // bit 2.
            if (bits >> (7 - (bufferX + x) % 8) & 1)
                std::memcpy(d + x * 3, s + x * 3, 3);
        }
    }
}

void mapBsBs(uint8_t* d, int32_t ds, const uint8_t* s, int32_t ss, int32_t w, int32_t h, const uint8_t* table)
{
    // The table has 256 entries, so every source byte has a defined result.
    forEachPixel<1, 1>(d, ds, s, ss, w, h, [table](uint8_t* t, const uint8_t* p) { t[0] = table[p[0]]; });
}

}
