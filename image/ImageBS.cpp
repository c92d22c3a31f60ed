/*
 * A single-channel bitmap that reports the BS pixel format and no shared raster format. Cloning
 * makes a zero-filled image through createImageBS and then copies width * PixelBytes bytes of each
 * row, along with the origin and the clip rectangle.
 */
#include "image/ImageBS.h"

#include "image/ImageFactories.h"
#include "image/PixelFormat.h"

namespace ruvo::image {

ImageBS::ImageBS(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX,
    int32_t originY, int32_t stride, int32_t bytesPerPixel)
    : ImageBitmap(holder, firstRow, width, height, originX, originY, stride, bytesPerPixel)
{
}

PixelFormat ImageBS::format() const
{
    return PixelFormat::BS;
}

RasterFormat ImageBS::rasterFormat() const
{
    return RasterFormat::Other;
}

// The copy has rows padded to 4 bytes.
std::unique_ptr<Image> ImageBS::clone() const
{
    auto copy = createImageBS(width(), height());
    copyInto(*copy, static_cast<size_t>(width()) * PixelBytes);
    return copy;
}

}
