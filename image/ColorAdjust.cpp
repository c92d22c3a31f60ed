/*
 * Applies HSL shifts, HSL colorizing and a monochrome tint to a rectangle, copying from source to
 * destination. Each public function clamps or normalises its settings into an AdjustParams. run
 * clips that copy and picks a 3-byte or 4-byte row routine by format pair. forEachPixel walks the
 * rectangle, hands each pixel's blue, green and red to a per-pixel lambda, and puts the source
 * alpha back for 4-byte pixels. The HSL routines share hueWeights and HslComposer to turn hue,
 * saturation and lightness back into channels.
 */
#include "image/ColorAdjust.h"

#include "image/Blit.h"
#include "image/CpuFeatures.h"
#include "image/Image.h"
#include "image/ImageClip.h"
#include "image/PixelFormat.h"

#include <algorithm>

namespace ruvo::image {

namespace {

// The clipped arguments, buffer coordinates, of the three operations.
struct AdjustParams {
    Image* dst;
    const Image* src;
    int32_t x;
    int32_t y;
    int32_t sx;
    int32_t sy;
    int32_t w;
    int32_t h;
    // hue, saturation and lightness are read only by the HSL routines, and color only by the tint;
    // the unused ones are passed as 0.
    int32_t hue;
    int32_t saturation;
    int32_t lightness;
    uint32_t color;
};

// Six sixths of 256 steps each, so red, green and blue sit 512 apart.
constexpr int32_t HueSteps = 1536;

int32_t normaliseHue(int32_t hue)
{
    // The work is done in 64 bits so that negating INT32_MIN cannot overflow. For example, -100
    // becomes 1536 - 100 = 1436, and -1536 becomes 1536 and then 0 through the second test.
    int64_t h = hue;
    if (h < 0)
        h = HueSteps - (-h % HueSteps);
    if (h >= HueSteps)
        h %= HueSteps;
    return static_cast<int32_t>(h);
}

// HSL to one channel: the usual piecewise rise, plateau and fall over the hue circle.
struct HslComposer {
    int32_t p;
    int32_t q;

    HslComposer(int32_t saturation, int32_t lightness)
    {
        // Example: saturation 256 and lightness 64 give sl = 64 and q = 128, so p = 0.
        int32_t sl = (saturation * lightness) >> 8;
        q = lightness < 128 ? lightness + sl : lightness + saturation - sl;
        p = 2 * lightness - q;
    }

    // Weight of the plateau value q at hue t, 0..256.
    static int32_t weight(int32_t t)
    {
        // The curve rises over 0..255, holds at 256 over 256..767, falls over 768..1023 and is 0
        // for the rest of the circle.
        if (t < 256)
            return t;
        if (t < 768)
            return 256;
        if (t < 1024)
            return 1024 - t;
        return 0;
    }

    // Saturation 0 with lightness 256 gives p = q = 256, and the clamp turns that into 255.
    uint8_t channel(int32_t weight) const { return static_cast<uint8_t>(std::clamp(p + (((q - p) * weight) >> 8), 0, 255)); }
};

// The weights of red, green and blue for hue h.
void hueWeights(int32_t h, int32_t (&weights)[3])
{
    // Red's position is green's shifted by +512 and blue's by -512, each wrapped into 0..1535. The
    // weights are stored in memory order blue, green, red; hue 0 gives red weight 256 and the
    // other two 0.
    int32_t red = h + 512 >= HueSteps ? h + 512 - HueSteps : h + 512;
    int32_t blue = h - 512 < 0 ? h - 512 + HueSteps : h - 512;
    weights[0] = HslComposer::weight(blue);
    weights[1] = HslComposer::weight(h);
    weights[2] = HslComposer::weight(red);
}

template<int PixelBytes, typename PixelFunction>
void forEachPixel(const AdjustParams& p, PixelFunction pixel)
{
    uint8_t* d = p.dst->pixelAddress(p.x, p.y);
    const uint8_t* s = p.src->pixelAddress(p.sx, p.sy);
    intptr_t dStride = p.dst->stride();
    intptr_t sStride = p.src->stride();
    for (int32_t j = 0; j < p.h; ++j, d += dStride, s += sStride) {
        for (int32_t i = 0; i < p.w; ++i) {
            const uint8_t* sp = s + i * PixelBytes;
            uint8_t* dp = d + i * PixelBytes;
            // The alpha is read before pixel writes dp, so it survives when source and destination
            // are the same pixels.
            uint8_t alpha = PixelBytes == 4 ? sp[3] : 0;
            pixel(dp, sp[0], sp[1], sp[2]);
            if constexpr (PixelBytes == 4)
                dp[3] = alpha;
        }
    }
}

template<int PixelBytes>
void adjustRows(const AdjustParams& p)
{
    forEachPixel<PixelBytes>(p, [&](uint8_t* out, int32_t b, int32_t g, int32_t r) {
        int32_t max = std::max({ r, g, b });
        int32_t min = std::min({ r, g, b });
        int32_t d = max - min;
        int32_t s = max + min;
        int32_t l = s / 2;
        // Channel differences of 2 or less count as grey. Once d exceeds 2, the denominator is at
        // least 3.
        int32_t sat = d <= 2 ? 0 : d * 256 / (s <= 256 ? s : 512 - s);
        int32_t hue = 0;
        // The hue comes out in -256..1280: red-max pixels give -256..256, green-max 256..768 and
        // blue-max 768..1280.
        if (d != 0) {
            if (max == r)
                hue = (g - b) * 256 / d;
            else if (max == g)
                hue = (b - r) * 256 / d + 512;
            else
                hue = (r - g) * 256 / d + 1024;
        }
        int32_t target = p.lightness >= 0 ? 255 : 0;
        // Example: l = 100 with lightness 128 gives 100 + (155 * 128 >> 8) = 177; with lightness
        // -128 it gives 100 - 50 = 50.
        l = std::clamp(l + (((target - l) * std::abs(p.lightness)) >> 8), 0, 256);
        sat = std::clamp(p.saturation * sat / 256, 0, 256);
        hue += p.hue;
        // The shift is 0..1535 after normaliseHue, so the sum lies in -256..2815 and a single wrap
        // of 1536 brings it into range.
        if (hue < 0)
            hue += HueSteps;
        else if (hue >= HueSteps)
            hue -= HueSteps;
        int32_t weights[3];
        hueWeights(hue, weights);
        HslComposer compose(sat, l);
        out[0] = compose.channel(weights[0]);
        out[1] = compose.channel(weights[1]);
        out[2] = compose.channel(weights[2]);
    });
}

// Mmx follows the SIMD kernel, which raises the lightness toward 255 instead of 256.
template<int PixelBytes, bool Mmx>
void colorizeRows(const AdjustParams& p)
{
    // The target hue is the same for every pixel, so its weights are computed only once.
    int32_t weights[3];
    hueWeights(p.hue, weights);
    forEachPixel<PixelBytes>(p, [&](uint8_t* out, int32_t b, int32_t g, int32_t r) {
        int32_t l = (std::max({ r, g, b }) + std::min({ r, g, b })) >> 1;
        // Example: l = 100 with lightness 128 gives 178 in the plain form and 177 with Mmx;
        // negative lightness scales l toward 0.
        if (p.lightness > 0)
            l += ((Mmx ? 255 - l : 256 - l) * p.lightness) >> 8;
        else if (p.lightness < 0)
            l += (p.lightness * l) >> 8;
        HslComposer compose(p.saturation, std::clamp(l, 0, 256));
        out[0] = compose.channel(weights[0]);
        out[1] = compose.channel(weights[1]);
        out[2] = compose.channel(weights[2]);
    });
}

// The SIMD kernel of the tint computes the grey as ((B + 4G + 2R) * 9363) >> 16, which equals the
// division by 7 for every sum, so one kernel serves both.
template<int PixelBytes>
void tintRows(const AdjustParams& p)
{
    // Scaling by 256 / 255 turns channel 255 into 256, so grey * 256 >> 8 keeps the grey; channel
    // 128 stays 128 and halves the grey.
    const uint32_t kb = (p.color & 0xFF) * 256 / 255;
    const uint32_t kg = (p.color >> 8 & 0xFF) * 256 / 255;
    const uint32_t kr = (p.color >> 16 & 0xFF) * 256 / 255;
    forEachPixel<PixelBytes>(p, [&](uint8_t* out, uint32_t b, uint32_t g, uint32_t r) {
        // The weights sum to 7, so grey stays in 0..255 and grey * k >> 8 fits a byte.
        uint32_t grey = (b + 4 * g + 2 * r) / 7;
        out[0] = static_cast<uint8_t>(grey * kb >> 8);
        out[1] = static_cast<uint8_t>(grey * kg >> 8);
        out[2] = static_cast<uint8_t>(grey * kr >> 8);
    });
}

using RowsFunction = void (*)(const AdjustParams&);

// Clips, then runs rgb for BRGB from BRGB and argb for BARGB from BARGB.
void run(AdjustParams p, RowsFunction rgb, RowsFunction argb)
{
    // p is a copy, so clipBlitRects can shrink and move the rectangle without touching the
    // caller's values. A false result leaves nothing to draw, and any other format pair is
    // ignored.
    if (!p.dst || !p.src || !clipBlitRects(*p.dst, *p.src, p.x, p.y, p.sx, p.sy, p.w, p.h))
        return;
    PixelFormat d = p.dst->format();
    PixelFormat s = p.src->format();
    if (d == PixelFormat::BRGB && s == PixelFormat::BRGB)
        rgb(p);
    else if (d == PixelFormat::BARGB && s == PixelFormat::BARGB)
        argb(p);
}

}

void adjustHsl(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t hueShift, int32_t saturationScale, int32_t lightness)
{
    int32_t hue = normaliseHue(hueShift);
    saturationScale = std::clamp(saturationScale, 0, 2560);
    lightness = std::clamp(lightness, -256, 256);
    // The identity settings skip the HSL round trip and pass the rectangle to blitReplaceAlpha
    // with alpha 255.
    if (hue == 0 && saturationScale == 256 && lightness == 0) {
        blitReplaceAlpha(dst, src, x, y, sx, sy, w, h, 255);
        return;
    }
    run(AdjustParams { dst, src, x, y, sx, sy, w, h, hue, saturationScale, lightness, 0 }, adjustRows<3>, adjustRows<4>);
}

void colorizeHsl(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t hue, int32_t saturation, int32_t lightness)
{
    AdjustParams p { dst, src, x, y, sx, sy, w, h, normaliseHue(hue), std::clamp(saturation, 0, 256),
        std::clamp(lightness, -256, 256), 0 };
    // Only the 3-byte routine switches to the Mmx form when mmxKernelsEnabled() is true; the
    // 4-byte routine always uses the plain form.
    run(p, mmxKernelsEnabled() ? colorizeRows<3, true> : colorizeRows<3, false>, colorizeRows<4, false>);
}

void tintMonochrome(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    uint32_t color)
{
    // The tint goes through the same clipping and format dispatch as the HSL operations.
    run(AdjustParams { dst, src, x, y, sx, sy, w, h, 0, 0, 0, color }, tintRows<3>, tintRows<4>);
}

}
