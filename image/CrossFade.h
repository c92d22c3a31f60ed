#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Dither patterns of the plain cross-fade: 8 x 4 blocks, one byte per row (byte 3 is row 0 and bit 7
// column 0); entry n has 2n bits set, and a set bit takes the first source.
extern const uint32_t crossFadeDitherPatterns[17];

// Cross-fades replace destination pixels (no compositing). Positions are image coordinates; the
// rectangle is clipped to the destination's clip rectangle and both sources' arrays, the source
// positions moving with the destination position.

// Mixes two RGB sources by rate (0 shows the first, 255 the second) into an RGB or ARGB (alpha
// 255) destination. rate <= 0 and >= 255 are plain blits of the first or second source. With the
// SIMD kernels every channel is c2 + (((c1 - c2) * (255 - rate)) >> 8); the plain kernel dithers
// with crossFadeDitherPatterns[(255 - rate + 15) / 16], anchored to the destination's buffer.
void crossFade(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y, int32_t s2x,
    int32_t s2y, int32_t w, int32_t h, int32_t rate);

// Mixes two RGB sources by a BS mask read at the destination's image position, whatever the
// destination's origin (neither the mask's origin nor its clip rectangle applies; the rectangle is
// cut to the mask's array): each channel is
// c2 + (((c1 - c2) * m) >> 8), so m = 255 shows the first source and 0 the second.
void crossFadeMasked(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y,
    int32_t s2x, int32_t s2y, int32_t w, int32_t h, const Image* mask);

// Mixes two RGB or ARGB images of different extents into an ARGB destination over the union of the
// parts of the rectangle that each source covers: where both are present they are mixed by rate
// (alpha-weighted), where one is present it is written with blitReplaceAlpha at opacity 255 - rate
// (first) or rate (second), and everything else in the rectangle is cleared to 0. rate is clamped
// to 0..255; at 0 the second source and at 255 the first counts as absent.
void crossFadeUnion(Image* dst, const Image* src1, const Image* src2, int32_t x, int32_t y, int32_t s1x, int32_t s1y,
    int32_t s2x, int32_t s2y, int32_t w, int32_t h, int32_t rate);

}
