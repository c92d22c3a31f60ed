#pragma once

// Per-pixel rules of the blits that more than one kernel file uses. Internal to the image library.

#include "image/NormalBlend.h"

#include <cstdint>

namespace ruvo::image::detail {

// 65536 / A kept in 16 bits, for A from 0 to 255 (A = 1 gives 0; A = 0 is never used).
struct ReciprocalTable {
    uint16_t values[256];
    constexpr ReciprocalTable() : values {}
    {
        for (uint32_t a = 1; a < 256; ++a)
            values[a] = static_cast<uint16_t>(65536u / a);
    }
};
inline constexpr ReciprocalTable Reciprocals {};

// Compositing onto ARGB by the rules of the SIMD ("MMX") kernels, steps 3 to 5: a transparent
// destination takes the colour with alpha w; an opaque one c = d + floor((s - d) * w / 256);
// otherwise g = ((255 - w) * dA + 255) >> 8, A = w + g, c = ((s * w + d * g) * (65536 / A)) >> 16.
// Steps 1 and 2 (source alpha 0 and 255 at full opacity) belong to the callers.
inline uint32_t mmxSourceOver(uint32_t target, uint32_t source, uint32_t w)
{
    uint32_t dA = target >> 24;
    if (dA == 0)
        return (source & 0x00FFFFFFu) | w << 24;
    uint32_t out = 0;
    if (dA == 255) {
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t { mixFloor(target >> shift & 0xFF, source >> shift & 0xFF, w) } << shift;
        return out | 0xFF000000u;
    }
    uint32_t g = ((255 - w) * dA + 255) >> 8;
    uint32_t a = w + g;
    uint32_t r = Reciprocals.values[a];
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((source >> shift & 0xFF) * w + (target >> shift & 0xFF) * g) * r) >> 16 << shift;
    return out | a << 24;
}

// ARGB over ARGB at full opacity by the SIMD rules.
inline uint32_t mmxArgbOverArgb(uint32_t target, uint32_t source)
{
    uint32_t sA = source >> 24;
    if (sA == 0)
        return target;
    if (sA == 255)
        return source;
    return mmxSourceOver(target, source, sA);
}

// ARGB over ARGB with an opacity by the SIMD rules: w = (sA * op) >> 8.
inline uint32_t mmxArgbOverArgbAlpha(uint32_t target, uint32_t source, uint32_t opacity)
{
    uint32_t sA = source >> 24;
    if (sA == 0)
        return target;
    return mmxSourceOver(target, source, sA * opacity >> 8);
}

inline uint32_t loadRgb(const uint8_t* p)
{
    return uint32_t { p[0] } | uint32_t { p[1] } << 8 | uint32_t { p[2] } << 16;
}

inline void storeRgb(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

}
