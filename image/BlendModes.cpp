/*
 * Computes the soft-light channel from its formula and caches all 65536 results in a table built
 * on first use. Builds, for each of the four layout pairs, one kernel table without opacity and
 * one with it, indexed by mode. The public per-channel helpers and the eight selector constructors
 * sit on top of these. A selector picks its kernel once from the mode: modes 13 to 19 and
 * out-of-range values get the mode-0 kernel.
 */
#include "image/BlendModes.h"

#include "image/BlendArithmetic.h"

#include <array>
#include <cmath>

namespace ruvo::image {

namespace blend {

uint8_t softLightFormula(uint32_t d, uint32_t s)
{
    // Here the exponent would be exactly 1, and 255 * (d / 255) in float could truncate below d;
    // the early return keeps d exact.
    if (s == 128)
        return static_cast<uint8_t>(d);
    // Integer division: s = 0 gives e = 510 (exponent 2, darkening), s = 255 gives 32640 / 255 =
    // 128 (exponent about 0.5). e is never 0, so d = 0 yields 0 and d = 255 yields 255.
    uint32_t e = s < 128 ? 2 * (255 - s) : 32640 / s;
    float base = static_cast<float>(d) / 255.0f;
    float exponent = static_cast<float>(e) / 255.0f;
    float power = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
    // The product lies in 0..255, so the truncating conversion is exact and defined.
    return static_cast<uint8_t>(static_cast<int32_t>(255.0f * power));
}

const uint8_t* softLightTable()
{
    // Static initialisation builds the table once, on the first call, with rows indexed by s.
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t {};
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d)
                t[s * 256 + d] = softLightFormula(d, s);
        return t;
    }();
    return table.data();
}

namespace {

template<int Mode, Layout Dst, Layout Src>
void kernel(uint8_t* target, const uint8_t* source)
{
    // Only mode 5 fetches the table; other modes pass null, which their modeChannel branch never
    // reads.
    const uint8_t* softLight = nullptr;
    if constexpr (Mode == 5)
        softLight = softLightTable();
    blendPixel<Mode, Dst, Src, false>(target, source, 0, softLight);
}

template<int Mode, Layout Dst, Layout Src>
void kernelAlpha(uint8_t* target, const uint8_t* source, uint8_t opacity)
{
    const uint8_t* softLight = nullptr;
    if constexpr (Mode == 5)
        softLight = softLightTable();
    blendPixel<Mode, Dst, Src, true>(target, source, opacity, softLight);
}

// Kernels indexed by mode 0 to 20; 13 to 19 hold the mode-0 kernel.
template<Layout Dst, Layout Src>
constexpr std::array<BlendKernel, 21> kernels = {
    kernel<0, Dst, Src>, kernel<1, Dst, Src>, kernel<2, Dst, Src>, kernel<3, Dst, Src>, kernel<4, Dst, Src>,
    kernel<5, Dst, Src>, kernel<6, Dst, Src>, kernel<7, Dst, Src>, kernel<8, Dst, Src>, kernel<9, Dst, Src>,
    kernel<10, Dst, Src>, kernel<11, Dst, Src>, kernel<12, Dst, Src>, kernel<0, Dst, Src>, kernel<0, Dst, Src>,
    kernel<0, Dst, Src>, kernel<0, Dst, Src>, kernel<0, Dst, Src>, kernel<0, Dst, Src>, kernel<0, Dst, Src>,
    // RGB onto RGB without opacity: mode 20 is the saturated sum of mode 1, one kernel for both.
    Dst == Layout::Rgb && Src == Layout::Rgb ? kernel<1, Dst, Src> : kernel<20, Dst, Src>,
};

// Unlike kernels, index 20 is always the mode-20 kernel, because with an opacity mode 20 scales
// the source by sa, which the mode-1 kernel does not.
template<Layout Dst, Layout Src>
constexpr std::array<BlendKernelAlpha, 21> kernelsAlpha = {
    kernelAlpha<0, Dst, Src>, kernelAlpha<1, Dst, Src>, kernelAlpha<2, Dst, Src>, kernelAlpha<3, Dst, Src>,
    kernelAlpha<4, Dst, Src>, kernelAlpha<5, Dst, Src>, kernelAlpha<6, Dst, Src>, kernelAlpha<7, Dst, Src>,
    kernelAlpha<8, Dst, Src>, kernelAlpha<9, Dst, Src>, kernelAlpha<10, Dst, Src>, kernelAlpha<11, Dst, Src>,
    kernelAlpha<12, Dst, Src>, kernelAlpha<0, Dst, Src>, kernelAlpha<0, Dst, Src>, kernelAlpha<0, Dst, Src>,
    kernelAlpha<0, Dst, Src>, kernelAlpha<0, Dst, Src>, kernelAlpha<0, Dst, Src>, kernelAlpha<0, Dst, Src>,
    kernelAlpha<20, Dst, Src>,
};

// The mode compared as an unsigned number: anything above 20 (negative values included) is mode 0.
uint32_t kernelIndex(BlendMode mode)
{
    // For example, mode -1 becomes 4294967295 and maps to 0; mode 15 stays 15, which holds the
    // mode-0 kernel.
    uint32_t index = static_cast<uint32_t>(mode);
    return index > 20 ? 0 : index;
}

}

}

uint8_t overlayChannel(uint8_t d, uint8_t s)
{
    // Overlay and hard light need no table, so null is passed.
    return static_cast<uint8_t>(blend::modeChannel<4>(d, s, nullptr));
}

uint8_t softLightChannel(uint8_t d, uint8_t s)
{
    // The first call builds the table.
    return blend::softLightTable()[s * 256 + d];
}

uint8_t hardLightChannel(uint8_t d, uint8_t s)
{
    return static_cast<uint8_t>(blend::modeChannel<6>(d, s, nullptr));
}

using blend::Layout;

// Dst comes before Src here, the reverse of the class names: BlendOpArgbToRgb passes Rgb, Argb.
#define TYR5_DEFINE_SELECTOR(Name, Dst, Src)                                                                 \
    Name::Name(BlendMode mode)                                                                               \
        : m_kernel(blend::kernels<Layout::Dst, Layout::Src>[blend::kernelIndex(mode)])                       \
    {                                                                                                        \
    }
// m_opacity keeps the full value; the call operator passes only its low 8 bits, so 256 acts as 0.
#define TYR5_DEFINE_SELECTOR_ALPHA(Name, Dst, Src)                                                           \
    Name::Name(BlendMode mode, int32_t opacity)                                                              \
        : m_kernel(blend::kernelsAlpha<Layout::Dst, Layout::Src>[blend::kernelIndex(mode)])                  \
        , m_opacity(opacity)                                                                                 \
    {                                                                                                        \
    }

TYR5_DEFINE_SELECTOR(BlendOpRgbToRgb, Rgb, Rgb)
TYR5_DEFINE_SELECTOR(BlendOpArgbToRgb, Rgb, Argb)
TYR5_DEFINE_SELECTOR(BlendOpRgbToArgb, Argb, Rgb)
TYR5_DEFINE_SELECTOR(BlendOpArgbToArgb, Argb, Argb)
TYR5_DEFINE_SELECTOR_ALPHA(BlendOpRgbToRgbAlpha, Rgb, Rgb)
TYR5_DEFINE_SELECTOR_ALPHA(BlendOpArgbToRgbAlpha, Rgb, Argb)
TYR5_DEFINE_SELECTOR_ALPHA(BlendOpRgbToArgbAlpha, Argb, Rgb)
TYR5_DEFINE_SELECTOR_ALPHA(BlendOpArgbToArgbAlpha, Argb, Argb)

}
