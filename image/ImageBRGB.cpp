#include "image/ImageBRGB.h"

#include "image/ImageFactories.h"
#include "image/PixelFormat.h"

namespace ruvo::image {

ImageBRGB::ImageBRGB(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX,
    int32_t originY, int32_t stride, int32_t bytesPerPixel)
    : ImageBitmap(holder, firstRow, width, height, originX, originY, stride, bytesPerPixel)
{
}

PixelFormat ImageBRGB::format() const
{
    return PixelFormat::BRGB;
}

RasterFormat ImageBRGB::rasterFormat() const
{
    return RasterFormat::BRGB;
}

// Whatever the row order and alignment of this image, the copy is top-down with unpadded rows.
std::unique_ptr<Image> ImageBRGB::clone() const
{
    auto copy = createImageBRGB(width(), height(), 1, false);
    copyInto(*copy, static_cast<size_t>(width()) * PixelBytes);
    return copy;
}

}
