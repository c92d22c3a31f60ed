#pragma once

#include <cstdint>

namespace ruvo::image {

// Row kernels of the normal fill. Each processes height rows of width pixels (both at least 1),
// rows stride bytes apart starting at first; colour is 0xAARRGGBB.

// Stores the colour's three bytes into every pixel of an RGB image.
void fillRowsSolid24(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color);
// Translucent normal fill of an RGB image: every byte becomes d + floor((s - d) * alpha / 256).
void fillRowsTranslucent24(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, uint8_t alpha);
// The same, 16 bytes per step; gives the same bytes.
void fillRowsTranslucent24Mmx(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, uint8_t alpha);
// Stores the 32-bit colour into every pixel of an ARGB image.
void fillRowsSolid32(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color);

}
