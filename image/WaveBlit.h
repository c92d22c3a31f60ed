#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Copies each row of the source rectangle (sx, sy, w, h), placed at (x, y) in the destination,
// shifted sideways by trunc(amplitude * sin(2 pi / period * row + phase degrees)), kept within
// -amplitude..amplitude. Every drawn row fills the band of destination columns [bandX, bandX +
// bandWidth) completely: 0 left and right of the shifted row. Band rows above and below the drawn
// rows are cleared to 0, and so is the whole band when the rows cannot reach it. The row count for
// the sine starts at the first requested row, so clipping does not move the wave. Rows are drawn
// into BARGB destinations only (from BRGB with alpha 255, or BARGB); the clearing happens for every
// format. Positions are image coordinates. A period below 1 counts as 1. Destination and source
// must be different images.
void blitHorizontalWave(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t amplitude, int32_t period, int32_t phase, int32_t bandX, int32_t bandWidth);

// The same with columns shifted up and down within the band of rows [bandY, bandY + bandHeight).
void blitVerticalWave(Image* dst, const Image* src, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w, int32_t h,
    int32_t amplitude, int32_t period, int32_t phase, int32_t bandY, int32_t bandHeight);

}
