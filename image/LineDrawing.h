#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Aliased one-pixel lines between two points (image coordinates), both end points included. The
// line holds one pixel per step along its longer axis (x for diagonals): walking from the end with
// the smaller major coordinate, pixel k has minor offset k * c / L rounded to nearest, halves toward
// that end. Equal end points draw nothing. Only pixels inside the clip rectangle are drawn, each
// once; any two 32-bit end points are clipped exactly. BRGB and BARGB only; alpha 0 draws nothing.

// Paints the colour over the pixels (normal compositing).
void drawLine(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);
// Adds the colour to the pixels (the alpha-weighted add of blend mode 20; ARGB pixels become opaque).
void drawLineAdd(Image* image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color);

}
