/*
 * Bitmap image in the BARGB layout: it reports BARGB as both pixel and raster format and clones by
 * copying its rows into a new, unpadded image.
 */
#include "image/ImageBARGB.h"

#include "image/ImageFactories.h"
#include "image/PixelFormat.h"

namespace ruvo::image {

ImageBARGB::ImageBARGB(ImageMemoryPtr& holder, uint8_t* firstRow, int32_t width, int32_t height, int32_t originX,
    int32_t originY, int32_t stride, int32_t bytesPerPixel)
    : ImageBitmap(holder, firstRow, width, height, originX, originY, stride, bytesPerPixel)
{
}

PixelFormat ImageBARGB::format() const
{
    return PixelFormat::BARGB;
}

RasterFormat ImageBARGB::rasterFormat() const
{
    return RasterFormat::BARGB;
}

// The copy has unpadded rows.
std::unique_ptr<Image> ImageBARGB::clone() const
{
    auto copy = createImageBARGB(width(), height(), true);
    // The row length is widened to size_t before multiplying, so a large width cannot overflow
    // int32_t.
    copyInto(*copy, static_cast<size_t>(width()) * PixelBytes);
    return copy;
}

}
