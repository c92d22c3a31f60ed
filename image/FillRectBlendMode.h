#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// A clipped fill: the rectangle in buffer coordinates (width and height at least 1) and the colour.
struct FillRequest {
    Image* dst { nullptr };
    int32_t x { 0 };
    int32_t y { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    uint32_t color { 0 };
};

// Fills a rectangle (image coordinates; negative sizes extend left or up) of an RGB or ARGB image
// with the colour combined with every pixel by the blend mode. Draws nothing for a null image, an
// empty clipped rectangle, a colour with alpha 0, a mode outside 0 to 12 and 20, or another format.
void fillRectBlendMode(Image* dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color, int32_t mode);

// The normal (mode 0) fill of an already clipped request whose colour alpha is not 0.
void fillRectNormal(const FillRequest& request);

}
