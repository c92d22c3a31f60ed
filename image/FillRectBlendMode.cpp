#include "image/FillRectBlendMode.h"

#include "image/BlendArithmetic.h"
#include "image/BlendModes.h"
#include "image/CpuFeatures.h"
#include "image/FillKernels.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <array>

namespace ruvo::image {

namespace {

using blend::Layout;

// Fills of at least this many pixels on RGB destinations go through lookup tables.
constexpr int64_t LookupThreshold = 1024;

// Exact floor(n / divisor) for n <= 65025 and divisor from 1 to 255: (n * m) >> 32 with
// m = floor(2^32 / divisor) + 1, since n * divisor < 2^32.
inline uint64_t reciprocal(uint32_t divisor)
{
    return (uint64_t { 1 } << 32) / divisor + 1;
}

inline uint32_t divideBy(uint32_t n, uint64_t m)
{
    return static_cast<uint32_t>(n * m >> 32);
}

// The ARGB row loops of a large fill, with the per-channel mode results and the weights that
// depend on the destination alpha taken from tables. They compute the same values as blendPixel:
// the opaque colour (sa = 255) gives (B * da + s * (255 - da)) / 255 with alpha 255; the
// translucent colour the general rule (modes 1 to 12) or the source-over steps (mode 0) with sa = a.
template<int Mode, Layout Src>
void fillArgbRowsByTables(uint8_t* row, int32_t stride, int32_t width, int32_t height, const uint8_t* color,
    const uint8_t* softLight)
{
    uint8_t modeResult[3][256] = {};
    if constexpr (Mode != 0) {
        for (uint32_t c = 0; c < 3; ++c)
            for (uint32_t d = 0; d < 256; ++d)
                modeResult[c][d] = static_cast<uint8_t>(blend::modeChannel<Mode>(d, color[c], softLight));
    }
    if constexpr (Src == Layout::Rgb) {
        for (int32_t y = 0; y < height; ++y, row += stride) {
            uint8_t* p = row;
            for (int32_t x = 0; x < width; ++x, p += 4) {
                uint32_t da = p[3];
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<uint8_t>((modeResult[c][p[c]] * da + color[c] * (255 - da)) / 255);
                p[3] = 255;
            }
        }
        return;
    } else {
        uint32_t sa = color[3];
        struct Weights {
            uint32_t mode, source, destination, alpha;
            uint64_t reciprocal;
        };
        Weights weights[256];
        for (uint32_t da = 0; da < 256; ++da) {
            Weights& w = weights[da];
            if constexpr (Mode == 0) {
                w.destination = (255 - sa) * da / 255;
                w.alpha = sa + w.destination;
            } else {
                w.mode = sa * da / 255;
                w.source = (255 - da) * sa / 255;
                w.destination = (255 - sa) * da / 255;
                w.alpha = sa + w.destination;
            }
            w.reciprocal = w.alpha ? reciprocal(w.alpha) : 0;
        }
        const uint32_t colorValue = detail::loadArgb(color);
        for (int32_t y = 0; y < height; ++y, row += stride) {
            uint8_t* p = row;
            for (int32_t x = 0; x < width; ++x, p += 4) {
                uint32_t da = p[3];
                const Weights& w = weights[da];
                if constexpr (Mode == 0) {
                    if (da == 0) {
                        detail::storeArgb(p, colorValue);
                    } else if (da == 255) {
                        for (int c = 0; c < 3; ++c)
                            p[c] = detail::mixFloor(p[c], color[c], sa);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            p[c] = static_cast<uint8_t>(divideBy(p[c] * w.destination + color[c] * sa, w.reciprocal));
                        p[3] = static_cast<uint8_t>(w.alpha);
                    }
                } else {
                    if (w.alpha == 0) {
                        detail::storeArgb(p, 0);
                        continue;
                    }
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<uint8_t>(divideBy(
                            modeResult[c][p[c]] * w.mode + color[c] * w.source + p[c] * w.destination, w.reciprocal));
                    p[3] = static_cast<uint8_t>(w.alpha);
                }
            }
        }
    }
}

// One row loop per (mode, destination layout, path): the colour is the source pixel, an RGB pixel
// on the opaque path and an ARGB pixel on the translucent path.
template<int Mode, Layout Dst, Layout Src>
void fillRowsInMode(const FillRequest& request)
{
    const uint8_t color[4] = { static_cast<uint8_t>(request.color), static_cast<uint8_t>(request.color >> 8),
        static_cast<uint8_t>(request.color >> 16), static_cast<uint8_t>(request.color >> 24) };
    const uint8_t* softLight = Mode == 5 ? blend::softLightTable() : nullptr;
    constexpr int pixelBytes = Dst == Layout::Rgb ? 3 : 4;
    Image& dst = *request.dst;
    uint8_t* row = dst.pixelAddress(request.x, request.y);
    int32_t stride = dst.stride();
    if constexpr (Dst == Layout::Rgb) {
        // On an RGB destination each channel's result depends on that channel's value alone, so a
        // large fill maps bytes through tables made by the same pixel arithmetic.
        if (int64_t { request.width } * request.height >= LookupThreshold) {
            uint8_t table[3][256];
            for (uint32_t d = 0; d < 256; ++d) {
                uint8_t pixel[3] = { static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(d) };
                blend::blendPixel<Mode, Dst, Src, false>(pixel, color, 0, softLight);
                table[0][d] = pixel[0];
                table[1][d] = pixel[1];
                table[2][d] = pixel[2];
            }
            for (int32_t y = 0; y < request.height; ++y, row += stride) {
                uint8_t* p = row;
                for (int32_t x = 0; x < request.width; ++x, p += 3) {
                    p[0] = table[0][p[0]];
                    p[1] = table[1][p[1]];
                    p[2] = table[2][p[2]];
                }
            }
            return;
        }
    } else if constexpr (Mode != 20) {
        if (int64_t { request.width } * request.height >= LookupThreshold) {
            fillArgbRowsByTables<Mode, Src>(row, stride, request.width, request.height, color, softLight);
            return;
        }
    }
    for (int32_t y = 0; y < request.height; ++y, row += stride) {
        uint8_t* p = row;
        for (int32_t x = 0; x < request.width; ++x, p += pixelBytes)
            blend::blendPixel<Mode, Dst, Src, false>(p, color, 0, softLight);
    }
}

using FillFunction = void (*)(const FillRequest&);

// [destination: 0 RGB, 1 ARGB][path: 0 opaque, 1 translucent]
using ModeBranch = std::array<std::array<FillFunction, 2>, 2>;

template<int Mode>
constexpr ModeBranch branch = { {
    { fillRowsInMode<Mode, Layout::Rgb, Layout::Rgb>, fillRowsInMode<Mode, Layout::Rgb, Layout::Argb> },
    { fillRowsInMode<Mode, Layout::Argb, Layout::Rgb>, fillRowsInMode<Mode, Layout::Argb, Layout::Argb> },
} };

// Indexed by mode 0 to 20; null for the modes that draw nothing. Mode 0 goes to fillRectNormal.
constexpr std::array<const ModeBranch*, 21> branches = {
    nullptr, &branch<1>, &branch<2>, &branch<3>, &branch<4>, &branch<5>, &branch<6>, &branch<7>, &branch<8>, &branch<9>,
    &branch<10>, &branch<11>, &branch<12>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &branch<20>,
};

int layoutIndex(const Image& image)
{
    switch (image.format()) {
    case PixelFormat::BRGB:
        return 0;
    case PixelFormat::BARGB:
        return 1;
    default:
        return -1;
    }
}

}

void fillRectBlendMode(Image* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color, int32_t mode)
{
    if (!dst || !clipFillRect(*dst, x, y, width, height))
        return;
    uint32_t alpha = color >> 24;
    if (alpha == 0 || !isValidBlendMode(mode))
        return;
    FillRequest request { dst, x, y, width, height, color };
    if (mode == 0) {
        fillRectNormal(request);
        return;
    }
    int layout = layoutIndex(*dst);
    if (layout < 0)
        return;
    (*branches[mode])[layout][alpha == 255 ? 0 : 1](request);
}

void fillRectNormal(const FillRequest& request)
{
    Image& dst = *request.dst;
    uint32_t alpha = request.color >> 24;
    int layout = layoutIndex(dst);
    if (layout < 0 || alpha == 0)
        return;
    uint8_t* first = dst.pixelAddress(request.x, request.y);
    int32_t stride = dst.stride();
    if (layout == 0) {
        if (alpha == 255)
            fillRowsSolid24(first, stride, request.width, request.height, request.color);
        else if (mmxKernelsEnabled())
            fillRowsTranslucent24Mmx(first, stride, request.width, request.height, request.color, static_cast<uint8_t>(alpha));
        else
            fillRowsTranslucent24(first, stride, request.width, request.height, request.color, static_cast<uint8_t>(alpha));
    } else {
        if (alpha == 255)
            fillRowsSolid32(first, stride, request.width, request.height, request.color);
        else
            fillRowsInMode<0, Layout::Argb, Layout::Argb>(request);
    }
}

}
