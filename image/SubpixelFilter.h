#pragma once

// The bilinear filter of the subpixel stretch. Internal to the image library.
// lerp16(a, b, f) = a + floor((b - a) * f / 65536) for bytes a, b and a weight f of 0 to 65535.

#include <cstddef>
#include <cstdint>

namespace ruvo::image {

class SubpixelCoordTable;

namespace subpixel {

inline uint8_t lerp16(uint32_t a, uint32_t b, uint32_t f)
{
    return static_cast<uint8_t>(static_cast<int32_t>(a)
        + ((static_cast<int32_t>(b) - static_cast<int32_t>(a)) * static_cast<int32_t>(f) >> 16));
}

// Horizontal passes: output pixel i is source pixel x = columns.index(i) when its weight f is 0, else
// every byte lerp16(source[x], source[x + 1], f). count is the number of table entries. The output
// holds 4, 3 or 1 bytes per pixel.
void resampleRowArgb(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns);
void resampleRowRgb(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns);
void resampleRowGrey(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns);

// Vertical step: out[k] = lerp16(upper[k], lower[k], f) for every byte; f from 1 to 65535.
void lerpBytes(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes, uint32_t f);

// The same results, 16 bytes per step with SSE2 where the build has it. The SSE2 passes may write up
// to 16 bytes beyond the last output pixel: their output buffers carry that much slack.
constexpr size_t SimdSlack = 16;
void resampleRowArgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t sourceWidth, const SubpixelCoordTable& columns);
void resampleRowRgbSse2(
    uint8_t* out, int32_t count, const uint8_t* sourceRow, int32_t sourceWidth, const SubpixelCoordTable& columns);
// Translucent RGB onto RGB: target[k] = target[k] + floor((source[k] - target[k]) * opacity / 256).
void blendBytesSse2(uint8_t* target, const uint8_t* source, size_t bytes, uint32_t opacity);
void lerpBytesSse2(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes, uint32_t f);

}

}
