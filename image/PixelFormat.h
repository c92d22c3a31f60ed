#pragma once

#include <cstdint>

namespace ruvo::image {

// The code by which every image operation dispatches on an image's pixel layout.
enum class PixelFormat : int32_t {
    None = -1, // Image and ImageBitmap themselves: never drawn
    BRGB = 0,  // 3 bytes B, G, R; opaque
    BARGB = 1, // 4 bytes B, G, R, A; not premultiplied
    BI = 2,    // 1 byte palette index
    BS = 3,    // 1 byte value (coverage, mask, grey)
    CRGB = 4,  // run-length, opaque runs
    CARGB = 5, // run-length, opaque and alpha runs
};

// The layout code the software 3D rasterizer draws into and samples from.
enum class RasterFormat : int32_t {
    Other = 0,
    BRGB = 1,
    BARGB = 3,
};

}
