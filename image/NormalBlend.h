#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Normal ("source over") compositing of one pixel, called directly by the blits, the drawing
// primitives and the software 3D rasterizer. RGB pixels are 3 bytes B, G, R; ARGB pixels the
// little-endian value 0xAARRGGBB (bytes B, G, R, A). Nothing is returned; no pointer is checked.

namespace ruvo::image::detail {

// An ARGB pixel is the 32-bit colour stored little-endian; the pixel code reads it as one value.
static_assert(std::endian::native == std::endian::little);

inline uint32_t loadArgb(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void storeArgb(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// d + floor((s - d) * w / 256), w from 0 to 255.
inline uint8_t mixFloor(uint32_t d, uint32_t s, uint32_t w)
{
    return static_cast<uint8_t>(static_cast<int32_t>(d) + ((static_cast<int32_t>(s) - static_cast<int32_t>(d)) * static_cast<int32_t>(w) >> 8));
}

// d + trunc((s - d) * w / 256), rounding toward zero.
inline uint8_t mixTrunc(uint32_t d, uint32_t s, uint32_t w)
{
    return static_cast<uint8_t>(static_cast<int32_t>(d) + (static_cast<int32_t>(s) - static_cast<int32_t>(d)) * static_cast<int32_t>(w) / 256);
}

// The source-over steps with weight a for the source colour (the low three bytes of source).
inline uint32_t sourceOver(uint32_t target, uint32_t source, uint32_t a)
{
    uint32_t da = target >> 24;
    // 1. A transparent destination, or a full weight, takes the source colour with alpha a.
    if (da == 0 || a == 255)
        return (source & 0x00FFFFFFu) | a << 24;
    // 2. No weight leaves the destination.
    if (a == 0)
        return target;
    uint32_t out = 0;
    // 3. An opaque destination stays opaque: c = d + floor((s - d) * a / 256).
    if (da == 255) {
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t { mixFloor(target >> shift & 0xFF, source >> shift & 0xFF, a) } << shift;
        return out | 0xFF000000u;
    }
    // 4. k = (255 - a) * da / 255, ao = a + k, c = (d * k + s * a) / ao.
    uint32_t k = (255 - a) * da / 255;
    uint32_t ao = a + k;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((target >> shift & 0xFF) * k + (source >> shift & 0xFF) * a) / ao << shift;
    return out | ao << 24;
}

}

namespace ruvo::gl {

// ARGB onto RGB: alpha 0 leaves the target, 255 copies the colour, otherwise
// c = d + trunc((s - d) * alpha / 256).
inline void blendArgbOverRgb(uint8_t* target, const uint8_t* source)
{
    uint32_t a = source[3];
    if (a == 0)
        return;
    if (a == 255) {
        std::memcpy(target, source, 3);
        return;
    }
    for (int c = 0; c < 3; ++c)
        target[c] = image::detail::mixTrunc(target[c], source[c], a);
}

}

namespace ruvo::image {

// ARGB onto RGB with an opacity: w = alpha * opacity / 255, c = d + floor((s - d) * w / 256),
// with no special cases.
struct BlendArgbIntoRgbAlpha {
    uint8_t opacity;

    explicit BlendArgbIntoRgbAlpha(uint8_t opacity) : opacity(opacity) {}

    void operator()(uint8_t* target, const uint8_t* source) const
    {
        uint32_t w = uint32_t { source[3] } * opacity / 255;
        for (int c = 0; c < 3; ++c)
            target[c] = detail::mixFloor(target[c], source[c], w);
    }
};

// Source-over of two ARGB pixels with a = the source alpha; the result goes to out.
inline void blendArgbOverArgb(uint32_t& out, uint32_t target, uint32_t source)
{
    out = detail::sourceOver(target, source, source >> 24);
}

// Source-over of an RGB source (the low three bytes) with a = opacity.
inline void blendRgbOverArgbAlpha(uint8_t opacity, uint32_t& out, uint32_t target, uint32_t source)
{
    out = detail::sourceOver(target, source, opacity);
}

// Source-over of an ARGB source with a = source alpha * opacity / 255.
inline void blendArgbOverArgbAlpha(uint8_t opacity, uint32_t& out, uint32_t target, uint32_t source)
{
    out = detail::sourceOver(target, source, (source >> 24) * opacity / 255);
}

}
