/*
 * Row fills for the normal fill. The solid fills build the first row by doubling copies and then
 * copy it to each later row. The translucent RGB fill mixes every byte in place with mixFloor.
 */
#include "image/FillKernels.h"

#include "image/CpuFeatures.h"
#include "image/NormalBlend.h"

#include <cstring>

namespace ruvo::image {

namespace {

// Fills bytes with copies of the first unit bytes by doubling copies.
void replicate(uint8_t* row, size_t unit, size_t bytes)
{
    // Each pass copies at most the bytes already filled, so source and destination never overlap:
    // a unit of 3 and 12 bytes copy 3 bytes, then 6.
    size_t done = unit;
    while (done < bytes) {
        size_t n = done < bytes - done ? done : bytes - done;
        std::memcpy(row + done, row, n);
        done += n;
    }
}

void fillRowsWithPixel(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, size_t pixelBytes)
{
    size_t bytes = static_cast<size_t>(width) * pixelBytes;
    // This copies the colour's low bytes in memory order; on a little-endian machine these are
    // blue, green, red and, for 4, alpha.
    std::memcpy(first, &color, pixelBytes);
    replicate(first, pixelBytes, bytes);
    uint8_t* row = first;
    // The finished row 0 is the source for every later row.
    for (int32_t y = 1; y < height; ++y) {
        row += stride;
        std::memcpy(row, first, bytes);
    }
}

}

void fillRowsSolid24(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color)
{
    fillRowsWithPixel(first, stride, width, height, color, 3);
}

void fillRowsSolid32(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color)
{
    fillRowsWithPixel(first, stride, width, height, color, 4);
}

void fillRowsTranslucent24(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t color, uint8_t alpha)
{
    // The colour bytes are listed in pixel order, so byte k of each pixel mixes with s[k].
    const uint8_t s[3] = { static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16) };
    uint8_t* row = first;
    for (int32_t y = 0; y < height; ++y, row += stride) {
        uint8_t* p = row;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            p[0] = detail::mixFloor(p[0], s[0], alpha);
            p[1] = detail::mixFloor(p[1], s[1], alpha);
            p[2] = detail::mixFloor(p[2], s[2], alpha);
        }
    }
}

}
