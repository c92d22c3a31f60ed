/*
 * Gives Shape its default behaviour: no images, a hit anywhere inside the rectangle, sizes from 0
 * to Unbounded, and the content insets as passed in. It also holds the colour-opacity and
 * rectangle-containment helpers that shapes share.
 */
#include "ui/Shape.h"

#include <algorithm>

namespace ruvo::qiv {

Shape::~Shape() = default;

void Shape::acquireImages()
{
}

void Shape::releaseImages()
{
}

bool Shape::hitTest(int32_t x, int32_t y, const imagecompo::Rect& rect)
{
    return rectContains(rect, x, y);
}

int32_t Shape::getMinWidth()
{
    return 0;
}

int32_t Shape::getMinHeight()
{
    return 0;
}

int32_t Shape::getMaxWidth()
{
    return Unbounded;
}

int32_t Shape::getMaxHeight()
{
    return Unbounded;
}

Insets Shape::getContentInsets()
{
    return m_inset;
}

uint32_t scaleColorOpacity(uint32_t color, int32_t opacity)
{
    uint32_t o = static_cast<uint32_t>(std::clamp(opacity, 0, 255));
    // Scales only the alpha byte. For example, alpha 128 at opacity 128 gives 128 × 128 / 255 =
    // 64.
    uint32_t alpha = (color >> 24) * o / 255;
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

bool rectContains(const imagecompo::Rect& rect, int32_t x, int32_t y)
{
    // Widened to 64 bits so x + width cannot overflow; the right and bottom edges are excluded, so
    // x = 10, width 5 covers 10 to 14.
    int64_t px = x, py = y;
    return px >= rect.x && px < int64_t(rect.x) + rect.width && py >= rect.y && py < int64_t(rect.y) + rect.height;
}

}
