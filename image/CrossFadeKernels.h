#pragma once

// Row kernels of the cross-fades. Internal to the image library.

#include <cstddef>
#include <cstdint>

namespace ruvo::image::kernels {

// d[i] = b[i] + (((a[i] - b[i]) * k) >> 8) for n bytes, k from 0 to 256, computed as
// (a * k + b * (256 - k)) >> 8; 16 bytes per step, 32 where the AVX2 wide kernels may run.
void crossFadeBytesSse2(uint8_t* d, const uint8_t* a, const uint8_t* b, size_t n, uint32_t k);

// The cell mix of two ARGB pixels by the rules of the SSE kernel: single-precision products with an
// approximate reciprocal, rounded to nearest. Both alphas 255 and both 0 are handled by the caller.
uint32_t crossFadeCellSse(uint32_t p1, uint32_t p2, uint32_t rate);

}
