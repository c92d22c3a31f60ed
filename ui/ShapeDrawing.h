#pragma once

#include <cstdint>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {

// Composites colour over the rectangle (normal fill; alpha 0 draws nothing). Shapes compute their
// bands in 64 bits, so sizes from a sheet cannot overflow; an empty band draws nothing.
void fillBox(image::Image& target, int64_t x, int64_t y, int64_t width, int64_t height, uint32_t color);

}
