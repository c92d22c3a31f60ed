/*
 * Supplies the filter base's defaults and reads an image's frame. frameOf copies the origin and
 * size from the image, and the display scale from attribute values 4 to 7. The base Filter keeps
 * geometry unchanged and does not replace the image. noiseChannelSelector maps noise levels to
 * channel selectors.
 */
#include "layers/kinds/ImageFilter.h"

#include "image/Image.h"
#include "image/ImageAttributes.h"

namespace tyr::imagefilter {

ImageFrame frameOf(const ruvo::image::Image* image)
{
    ImageFrame frame;
    if (!image)
        return frame;
    frame.originX = image->originX();
    frame.originY = image->originY();
    frame.width = image->width();
    frame.height = image->height();
    if (const ruvo::image::ImageAttributes* attributes = image->attributes()) {
        frame.scaleNumX = attributes->values[4];
        frame.scaleDenX = attributes->values[5];
        frame.scaleNumY = attributes->values[6];
        frame.scaleDenY = attributes->values[7];
    }
    return frame;
}

Filter::~Filter() = default;

ImageFrame Filter::getOutputBounds(const ImageFrame& input) const
{
    return input;
}

Filter::Rect Filter::getInputBounds(const Rect& output, const ImageFrame&) const
{
    return output;
}

bool Filter::replacesImage() const
{
    return false;
}

std::shared_ptr<ruvo::image::Image> Filter::getReplacementImage() const
{
    return {};
}

int32_t noiseChannelSelector(int32_t level)
{
    // Example: level 3 gives 24, level 7 gives 56, and level 0 or 8 gives 0.
    return level >= 1 && level <= 7 ? level * 8 : 0;
}

}
