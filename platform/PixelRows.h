#pragma once

#include <cstdint>

namespace ruvo::platform {

// Converts width x height pixels of B, G, R bytes (3 per pixel) into 4-byte pixels B, G, R, 0xFF
// (0xFFRRGGBB read as a little-endian word), row by row with the given strides. With simd, which
// only processors with SSSE3 may ask for (see hasSsse3), sixteen pixels go per step, and with
// bypassCache as well the stores of whole 16-byte blocks bypass the cache (for pixels that nobody
// here reads again); the bytes are the same either way. Little-endian only.
void copyBgr24ToXrgb(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
    int32_t height, bool simd, bool bypassCache);

// The processor has SSSE3 (false off x86-64).
bool hasSsse3();

}
