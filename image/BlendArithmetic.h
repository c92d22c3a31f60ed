#pragma once

// Per-pixel arithmetic of the blend modes, shared by the blend kernels and the row loops that
// apply a mode over rows. Internal to the image library: include it only from .cpp files.

#include "image/NormalBlend.h"

#include <cstdint>

namespace ruvo::image::blend {

enum class Layout { Rgb, Argb };

// The 256 x 256 soft-light results, indexed [s * 256 + d], computed once from the formula.
const uint8_t* softLightTable();

// Soft light from its formula: d / 255 and e / 255 in single precision, the power in double
// precision rounded to single, times 255 in single precision, truncated.
uint8_t softLightFormula(uint32_t d, uint32_t s);

// B(d, s) of modes 1 to 12. softLight is softLightTable(), read only by mode 5.
template<int Mode>
inline uint32_t modeChannel(uint32_t d, uint32_t s, [[maybe_unused]] const uint8_t* softLight)
{
    if constexpr (Mode == 1) {
        uint32_t sum = d + s;
        return sum > 255 ? 255 : sum;
    } else if constexpr (Mode == 2) {
        return d * s / 255;
    } else if constexpr (Mode == 3) {
        return 255 - (255 - d) * (255 - s) / 255;
    } else if constexpr (Mode == 4) {
        if (d < 128)
            return 2 * d * s / 255;
        if (d == 128)
            return s;
        return 255 - 2 * (255 - d) * (255 - s) / 255;
    } else if constexpr (Mode == 5) {
        return softLight[s * 256 + d];
    } else if constexpr (Mode == 6) {
        if (s < 128)
            return 2 * d * s / 255;
        if (s == 128)
            return d;
        return 255 - 2 * (255 - d) * (255 - s) / 255;
    } else if constexpr (Mode == 7) {
        if (s == 255)
            return d == 0 ? 0 : 255;
        if (d >= 255 - s)
            return 255;
        return 255 * d / (255 - s);
    } else if constexpr (Mode == 8) {
        if (s == 0)
            return d == 255 ? 255 : 0;
        if (255 - d < s)
            return 255 - 255 * (255 - d) / s;
        return 0;
    } else if constexpr (Mode == 9) {
        return d < s ? d : s;
    } else if constexpr (Mode == 10) {
        return d > s ? d : s;
    } else if constexpr (Mode == 11) {
        return d > s ? d - s : s - d;
    } else if constexpr (Mode == 12) {
        return (255 - s) * d / 255 + (255 - d) * s / 255;
    } else {
        static_assert(Mode >= 1 && Mode <= 12, "B(d, s) exists for modes 1 to 12");
        return 0;
    }
}

inline uint32_t saturate(uint32_t v)
{
    return v > 255 ? 255 : v;
}

// Blends source pixel s into target pixel t. Src/Dst give the layouts; WithOpacity the family's
// opacity o. Modes 1 to 12 follow the general compositing rule (in the form each family reduces
// it to), mode 20 the alpha-weighted add, mode 0 the normal rules.
template<int Mode, Layout Dst, Layout Src, bool WithOpacity>
inline void blendPixel(uint8_t* t, const uint8_t* s, uint32_t o, const uint8_t* softLight)
{
    constexpr bool rgbDst = Dst == Layout::Rgb;
    constexpr bool rgbSrc = Src == Layout::Rgb;
    // Effective source alpha.
    uint32_t sa;
    if constexpr (rgbSrc)
        sa = WithOpacity ? o : 255;
    else
        sa = WithOpacity ? s[3] * o / 255 : s[3];

    if constexpr (Mode == 0) {
        if constexpr (rgbDst && rgbSrc) {
            if constexpr (WithOpacity) {
                for (int c = 0; c < 3; ++c)
                    t[c] = detail::mixFloor(t[c], s[c], o);
            } else {
                t[0] = s[0];
                t[1] = s[1];
                t[2] = s[2];
            }
        } else if constexpr (rgbDst) {
            if constexpr (WithOpacity)
                BlendArgbIntoRgbAlpha(static_cast<uint8_t>(o))(t, s);
            else
                gl::blendArgbOverRgb(t, s);
        } else if constexpr (rgbSrc && !WithOpacity) {
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
            t[3] = 255;
        } else {
            uint32_t source = rgbSrc ? uint32_t { s[0] } | uint32_t { s[1] } << 8 | uint32_t { s[2] } << 16 : detail::loadArgb(s);
            detail::storeArgb(t, detail::sourceOver(detail::loadArgb(t), source, sa));
        }
    } else if constexpr (Mode == 20) {
        // min(255, d * da / 255 + s * sa / 255); an ARGB target becomes opaque.
        if constexpr (rgbDst) {
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>(saturate(t[c] + (rgbSrc && !WithOpacity ? s[c] : s[c] * sa / 255)));
        } else {
            uint32_t da = t[3];
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>(saturate(t[c] * da / 255 + (rgbSrc && !WithOpacity ? s[c] : s[c] * sa / 255)));
            t[3] = 255;
        }
    } else {
        if constexpr (rgbDst && rgbSrc && !WithOpacity) {
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>(modeChannel<Mode>(t[c], s[c], softLight));
        } else if constexpr (rgbDst) {
            // da = 255: (B * sa + d * (255 - sa)) / 255.
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>((modeChannel<Mode>(t[c], s[c], softLight) * sa + t[c] * (255 - sa)) / 255);
        } else if constexpr (rgbSrc && !WithOpacity) {
            // sa = 255: (B * da + s * (255 - da)) / 255, alpha 255.
            uint32_t da = t[3];
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>((modeChannel<Mode>(t[c], s[c], softLight) * da + s[c] * (255 - da)) / 255);
            t[3] = 255;
        } else {
            uint32_t da = t[3];
            uint32_t wB = sa * da / 255;
            uint32_t wS = (255 - da) * sa / 255;
            uint32_t wD = (255 - sa) * da / 255;
            uint32_t ao = sa + wD;
            if (ao == 0) {
                detail::storeArgb(t, 0);
                return;
            }
            for (int c = 0; c < 3; ++c)
                t[c] = static_cast<uint8_t>((modeChannel<Mode>(t[c], s[c], softLight) * wB + s[c] * wS + t[c] * wD) / ao);
            t[3] = static_cast<uint8_t>(ao);
        }
    }
}

}
