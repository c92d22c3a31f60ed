/*
 * Declares a bitmap of three-byte B, G, R pixels, built on ImageBitmap's addressing. It reports
 * its own pixel format, the BRGB raster format and a clone that copies the pixels into a new
 * image.
 */
#pragma once

#include "image/ImageBitmap.h"

namespace ruvo::image {

// Three bytes per pixel, B, G, R; every pixel is opaque.
class ImageBRGB : public ImageBitmap {
public:
    static constexpr int32_t PixelBytes = 3;

    ImageBRGB(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX, int32_t originY,
        int32_t stride, int32_t bytesPerPixel = PixelBytes);

    PixelFormat format() const override;
    RasterFormat rasterFormat() const override;
    uint8_t* pixelAddress(int32_t x, int32_t y) const override
    {
        // This uses the fixed 3 bytes, not the bytes per pixel given to the constructor, and so
        // does bytesPerPixel(). For example, pixel (2, 1) at stride 32 lies 32 + 6 = 38 bytes past
        // firstRow.
        return firstRow() + static_cast<intptr_t>(y) * stride() + static_cast<intptr_t>(x) * PixelBytes;
    }
    int32_t bytesPerPixel() const override { return PixelBytes; }
    std::unique_ptr<Image> clone() const override;
};

}
