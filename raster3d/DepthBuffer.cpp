#include "raster3d/DepthBuffer.h"

#include <algorithm>
#include <new>

namespace ruvo::gl {

namespace {

// The byte count width x height x 4 (and the row stride) must fit in 32 bits; anything else counts as an
// allocation that cannot be had.
size_t checkedCellCount(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        throw std::bad_alloc();
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
    if (bytes > UINT32_MAX || static_cast<uint64_t>(width) * 4u > INT32_MAX)
        throw std::bad_alloc();
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}

DepthBuffer::DepthBuffer(int32_t width, int32_t height)
    : m_memory(new int32_t[checkedCellCount(width, height)])
    , m_pixels(m_memory.get())
    , m_stride(width * 4)
    , m_width(width)
    , m_height(height)
{
}

void DepthBuffer::clear()
{
    std::fill_n(m_pixels, static_cast<size_t>(m_width) * static_cast<size_t>(m_height), kClearedDepth);
}

void DepthBuffer::clearRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // In 64 bits, so that x + width cannot overflow.
    int64_t x0 = std::max<int64_t>(x, 0);
    int64_t y0 = std::max<int64_t>(y, 0);
    int64_t x1 = std::min<int64_t>(static_cast<int64_t>(x) + width, m_width);
    int64_t y1 = std::min<int64_t>(static_cast<int64_t>(y) + height, m_height);
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int64_t row = y0; row < y1; ++row)
        std::fill(m_pixels + row * m_width + x0, m_pixels + row * m_width + x1, kClearedDepth);
}

}
