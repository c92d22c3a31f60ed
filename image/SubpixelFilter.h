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

// The horizontal pass on 32 output bytes per step (processors with AVX2), with the results of the
// ones above. The byte shuffles and weights depend only on the column table, so they are worked out
// once per table: each 8 output bytes come from one 16-byte load of the source row. Tables that step
// too far between neighbouring columns (RGB downscales by more than about 4/3, ARGB ones by more
// than 2) give no plan.
class WideResamplePlan {
public:
    WideResamplePlan();
    ~WideResamplePlan();
    WideResamplePlan(const WideResamplePlan&) = delete;
    WideResamplePlan& operator=(const WideResamplePlan&) = delete;

    // Plans the first count entries of columns for source rows of sourceWidth pixels of
    // bytesPerPixel (3 or 4) bytes; false (and an empty plan) when the table does not fit.
    bool build(const SubpixelCoordTable& columns, int32_t count, int32_t sourceWidth, int bytesPerPixel);
    bool usable() const { return m_groupCount > 0; }
    // Frees the plan's storage.
    void clear();
    size_t storageBytes() const;

    // The pass over one source row; only with a usable plan, on a processor with AVX2.
    void resampleRow(uint8_t* out, const uint8_t* sourceRow, const SubpixelCoordTable& columns) const;

private:
    struct Group;
    Group* m_groups { nullptr };
    int32_t m_groupCount { 0 };
    int32_t m_count { 0 };
    int m_bytesPerPixel { 0 };
};

}

}
