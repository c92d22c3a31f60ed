/*
 * Builds the pixel image behind a surface from its size and byte count, or leaves it null, and
 * lets callers swap in an image of any of the three supported kinds afterwards.
 */
#include "ui/Surface.h"

#include "image/ImageFactories.h"

namespace ruvo::sdlutil {

Surface::Surface(int32_t width, int32_t height, int32_t bytesPerPixel, bool grey)
{
    // Negative sizes, like an unsupported byte count, leave the image null, so getImage returns
    // null for such a surface.
    if (width < 0 || height < 0)
        return;
    if (bytesPerPixel == 3)
        m_image = image::createImageBRGB(width, height, 4);
    else if (bytesPerPixel == 1 && grey)
        m_image = image::createImageBS(width, height);
    else if (bytesPerPixel == 1)
        m_image = image::createImageBI(width, height);
}

Surface::~Surface() = default;

void Surface::setImage(std::shared_ptr<image::ImageBS> image) { m_image = std::move(image); }
void Surface::setImage(std::shared_ptr<image::ImageBI> image) { m_image = std::move(image); }
void Surface::setImage(std::shared_ptr<image::ImageBRGB> image) { m_image = std::move(image); }

}
