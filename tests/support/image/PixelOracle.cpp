/*
 * Reads and writes single bitmap pixels as Pixel values according to the bitmap's format, and
 * computes with plain integer steps the ARGB compositing result a test expects from the blend
 * kernels.
 */
#include "tests/support/image/PixelOracle.h"

#include "image/Image.h"
#include "image/PixelFormat.h"

namespace ruvo::test {

using image::PixelFormat;

Pixel readPixel(const image::Image& image, int32_t x, int32_t y)
{
    // Channel bytes are taken in buffer order, and any format other than the two colour ones reads
    // as one grey byte.
    const uint8_t* p = image.pixelAddress(x, y);
    switch (image.format()) {
    case PixelFormat::BRGB:
        return Pixel { { p[0], p[1], p[2] }, 255 };
    case PixelFormat::BARGB:
        return Pixel { { p[0], p[1], p[2] }, p[3] };
    default:
        return Pixel { { p[0], p[0], p[0] }, 255 };
    }
}

void writePixel(image::Image& image, int32_t x, int32_t y, const Pixel& px)
{
    uint8_t* p = image.pixelAddress(x, y);
    switch (image.format()) {
    // An ARGB pixel stores alpha at byte 3 and then falls through to write the colour bytes. Other
    // formats keep only channel 0.
    case PixelFormat::BARGB:
        p[3] = static_cast<uint8_t>(px.a);
        [[fallthrough]];
    case PixelFormat::BRGB:
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<uint8_t>(px.c[c]);
        break;
    default:
        p[0] = static_cast<uint8_t>(px.c[0]);
        break;
    }
}

Pixel oracleMmxOverArgb(const Pixel& t, const Pixel& s, bool srcArgb, int o)
{
    if (!srcArgb && o < 0)
        return Pixel { { s.c[0], s.c[1], s.c[2] }, 255 };
    if (srcArgb && s.a == 0)
        return t;
    if (srcArgb && o < 0 && s.a == 255)
        return s;
    // An ARGB source with alpha 200 and o = 128 gets a weight of 200 * 128 >> 8 = 100.
    int w = !srcArgb ? o : o < 0 ? s.a : s.a * o >> 8;
    Pixel r = t;
    if (t.a == 0)
        return Pixel { { s.c[0], s.c[1], s.c[2] }, w };
    if (t.a == 255) {
        for (int c = 0; c < 3; ++c)
            r.c[c] = t.c[c] + floorDiv256((s.c[c] - t.c[c]) * w);
        return r;
    }
    int g = ((255 - w) * t.a + 255) >> 8;
    int a = w + g;
    // The mask follows the kernel's mod 65536. For example, w = 128 and t.a = 128 give g = 64, A =
    // 192 and a reciprocal of 341.
    int reciprocal = (65536 / a) & 0xFFFF;
    for (int c = 0; c < 3; ++c)
        r.c[c] = ((s.c[c] * w + t.c[c] * g) * reciprocal) >> 16;
    r.a = a;
    return r;
}

}
