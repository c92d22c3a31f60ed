/*
 * Paints by clearing the depth-buffer area first, then drawing the image.
 */
#include "ui/ImageDrawComponent.h"

namespace ruvo::imagecompo {

ImageDrawComponent::~ImageDrawComponent() = default;

void ImageDrawComponent::paintContent(screen2d::Canvas& canvas)
{
    clearDepthBufferArea(canvas);
    ImageDrawComponentImpl::paint(canvas);
}

}
