#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::image {
class ImageBitmap;
enum class PixelFormat : int32_t;
}

namespace ruvo::test {

// A small deterministic generator for test pixels.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t next();
    uint8_t byte() { return static_cast<uint8_t>(next() >> 24); }
    // 0 and 255 a quarter of the time each, otherwise any byte: alpha values that reach every branch.
    uint8_t alpha();

private:
    uint32_t m_state;
};

// A bitmap over memory that has canary bytes before and after the array and in every row's padding,
// so that a test sees any write outside the pixels.
class GuardedImage {
public:
    // format: BRGB, BARGB, BS or BI. Each row is padded by padding bytes; bottomUp stores rows in
    // reverse order with a negative stride.
    GuardedImage(image::PixelFormat format, int32_t width, int32_t height, bool bottomUp = false, int32_t padding = 5);
    ~GuardedImage();

    image::ImageBitmap& image() { return *m_image; }
    // Random pixels (alpha bytes from TestRandom::alpha).
    void randomize(uint32_t seed);
    // True when no byte outside the pixel array changed.
    bool canariesIntact() const;
    // The pixel array as rows of width * bytesPerPixel bytes, top to bottom.
    std::vector<uint8_t> pixels() const;

private:
    bool isCanary(size_t offset) const;

    std::vector<uint8_t> m_memory;
    std::unique_ptr<image::ImageBitmap> m_image;
    size_t m_arrayStart { 0 };
    int32_t m_rowBytes { 0 };
    int32_t m_rowSpan { 0 };
    int32_t m_height { 0 };
    bool m_bottomUp { false };
};

}
