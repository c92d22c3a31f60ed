#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// The clipped arguments of a subpixel stretch: the rectangles in buffer coordinates (origins
// added) and the destination pixels to draw, columns x0 to x1 - 1 and rows y0 to y1 - 1.
struct SubpixelStretchParams {
    Image* dst { nullptr };
    const Image* src { nullptr };
    double dx { 0 };
    double dy { 0 };
    double dw { 0 };
    double dh { 0 };
    double sx { 0 };
    double sy { 0 };
    double sw { 0 };
    double sh { 0 };
    int32_t x0 { 0 };
    int32_t y0 { 0 };
    int32_t x1 { 0 };
    int32_t y1 { 0 };
    int32_t opacity { 255 };
};

// Draws the source rectangle (sx, sy, sw, sh) scaled into the destination rectangle (dx, dy, dw,
// dh), both in image coordinates and in fractions of pixels, filtering bilinearly: every
// destination pixel whose centre lies in the destination rectangle (and in the clip rectangle, and
// over the source image) samples the source at the position of its centre. Samples outside the
// source image repeat its edge pixels. Opacity 0 or less draws nothing, 255 and above is opaque.
// Pairs: RGB, ARGB and grey (BS) sources onto RGB and ARGB destinations; other pairs draw nothing,
// as do rectangles with a size below 1 pixel on either side.
void stretchBlitSubpixel(Image* dst, const Image* src, double dx, double dy, double dw, double dh, double sx, double sy,
    double sw, double sh, int32_t opacity);

// The clip step: adds the origins to dx, dy, sx, sy in place and writes the destination pixel range
// (buffer coordinates). False means nothing to draw; true may still give an empty range. Rectangles
// with a size of 0 or less, or with a value that is not finite, give false.
bool clipSubpixelRects(const Image& dst, const Image& src, double& dx, double& dy, double dw, double dh, double& sx,
    double& sy, double sw, double sh, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1);

// Draws clipped arguments (as clipSubpixelRects gives them). Every destination row depends only on
// its own index, so the rows may be split into bands (ranges of y0 to y1) drawn one by one or at
// once on several threads, giving the same bytes as one call over all of them. Reads the
// destination's clip rectangle nowhere.
void drawSubpixelStretch(const SubpixelStretchParams& params);

}
