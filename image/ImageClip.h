#pragma once

#include <cstdint>
#include <type_traits>

namespace ruvo::image {

class Image;

// The clip step of every operation. Each helper takes image coordinates, adjusts the arguments in
// place to buffer coordinates and answers whether anything is left to draw. A destination is
// bounded by its clip rectangle and by its pixel array; a source by its pixel array only.

// One destination rectangle. A negative width or height describes the rectangle from the other side.
bool clipFillRect(const Image& image, int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// A destination and a source rectangle of the same size. Negative sizes are not turned round: they
// leave nothing to draw.
bool clipBlitRects(const Image& dst, const Image& src, int32_t& dx, int32_t& dy, int32_t& sx, int32_t& sy, int32_t& width,
    int32_t& height);

// Cuts the run [pos, pos + size) to [low, high) and returns the size left (0 or less: nothing left).
// Every companion position moves along with pos.
template<typename... Companions>
inline int64_t cutRun(int64_t& pos, int64_t size, int64_t low, int64_t high, Companions&... companions)
{
    static_assert((std::is_same_v<Companions, int64_t> && ...), "companion positions are 64-bit");
    if (pos < low) {
        int64_t d = low - pos;
        size -= d;
        pos += d;
        ((companions += d), ...);
    }
    if (pos + size > high)
        size = high - pos;
    return size;
}

}
