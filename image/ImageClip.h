#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// The clip step of every operation. Each helper takes image coordinates, adjusts the arguments in
// place to buffer coordinates and answers whether anything is left to draw. A destination is
// bounded by its clip rectangle and by its pixel array; a source by its pixel array only.

// One destination rectangle. A negative width or height describes the rectangle from the other side.
bool clipFillRect(const Image& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// A destination and a source rectangle of the same size. Negative sizes are not turned round: they
// leave nothing to draw.
bool clipBlitRects(const Image& dst, const Image& src, int32_t& dx, int32_t& dy, int32_t& sx, int32_t& sy, int32_t& width,
    int32_t& height);

}
