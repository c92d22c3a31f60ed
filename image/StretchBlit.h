#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// The clipped arguments of a stretch blit. The rectangles are in buffer coordinates and stay
// unclipped, so that the source lookup of every pixel comes from the whole rectangles; left, top,
// right and bottom count the destination columns and rows that clipping removes at each side.
struct StretchParams {
    Image* dst { nullptr };
    const Image* src { nullptr };
    int32_t dx { 0 };
    int32_t dy { 0 };
    int32_t dw { 0 };
    int32_t dh { 0 };
    int32_t sx { 0 };
    int32_t sy { 0 };
    int32_t sw { 0 };
    int32_t sh { 0 };
    int32_t left { 0 };
    int32_t top { 0 };
    int32_t right { 0 };
    int32_t bottom { 0 };
    int32_t opacity { 255 };
};

// The clip step of the stretch blits: adds the origins to dx, dy, sx, sy and computes the cut
// amounts: the destination columns (rows) whose source lies outside the source array or that lie
// outside the destination's clip rectangle (or pixel array). False when a size is 0 or less or
// nothing is left.
bool clipStretchRects(const Image& dst, const Image& src, int32_t& dx, int32_t& dy, int32_t dw, int32_t dh, int32_t& sx,
    int32_t& sy, int32_t sw, int32_t sh, int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

// Stretch blits draw the source rectangle (sx, sy, sw, sh) into the destination rectangle (dx, dy,
// dw, dh), image coordinates, taking for destination column j of the rectangle the source column
// sx + floor(j * sw / dw) (rows alike). Equal sizes are the blit of the same name. Pairs: RGB,
// ARGB and grey (BS) sources onto RGB and ARGB destinations; other pairs draw nothing.

// Composites by the source alpha and the opacity (0 or less draws nothing, above 254 opaque).
void stretchBlitAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity);
// Opaque RGB onto RGB only. Shrinking in both directions (sources of at least 2 x 2) averages the
// block of source pixels each destination pixel covers; otherwise the looked-up pixel is copied.
void stretchBlit(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
    int32_t sw, int32_t sh);
// Adds the source, weighted by its alpha and the opacity, saturating.
void stretchBlitAddAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
    int32_t sy, int32_t sw, int32_t sh, int32_t opacity);

}
