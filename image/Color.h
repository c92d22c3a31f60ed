#pragma once

#include <cstdint>

namespace ruvo::image {

// A colour is 0xAARRGGBB; stored in a 32-bit pixel its bytes lie in memory as B, G, R, A.
inline constexpr uint32_t colorAlpha(uint32_t color) { return color >> 24; }

// A colour with alpha 0 is invisible: compositing operations draw nothing for it.
inline constexpr bool isInvisible(uint32_t color) { return color < 0x01000000u; }

// Returns byte 0, 1, 2 or 3 (blue, green, red, alpha) of a colour stored in memory for the
// selectors 32, 40, 48 and 56, and 0 for any other selector.
uint8_t extractChannel(const uint8_t* colorBytes, int32_t selector);

}
