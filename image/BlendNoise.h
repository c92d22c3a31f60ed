#pragma once

#include <cstdint>

namespace ruvo::image {

class Image;

// Thomas Wang's 32-bit integer hash, the noise source of the noise operations.
uint32_t noiseHash(uint32_t a);

// Fills the rectangle (image coordinates; negative sizes extend left or up; clipped to the clip
// rectangle) of a BRGB or BARGB image with noise combined with the pixels by blend mode 0 to 12 or
// 20 (other modes draw nothing). Each channel of the noise pixel (red, green, blue, alpha) comes
// from its code: 0, 8, 16, 24 pick a byte of the pixel's noise word, 32, 40, 48, 56 the colour's
// blue, green, red or alpha; other codes with bit 5 set give 0, other codes with bit 5 clear the 8
// bits of the (signed) noise word from bit code & 31 up. An alpha constant of 0 draws nothing; an
// alpha constant of 255 draws the noise as an opaque RGB source, anything else as an ARGB source
// with its own alpha. The noise word of a pixel is hash(hash(hash(phase) + row) + column) while the
// rectangle starts at buffer column 0; the column counter starts at the clipped x and wraps at the
// clipped width, moving on to the next noise row. The same call gives the same pixels.
void blendNoise(Image* dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, int32_t codeR, int32_t codeG,
    int32_t codeB, int32_t codeA, uint32_t phase, int32_t mode);

// blendNoise that keeps the destination's alpha: a BARGB pixel's colour bytes get exactly what a
// BRGB pixel of the same colour would get. On BRGB images it is blendNoise.
void blendNoiseAlpha(Image* dst, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color, int32_t codeR, int32_t codeG,
    int32_t codeB, int32_t codeA, uint32_t phase, int32_t mode);

}
