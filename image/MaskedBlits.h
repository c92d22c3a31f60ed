#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Copies the source rectangle into the destination, replacing the destination pixels, with each
// pixel's alpha scaled by the ImageBS mask value at the same place: from an ImageBARGB source
// alpha = source alpha * m / 255 (truncating), from an ImageBRGB source alpha = m. (maskX, maskY)
// is the mask position (image coordinates of the mask) that goes with destination position (x, y).
// Where the mask does not reach, blitReplaceAlpha with opacity outsideValue (clamped to 0..255)
// draws instead; so does the whole call when the mask is null or not an ImageBS. Inside the mask
// only ImageBARGB destinations with ImageBARGB or ImageBRGB sources are drawn. Each source pixel is
// read before the destination pixel of the same step is written, so the destination may be the
// source with the same rectangle.
void blitMasked(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
    int32_t height, const Image* mask, int32_t outsideValue, int32_t maskX, int32_t maskY);


// blitMasked with each mask value m replaced by table[m] (the first 256 entries; entries past
// tableLength count as 0). outsideValue is not mapped. A null table or length 0 is blitMasked.
void blitMaskedLut(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
    int32_t height, const Image* mask, int32_t outsideValue, int32_t maskX, int32_t maskY, const uint8_t* table,
    uint32_t tableLength);

}
