/*
 * Fixtures for pixel-kernel tests. TestRandom is an xorshift generator whose seed passes through a
 * multiplicative hash. GuardedImage builds an image over a buffer filled with a canary byte, with
 * margins before and after the rows and padding after each row. A test randomizes the pixels, runs
 * an operation on image(), then checks canariesIntact and compares pixels().
 */
#include "tests/support/image/ImageFixtures.h"

#include "image/ImageBARGB.h"
#include "image/ImageBI.h"
#include "image/ImageBRGB.h"
#include "image/ImageBS.h"
#include "image/PixelFormat.h"

#include <cstring>

namespace ruvo::test {

namespace {
constexpr uint8_t Canary = 0xCD;
constexpr size_t Margin = 64;
}

// Xorshift with shifts 13, 17 and 5; each call advances the state and returns the new value.
uint32_t TestRandom::next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

uint8_t TestRandom::alpha()
{
    uint32_t r = next();
    // The top two bits choose the result: 0 gives alpha 0, 1 gives 255, and 2 or 3 give the low
    // byte.
    switch (r >> 30) {
    case 0:
        return 0;
    case 1:
        return 255;
    default:
        return static_cast<uint8_t>(r);
    }
}

GuardedImage::GuardedImage(image::PixelFormat format, int32_t width, int32_t height, bool bottomUp, int32_t padding)
    : m_height(height)
    , m_bottomUp(bottomUp)
{
    using image::PixelFormat;
    // Every format other than BRGB and BARGB uses one byte per pixel.
    int32_t bpp = format == PixelFormat::BRGB ? 3 : format == PixelFormat::BARGB ? 4 : 1;
    m_rowBytes = width * bpp;
    m_rowSpan = m_rowBytes + padding;
    m_arrayStart = Margin;
    // Margin canary bytes go on each side of height rows of m_rowSpan bytes; the image uses only
    // m_rowBytes of each row.
    m_memory.assign(Margin * 2 + static_cast<size_t>(m_rowSpan) * height, Canary);
    uint8_t* base = m_memory.data() + m_arrayStart;
    // For bottom-up, the image's first row is the last one in memory and the stride is negative.
    // With height 0, both cases point at the array start.
    uint8_t* first = bottomUp && height > 0 ? base + static_cast<size_t>(m_rowSpan) * (height - 1) : base;
    int32_t stride = bottomUp ? -m_rowSpan : m_rowSpan;
    image::ImageMemoryPtr none;
    switch (format) {
    case PixelFormat::BRGB:
        m_image = std::make_unique<image::ImageBRGB>(none, first, width, height, 0, 0, stride);
        break;
    case PixelFormat::BARGB:
        m_image = std::make_unique<image::ImageBARGB>(none, first, width, height, 0, 0, stride);
        break;
    case PixelFormat::BI:
        m_image = std::make_unique<image::ImageBI>(none, first, width, height, 0, 0, stride);
        break;
    default:
        m_image = std::make_unique<image::ImageBS>(none, first, width, height, 0, 0, stride);
        break;
    }
}

GuardedImage::~GuardedImage() = default;

void GuardedImage::randomize(uint32_t seed)
{
    TestRandom random(seed);
    bool argb = m_image->bytesPerPixel() == 4;
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = m_image->rowAddress(y);
        for (int32_t i = 0; i < m_rowBytes; ++i)
            row[i] = argb && i % 4 == 3 ? random.alpha() : random.byte();
    }
}

// Offsets before the array, after it, or in a row's padding count as canaries. With rowBytes 12
// and padding 5, offsets 12 to 16 of each 17-byte span are canaries.
bool GuardedImage::isCanary(size_t offset) const
{
    if (offset < m_arrayStart)
        return true;
    size_t inside = offset - m_arrayStart;
    if (inside >= static_cast<size_t>(m_rowSpan) * m_height)
        return true;
    return static_cast<int32_t>(inside % m_rowSpan) >= m_rowBytes;
}

bool GuardedImage::canariesIntact() const
{
    for (size_t i = 0; i < m_memory.size(); ++i)
        if (isCanary(i) && m_memory[i] != Canary)
            return false;
    return true;
}

// rowAddress follows the stride, so a bottom-up image is still returned top row first.
std::vector<uint8_t> GuardedImage::pixels() const
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = m_image->rowAddress(y);
        out.insert(out.end(), row, row + m_rowBytes);
    }
    return out;
}

}
