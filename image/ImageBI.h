#pragma once

#include "image/ImageBitmap.h"

#include <array>

namespace ruvo::image {

// One byte per pixel, an index into a palette of 256 opaque colours.
class ImageBI : public ImageBitmap {
public:
    static constexpr int32_t PixelBytes = 1;

    // paletteRecords holds paletteCount records of 4 bytes (red, green, blue, ignored); at most 256
    // are read, null counts as none, and entries not filled are 0.
    ImageBI(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX, int32_t originY,
        int32_t stride, int32_t bytesPerPixel = PixelBytes, const uint8_t* paletteRecords = nullptr, int32_t paletteCount = 0);

    PixelFormat format() const override;
    uint8_t* pixelAddress(int32_t x, int32_t y) const override
    {
        return firstRow() + static_cast<intptr_t>(y) * stride() + x;
    }
    int32_t bytesPerPixel() const override { return PixelBytes; }

    // 0xFFRRGGBB colours.
    const uint32_t* palette() const { return m_palette.data(); }
    void setPaletteEntry(int index, uint32_t color) { m_palette[static_cast<uint8_t>(index)] = color; }

private:
    std::array<uint32_t, 256> m_palette {};
};

}
