#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Sets every pixel of the rectangle (image coordinates; negative sizes extend left or up, clipped
// to the clip rectangle) without compositing: an RGB image gets the colour's B, G, R, an ARGB image
// the whole colour (alpha 0 included), a single-channel image the grey (B + 4G + 2R) / 7. Other
// formats are left alone.
void setRect(Image* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);

}
