#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Colour adjustments of a w x h rectangle from the source at (sx, sy) into the destination at
// (x, y) (image coordinates, clipped as blits are). Pairs: BRGB from BRGB and BARGB from BARGB;
// an ARGB pixel keeps the source's alpha. Each source pixel is read before its destination pixel
// is written, so destination and source may be the same image with the same rectangle.
//
// Integer HSL: hue 0..1535 (256 per sixth of a turn: 0 red, 512 green, 1024 blue), saturation
// 0..256, lightness (max + min) / 2.

// Shifts the hue (any value, taken modulo 1536), scales the saturation by saturationScale / 256
// (0..2560) and moves the lightness toward white (lightness > 0) or black (< 0) by |lightness| / 256
// (-256..256). Hue 0, scale 256 and lightness 0 copy the rectangle as blitReplace does.
void adjustHsl(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t hueShift, int32_t saturationScale, int32_t lightness);

// Keeps each pixel's lightness (moved by lightness, -256..256) and gives it the hue (taken modulo
// 1536) and the saturation (0..256). The SIMD kernel moves positive lightness toward 255, the plain
// one toward 256.
void colorizeHsl(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t hue, int32_t saturation, int32_t lightness);

// Each pixel becomes its grey (B + 4G + 2R) / 7 scaled per channel by the colour's channel:
// (grey * (c * 256 / 255)) >> 8, so 255 keeps the grey. The colour's alpha byte is ignored.
void tintMonochrome(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    uint32_t color);

}
