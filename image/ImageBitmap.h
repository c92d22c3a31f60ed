#pragma once

#include "image/Image.h"

#include <cstddef>

namespace ruvo::image {

// A plain pixel array: pixel (x, y) lies at firstRow + y * stride + x * bytesPerPixel.
// The stride is negative for bottom-up images.
class ImageBitmap : public Image {
public:
    ImageBitmap(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX, int32_t originY,
        int32_t stride, int32_t bytesPerPixel);

    bool isBitmap() const override { return true; }
    uint8_t* pixelAddress(int32_t x, int32_t y) const override;
    int32_t stride() const override { return m_stride; }
    int32_t bytesPerPixel() const override { return m_bytesPerPixel; }
    void crop(const Rect& r) override;

    uint8_t* rowAddress(int32_t y) const { return firstRow() + static_cast<intptr_t>(y) * m_stride; }

protected:
    // For clone(): copies the first rowBytes of every row, the origin and the clip rectangle into
    // copy, an image of the same size.
    void copyInto(ImageBitmap& copy, size_t rowBytes) const;

private:
    int32_t m_stride;
    int32_t m_bytesPerPixel;
};

}
