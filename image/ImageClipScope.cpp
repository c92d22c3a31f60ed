/*
 * Saves the image's clip rectangle and sets it to the overlap of that rectangle with the requested
 * one, shifted by the origin. The destructor writes the saved rectangle back. The pixel array
 * bounds are applied later by the clip helpers, not here.
 */
#include "image/ImageClipScope.h"

#include "image/Image.h"

#include <algorithm>

namespace ruvo::image {

ImageClipScope::ImageClipScope(Image& image, int32_t x, int32_t y, int32_t width, int32_t height)
    : m_image(image)
    , m_saved(image.clipRect())
{
    const imagecompo::Rect& clip = m_saved;
    int64_t left = std::max<int64_t>(int64_t { x } + image.originX(), clip.x);
    int64_t top = std::max<int64_t>(int64_t { y } + image.originY(), clip.y);
    int64_t right = std::min<int64_t>(int64_t { x } + image.originX() + width, int64_t { clip.x } + clip.width);
    int64_t bottom = std::min<int64_t>(int64_t { y } + image.originY() + height, int64_t { clip.y } + clip.height);
    // Disjoint rectangles give an empty clip rectangle. For example, with origin 0, a scope at x =
    // 50 with width 10 inside a clip from 0 to 40 has left 50 and right 40.
    if (left >= right || top >= bottom)
        image.setClipRect(imagecompo::Rect {});
    else
        image.setClipRect(imagecompo::Rect { static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top) });
}

ImageClipScope::~ImageClipScope()
{
    m_image.setClipRect(m_saved);
}

}
