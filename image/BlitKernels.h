#pragma once

// Row kernels of the blits. Internal to the image library. Each processes height rows of width
// pixels (both at least 1); rows lie stride bytes apart. The opacity is 255 for opaque kernels and
// 1 to 254 for translucent ones; kernels that do not need it ignore it.

#include <cstdint>

namespace ruvo::image::kernels {

using RowKernel = void (*)(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width,
    int32_t height, uint8_t opacity);

// Plain kernels, named operation + destination + source.
void copyBrgbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void copyBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void copyBsBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void copyColorBrgbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void copyColorBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void copyColorBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

void blendBrgbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBrgbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBrgbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBrgbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBrgbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBargbBrgbMmxRule(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBargbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBargbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

void addBrgbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBrgbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addBrgbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBrgbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addBrgbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBrgbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addBargbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void addAlphaBargbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

void replaceBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void replaceAlphaBargbBargb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void replaceBargbBrgb(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void replaceBargbBs(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

// The "MMX" kernels: SIMD (SSE2) where it pays, scalar with the SIMD rounding rules elsewhere.
void blendBrgbBrgbMmx(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBrgbBargbMmx(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBrgbBargbMmx(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blitBargbBargbMmx(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);
void blendBargbBargbMmx(uint8_t*, int32_t, const uint8_t*, int32_t, int32_t, int32_t, uint8_t);

// Kernels with extra arguments.
void blitBrgbBi(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width, int32_t height,
    const uint32_t* palette);
void tintBrgbBrgb(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width, int32_t height,
    uint32_t color);
// mmxRule: a source alpha of 255 stores the tinted colour itself.
void tintBrgbBargb(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width, int32_t height,
    uint32_t color, bool mmxRule);
// bufferX, bufferY: the destination's buffer position of the first pixel.
void tilePatternBrgbBrgb(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width,
    int32_t height, uint32_t pattern, int32_t bufferX, int32_t bufferY);
void mapBsBs(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t width, int32_t height,
    const uint8_t* table);

// Run-length sources onto RGB: the clipped source rectangle (sx, sy, width, height) of the data.
void blitBrgbCrgb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width, int32_t height);
void blitBrgbCargb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width,
    int32_t height);
void blendBrgbCargb(uint8_t* dst, int32_t dstStride, const uint8_t* data, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint8_t opacity);

}
