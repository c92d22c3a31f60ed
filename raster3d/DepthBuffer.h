#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::gl {

// One signed 32-bit depth cell per pixel of a canvas bitmap; smaller is nearer, kClearedDepth the farthest.
// Cell (x, y) lies at pixels() + y * stride() + 4 * x bytes. The size is fixed at creation.
class DepthBuffer {
public:
    static constexpr int32_t kClearedDepth = 0x7FFFFFFF;

    // Allocates width x height cells, contents undefined until cleared. Throws std::bad_alloc when the
    // memory cannot be had, and also when a size is negative or the byte count does not fit in 32 bits.
    DepthBuffer(int32_t width, int32_t height);
    DepthBuffer(const DepthBuffer&) = delete;
    DepthBuffer& operator=(const DepthBuffer&) = delete;

    int32_t* pixels() const { return m_pixels; }
    int32_t stride() const { return m_stride; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // Sets every cell to kClearedDepth.
    void clear();
    // Sets the cells of the rectangle that lie inside the buffer to kClearedDepth.
    void clearRect(int32_t x, int32_t y, int32_t width, int32_t height);

private:
    std::unique_ptr<int32_t[]> m_memory;
    int32_t* m_pixels { nullptr };
    int32_t m_stride { 0 };
    int32_t m_width { 0 };
    int32_t m_height { 0 };
};

}
