#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// The clipped arguments of a blit, in buffer coordinates, handed from the public operation down to
// the row loop. opacity is 255 for the opaque entries, else 1 to 254.
struct BlitParams {
    Image* dst { nullptr };
    const Image* src { nullptr };
    int32_t dx { 0 };
    int32_t dy { 0 };
    int32_t sx { 0 };
    int32_t sy { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    int32_t opacity { 255 };
};

// Every blit takes image coordinates of both images, clips the destination to its clip rectangle
// and the source to its pixel array, and draws nothing for a null image, an empty clipped area or a
// pair of formats it does not support. Opacity above 254 is opaque; 0 or less draws nothing.

// Composites the source by its own alpha.
void blit(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height);
void blitAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height,
    int32_t opacity);
// Adds the source (weighted by its alpha and the opacity) to the destination, saturating.
void blitAdd(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height);
void blitAddAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t opacity);
// Raw copy without compositing; an ARGB destination of an RGB source keeps its alpha.
void copyRect(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height);
// Copies the colour channels only; an ARGB destination keeps its alpha.
void copyRectColor(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height);
// Writes the source pixels without compositing, their alpha scaled by the opacity. With opacity 0
// or less an ARGB destination rectangle is cleared to transparent black.
void blitReplace(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height);
void blitReplaceAlpha(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t opacity);
// Blits the source tinted toward the colour by the colour's alpha (alpha 0: a plain blit).
void blitTinted(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t color);
// Copies the pixels whose bit is set in an 8 x 4 tile anchored to the destination's buffer: buffer
// pixel (x, y) is copied when bit 7 - x mod 8 of byte 3 - y mod 4 of the pattern is set.
void blitTilePattern(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, uint32_t pattern);
// Stores table[v] for every source value v, with the ramp table of buildRampTable.
void mapThroughRamp(Image* dst, const Image* src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width,
    int32_t height, int32_t low, int32_t high, int32_t start, int32_t end);

// The whole source, with its image coordinate (0, 0) on destination image coordinate (x, y).
void drawImage(Image* dst, const Image* src, int32_t x, int32_t y);
void drawImageWithOpacity(Image* dst, const Image* src, int32_t x, int32_t y, int32_t opacity);

}
