#pragma once

// Pixel helpers shared by the stretch, subpixel stretch and transformed blits. Internal to the image
// library: include it only from .cpp files.

#include "image/BlitPixels.h"
#include "image/NormalBlend.h"
#include "image/PixelFormat.h"

#include <cstdint>

namespace ruvo::image::scaling {

// The source and destination pixel layouts of the scaling operations.
enum class Layout { Rgb, Argb, Grey };

constexpr int pixelBytes(Layout layout)
{
    return layout == Layout::Argb ? 4 : layout == Layout::Rgb ? 3 : 1;
}

// The layout of a destination (RGB or ARGB) or a source (RGB, ARGB or grey); false for other formats.
inline bool destinationLayout(PixelFormat format, Layout& layout)
{
    if (format != PixelFormat::BRGB && format != PixelFormat::BARGB)
        return false;
    layout = format == PixelFormat::BRGB ? Layout::Rgb : Layout::Argb;
    return true;
}

inline bool sourceLayout(PixelFormat format, Layout& layout)
{
    if (format == PixelFormat::BS) {
        layout = Layout::Grey;
        return true;
    }
    return destinationLayout(format, layout);
}

// The entry of a table of per-layout functions laid out [destination RGB, ARGB][source RGB, ARGB,
// grey] for the two formats; null where either format has no layout.
template<typename Function>
Function pairFor(const Function (&pairs)[2][3], PixelFormat dst, PixelFormat src)
{
    Layout d, s;
    if (!destinationLayout(dst, d) || !sourceLayout(src, s))
        return nullptr;
    return pairs[d == Layout::Argb ? 1 : 0][s == Layout::Rgb ? 0 : s == Layout::Argb ? 1 : 2];
}

// A source pixel as an ARGB value; RGB pixels have alpha 255 and a grey value v is (v, v, v, 255).
template<Layout Src>
inline uint32_t loadSource(const uint8_t* s)
{
    if constexpr (Src == Layout::Argb)
        return detail::loadArgb(s);
    else if constexpr (Src == Layout::Rgb)
        return detail::loadRgb(s) | 0xFF000000u;
    else
        return s[0] * 0x010101u | 0xFF000000u;
}

inline uint32_t channel(uint32_t pixel, int c)
{
    return pixel >> (8 * c) & 0xFF;
}

// The alpha-weighted add (blend mode 20): each channel min(255, d * da / 255 + s * w / 255) with da
// the destination alpha (255 for RGB); an ARGB destination becomes opaque.
template<Layout Dst>
inline void addWeighted(uint8_t* d, uint32_t source, uint32_t w)
{
    uint32_t dA = Dst == Layout::Argb ? d[3] : 255;
    for (int c = 0; c < 3; ++c) {
        uint32_t added = w == 255 ? channel(source, c) : channel(source, c) * w / 255;
        uint32_t kept = dA == 255 ? d[c] : d[c] * dA / 255;
        uint32_t sum = kept + added;
        d[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
    if constexpr (Dst == Layout::Argb)
        d[3] = 255;
}

}
