/*
 * Portable bilinear filter of the subpixel stretch. resampleRow reads one table entry per output
 * pixel and copies the left source pixel, or blends it byte by byte with its right neighbour. The
 * three entry points only fix the bytes per pixel. lerpBytes blends two filtered rows vertically.
 */
#include "image/SubpixelFilter.h"

#include "image/SubpixelCoordTable.h"

#include <cstring>

namespace ruvo::image::subpixel {

namespace {

template<int Bytes>
void resampleRow(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns)
{
    const int64_t* entries = columns.data();
    for (int32_t i = 0; i < count; ++i, out += Bytes) {
        // For example, entry 0x28000 gives left pixel 2 and weight 0x8000, half of pixel 3.
        const uint8_t* p = sourceRow + (entries[i] >> 16) * Bytes;
        uint32_t f = static_cast<uint32_t>(entries[i] & 0xFFFF);
        // Weight 0 skips reading the neighbour, so a clamped last source pixel never reads past
        // the row.
        if (f == 0) {
            std::memcpy(out, p, Bytes);
            continue;
        }
        for (int c = 0; c < Bytes; ++c)
            out[c] = lerp16(p[c], p[c + Bytes], f);
    }
}

}

void resampleRowArgb(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns)
{
    resampleRow<4>(out, count, sourceRow, columns);
}

void resampleRowRgb(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns)
{
    resampleRow<3>(out, count, sourceRow, columns);
}

void resampleRowGrey(uint8_t* out, int32_t count, const uint8_t* sourceRow, const SubpixelCoordTable& columns)
{
    resampleRow<1>(out, count, sourceRow, columns);
}

void lerpBytes(uint8_t* out, const uint8_t* upper, const uint8_t* lower, size_t bytes, uint32_t f)
{
    for (size_t k = 0; k < bytes; ++k)
        out[k] = lerp16(upper[k], lower[k], f);
}

}
