#pragma once

#include <cstdint>

namespace ruvo::image {

// The blend mode, as stored by layers ("BLEND_MODE") and filters. Valid values are 0 to 12 and 20.
// The blend selectors draw every other value like mode 0; operations that dispatch on the mode
// themselves draw nothing for it.
using BlendMode = int32_t;

namespace blendmode {
constexpr BlendMode Normal = 0;
constexpr BlendMode Add = 1;
constexpr BlendMode Multiply = 2;
constexpr BlendMode Screen = 3;
constexpr BlendMode Overlay = 4;
constexpr BlendMode SoftLight = 5;
constexpr BlendMode HardLight = 6;
constexpr BlendMode Dodge = 7;
constexpr BlendMode Burn = 8;
constexpr BlendMode Darken = 9;
constexpr BlendMode Lighten = 10;
constexpr BlendMode Difference = 11;
constexpr BlendMode Exclusion = 12;
constexpr BlendMode AlphaWeightedAdd = 20;
}

// True for 0 to 12 and 20.
constexpr bool isValidBlendMode(BlendMode mode)
{
    return (mode >= 0 && mode <= 12) || mode == 20;
}

// Per-channel results of the modes whose colour is a function of both channels: overlay, soft and
// hard light (d destination, s source).
uint8_t overlayChannel(uint8_t d, uint8_t s);
uint8_t softLightChannel(uint8_t d, uint8_t s);
uint8_t hardLightChannel(uint8_t d, uint8_t s);

// A blend kernel updates one target pixel from one source pixel; RGB pixels are 3 bytes, ARGB 4.
using BlendKernel = void (*)(uint8_t* target, const uint8_t* source);
using BlendKernelAlpha = void (*)(uint8_t* target, const uint8_t* source, uint8_t opacity);

// The blend selectors: built once per span or row from the mode (and the opacity), then called for
// every pixel. Invalid modes select the family's mode-0 (normal) kernel.
#define TYR5_BLEND_SELECTOR(Name)                                                                            \
    class Name {                                                                                             \
    public:                                                                                                  \
        explicit Name(BlendMode mode);                                                                       \
        void operator()(uint8_t* target, const uint8_t* source) const { m_kernel(target, source); }         \
        BlendKernel kernel() const { return m_kernel; }                                                      \
                                                                                                             \
    private:                                                                                                 \
        BlendKernel m_kernel;                                                                                \
    };
#define TYR5_BLEND_SELECTOR_ALPHA(Name)                                                                      \
    class Name {                                                                                             \
    public:                                                                                                  \
        Name(BlendMode mode, int32_t opacity);                                                               \
        void operator()(uint8_t* target, const uint8_t* source) const                                        \
        {                                                                                                    \
            m_kernel(target, source, static_cast<uint8_t>(m_opacity));                                       \
        }                                                                                                    \
        BlendKernelAlpha kernel() const { return m_kernel; }                                                 \
        int32_t opacity() const { return m_opacity; }                                                        \
                                                                                                             \
    private:                                                                                                 \
        BlendKernelAlpha m_kernel;                                                                           \
        int32_t m_opacity;                                                                                   \
    };

TYR5_BLEND_SELECTOR(BlendOpRgbToRgb)             // RGB source onto RGB
TYR5_BLEND_SELECTOR(BlendOpArgbToRgb)            // ARGB source onto RGB
TYR5_BLEND_SELECTOR(BlendOpRgbToArgb)            // RGB source onto ARGB
TYR5_BLEND_SELECTOR(BlendOpArgbToArgb)           // ARGB source onto ARGB
TYR5_BLEND_SELECTOR_ALPHA(BlendOpRgbToRgbAlpha)  // RGB onto RGB with an opacity (low 8 bits used)
TYR5_BLEND_SELECTOR_ALPHA(BlendOpArgbToRgbAlpha) // ARGB onto RGB with an opacity
TYR5_BLEND_SELECTOR_ALPHA(BlendOpRgbToArgbAlpha) // RGB onto ARGB with an opacity
TYR5_BLEND_SELECTOR_ALPHA(BlendOpArgbToArgbAlpha) // ARGB onto ARGB with an opacity

#undef TYR5_BLEND_SELECTOR
#undef TYR5_BLEND_SELECTOR_ALPHA

}
