/*
 * A run-length opaque RGB image that keeps the size of its data. The constructor checks the whole
 * buffer against the width and height before the object exists, so a damaged buffer throws during
 * construction.
 */
#include "image/ImageCRGB.h"

#include "image/PixelFormat.h"
#include "image/RunLengthData.h"

namespace ruvo::image {

ImageCRGB::ImageCRGB(ImageMemoryPtr& holder, uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t originX,
    int32_t originY)
    : Image(holder, data, width, height, originX, originY)
    , m_dataSize(dataSize)
{
    checkRunLengthData(RunLengthKind::Rgb, data, dataSize, width, height);
}

PixelFormat ImageCRGB::format() const
{
    return PixelFormat::CRGB;
}

}
