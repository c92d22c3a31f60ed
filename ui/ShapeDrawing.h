#pragma once

#include <cstdint>
#include <climits>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

inline bool fitsInt32(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Composites colour over the rectangle (normal fill; alpha 0 draws nothing). Shapes compute their
// bands in 64 bits, so sizes from a sheet cannot overflow; an empty band draws nothing.
void fillBox(image::Image& target, int64_t x, int64_t y, int64_t width, int64_t height, uint32_t color);

// Draws the whole image with its image coordinate (0, 0) at (x, y); positions beyond 32 bits draw
// nothing.
void drawWholeImage(image::Image& target, const image::Image& source, int64_t x, int64_t y, int32_t opacity);

// The alpha of the pixel at image coordinates (x, y): 255 for RGB and single-channel images, the
// stored alpha for ARGB, 0 outside the pixel array and for the other formats.
int32_t pixelAlpha(const image::Image& image, int64_t x, int64_t y);

}
