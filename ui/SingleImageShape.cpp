/*
 * Draws one image aligned inside the rectangle, holding the loaded image only while the use count
 * is above zero. draw and hitTest both place the image through imagePosition, so hits line up with
 * what is drawn. With no image loaded, nothing is drawn, every point in the rectangle hits and the
 * size bounds are 0. imagePosition reads the image, so callers check for it first.
 */
#include "ui/SingleImageShape.h"

#include "image/Image.h"
#include "ui/ImageLoader.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

SingleImageShape::SingleImageShape(int32_t imageId, const Insets& inset, int32_t thresholdOpacity, int32_t alignX, int32_t alignY)
    : Shape(inset)
    , m_imageId(imageId)
    , m_threshold(thresholdOpacity)
    , m_alignX(alignX)
    , m_alignY(alignY)
{
}

SingleImageShape::~SingleImageShape() = default;

void SingleImageShape::acquireImages()
{
    // Only the first acquire loads the image; later ones just count.
    if (m_useCount++ == 0)
        m_image = loadImage(m_imageId);
}

void SingleImageShape::releaseImages()
{
    // A release with no outstanding use is ignored; the last one drops this shape's reference to
    // the image.
    if (m_useCount > 0 && --m_useCount == 0)
        m_image.reset();
}

void SingleImageShape::imagePosition(const imagecompo::Rect& rect, int64_t& x, int64_t& y) const
{
    // Free space × align / 2 picks the start, the middle or the end. For example, width 100, an
    // image 40 wide and align 1 give rect.x + 30. An image wider than the rectangle shifts back:
    // width 20 and align 1 give −10.
    x = rect.x + (int64_t(rect.width) - m_image->width()) * m_alignX / 2;
    y = rect.y + (int64_t(rect.height) - m_image->height()) * m_alignY / 2;
}

void SingleImageShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    if (!m_image)
        return;
    int64_t x, y;
    imagePosition(rect, x, y);
    drawWholeImage(target, *m_image, x, y, opacity);
}

bool SingleImageShape::hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect)
{
    if (!rectContains(rect, x, y))
        return false;
    if (!m_image)
        return true;
    int64_t imageX, imageY;
    imagePosition(rect, imageX, imageY);
    // Moves the point into image coordinates; a point outside the image has alpha 0, so it hits
    // only when the threshold is 0 or less.
    return pixelAlpha(*m_image, x - imageX, y - imageY) >= m_threshold;
}

int32_t SingleImageShape::getMinWidth()
{
    // A negative originX widens the minimum by its size: width 30 with originX −4 gives 34.
    return m_image ? m_image->width() + std::max(0, -m_image->originX()) : 0;
}

int32_t SingleImageShape::getMinHeight()
{
    return m_image ? m_image->height() + std::max(0, -m_image->originY()) : 0;
}

int32_t SingleImageShape::getMaxWidth()
{
    // Maximum equals minimum, so layout keeps the image's own size.
    return getMinWidth();
}

int32_t SingleImageShape::getMaxHeight()
{
    return getMinHeight();
}

}
