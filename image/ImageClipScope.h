#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace ruvo::image {

class Image;

// Narrows an image's clip rectangle for one drawing step and restores it when the scope ends.
// The rectangle is given in image coordinates. Scopes nest in strict stack order.
class ImageClipScope {
public:
    ImageClipScope(Image& image, int32_t x, int32_t y, int32_t width, int32_t height);
    ~ImageClipScope();
    ImageClipScope(const ImageClipScope&) = delete;
    ImageClipScope& operator=(const ImageClipScope&) = delete;

private:
    Image& m_image;
    imagecompo::Rect m_saved;
};

}
