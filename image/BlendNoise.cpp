#include "image/BlendNoise.h"

#include "image/BlendArithmetic.h"
#include "image/BlendModes.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <array>

namespace ruvo::image {

namespace {

using blend::Layout;

// Where a noise channel comes from: ((signed noise word >> shift) & mask) | constant.
struct ChannelSource {
    uint32_t shift { 0 };
    uint32_t mask { 0 };
    uint32_t constant { 0 };
};

ChannelSource channelSource(int32_t code, uint32_t color, bool opaquePath)
{
    if (code & 32) {
        switch (code) {
        case 32:
        case 40:
        case 48:
            return { 0, 0, color >> (code - 32) & 0xFF };
        case 56:
            // The opaque path reads the alpha constant as 255 whatever the colour holds.
            return { 0, 0, opaquePath ? 255u : color >> 24 };
        default:
            return { 0, 0, 0 };
        }
    }
    return { static_cast<uint32_t>(code) & 31, 0xFF, 0 };
}

// The clipped request with the channel sources resolved; channels in pixel order B, G, R, A.
struct NoiseRequest {
    Image* dst;
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    ChannelSource channels[4];
    uint32_t phase;
};

inline uint8_t channelValue(const ChannelSource& c, uint32_t noise)
{
    return static_cast<uint8_t>((static_cast<uint32_t>(static_cast<int32_t>(noise) >> c.shift) & c.mask) | c.constant);
}

// One row loop per (mode, pixel size, blend layouts). Blend is the layout the pixel is blended as:
// an ARGB pixel blended as RGB keeps its alpha byte. Src is Rgb on the opaque path.
template<int Mode, int PixelBytes, Layout Blend, Layout Src>
void noiseRows(const NoiseRequest& r)
{
    const uint8_t* softLight = Mode == 5 ? blend::softLightTable() : nullptr;
    uint8_t* row = r.dst->pixelAddress(r.x, r.y);
    intptr_t stride = r.dst->stride();
    uint32_t key = noiseHash(r.phase);
    uint32_t noiseRow = static_cast<uint32_t>(r.y);
    uint32_t rowKey = noiseHash(key + noiseRow);
    int32_t i = r.x;
    for (int32_t j = 0; j < r.h; ++j, row += stride) {
        uint8_t* p = row;
        for (int32_t k = 0; k < r.w; ++k, p += PixelBytes) {
            uint32_t noise = noiseHash(rowKey + static_cast<uint32_t>(i));
            const uint8_t source[4] = { channelValue(r.channels[0], noise), channelValue(r.channels[1], noise),
                channelValue(r.channels[2], noise), channelValue(r.channels[3], noise) };
            if constexpr (Mode == 0 && Blend == Layout::Rgb && Src == Layout::Argb)
                blend::blendPixel<0, Layout::Rgb, Layout::Argb, true>(p, source, 255, softLight);
            else
                blend::blendPixel<Mode, Blend, Src, false>(p, source, 0, softLight);
            if (++i >= r.w) {
                i = 0;
                rowKey = noiseHash(key + ++noiseRow);
            }
        }
    }
}

using NoiseFunction = void (*)(const NoiseRequest&);

// [target: 0 BRGB, 1 BARGB, 2 BARGB keeping alpha][path: 0 opaque, 1 translucent]
using NoiseBranch = std::array<std::array<NoiseFunction, 2>, 3>;

template<int Mode>
constexpr NoiseBranch noiseBranch = { {
    { noiseRows<Mode, 3, Layout::Rgb, Layout::Rgb>, noiseRows<Mode, 3, Layout::Rgb, Layout::Argb> },
    { noiseRows<Mode, 4, Layout::Argb, Layout::Rgb>, noiseRows<Mode, 4, Layout::Argb, Layout::Argb> },
    { noiseRows<Mode, 4, Layout::Rgb, Layout::Rgb>, noiseRows<Mode, 4, Layout::Rgb, Layout::Argb> },
} };

// Indexed by mode 0 to 20; null for the modes that draw nothing.
constexpr std::array<const NoiseBranch*, 21> noiseBranches = {
    &noiseBranch<0>, &noiseBranch<1>, &noiseBranch<2>, &noiseBranch<3>, &noiseBranch<4>, &noiseBranch<5>,
    &noiseBranch<6>, &noiseBranch<7>, &noiseBranch<8>, &noiseBranch<9>, &noiseBranch<10>, &noiseBranch<11>,
    &noiseBranch<12>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &noiseBranch<20>,
};

void drawNoise(Image* dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, const int32_t (&codes)[4],
    uint32_t phase, int32_t mode, bool keepAlpha)
{
    if (!dst || !clipFillRect(*dst, x, y, w, h))
        return;
    ChannelSource alpha = channelSource(codes[3], color, false);
    bool alphaIsConstant = alpha.mask == 0;
    if (alphaIsConstant && alpha.constant == 0)
        return;
    if (mode < 0 || mode > 20 || !noiseBranches[mode])
        return;
    int target;
    switch (dst->format()) {
    case PixelFormat::BRGB:
        target = 0;
        break;
    case PixelFormat::BARGB:
        target = keepAlpha ? 2 : 1;
        break;
    default:
        return;
    }
    bool opaque = alphaIsConstant && alpha.constant == 255;
    NoiseRequest request { dst, x, y, w, h, {}, phase };
    // Codes come as red, green, blue, alpha; pixels are stored blue, green, red, alpha.
    request.channels[0] = channelSource(codes[2], color, opaque);
    request.channels[1] = channelSource(codes[1], color, opaque);
    request.channels[2] = channelSource(codes[0], color, opaque);
    request.channels[3] = alpha;
    (*noiseBranches[mode])[target][opaque ? 0 : 1](request);
}

}

uint32_t noiseHash(uint32_t a)
{
    a = (a ^ 61) ^ (a >> 16);
    a = a * 9;
    a = a ^ (a >> 4);
    a = a * 0x27D4EB2Du;
    a = a ^ (a >> 15);
    return a;
}

void blendNoise(Image* dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, int32_t codeR, int32_t codeG,
    int32_t codeB, int32_t codeA, uint32_t phase, int32_t mode)
{
    drawNoise(dst, x, y, w, h, color, { codeR, codeG, codeB, codeA }, phase, mode, false);
}

void blendNoiseAlpha(Image* dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, int32_t codeR, int32_t codeG,
    int32_t codeB, int32_t codeA, uint32_t phase, int32_t mode)
{
    drawNoise(dst, x, y, w, h, color, { codeR, codeG, codeB, codeA }, phase, mode, true);
}

}
