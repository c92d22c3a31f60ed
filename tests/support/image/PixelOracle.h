#pragma once

#include "tests/support/image/BlendOracle.h"

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::test {

// Buffer pixel (x, y) of an RGB, ARGB or grey (BS) bitmap; a grey value v reads as (v, v, v) with
// alpha 255, an RGB pixel with alpha 255.
Pixel readPixel(const image::Image& image, int32_t x, int32_t y);
// Stores the channels (and the alpha of an ARGB bitmap; a grey bitmap takes channel 0).
void writePixel(image::Image& image, int32_t x, int32_t y, const Pixel& p);

// Compositing onto an ARGB pixel by the rules of the SIMD kernels, for a source colour s with
// weight w: srcArgb sources with alpha 0 leave t; opaque (o < 0) ARGB sources with alpha 255 are
// copied; a transparent t takes the colour with alpha w; an opaque t gets d + floor((s - d) w / 256);
// otherwise g = ((255 - w) da + 255) >> 8, A = w + g, c = ((s w + d g) (65536 / A mod 65536)) >> 16.
// w is sa (opaque ARGB), (sa o) >> 8 (translucent ARGB) or o (RGB, translucent).
Pixel oracleMmxOverArgb(const Pixel& t, const Pixel& s, bool srcArgb, int o);

}
