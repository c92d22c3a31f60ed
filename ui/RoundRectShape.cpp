/*
 * Draws a rounded rectangle in two passes, both scaled by the given opacity: first the body filled
 * inside the border, then, when there is a border, a frame in the four side colours.
 */
#include "ui/RoundRectShape.h"

#include "image/DrawingPrimitives.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

RoundRectShape::RoundRectShape(const RectColors& colors, int32_t borderWidth, int32_t radius, const Insets& inset)
    : Shape(inset)
    , m_colors(colors)
    , m_borderWidth(borderWidth)
    , m_radius(radius)
{
}

void RoundRectShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    // Empty rectangles and zero or negative opacity draw nothing.
    if (rect.width < 1 || rect.height < 1 || opacity < 1)
        return;
    int64_t bw = m_borderWidth;
    // The body is the rectangle shrunk by the border on each side, computed in 64 bits: a 10 by 6
    // rectangle with border 2 gives a 6 by 2 body with radius m_radius - 2.
    int64_t bodyWidth = int64_t(rect.width) - 2 * bw;
    int64_t bodyHeight = int64_t(rect.height) - 2 * bw;
    int64_t bodyRadius = int64_t(m_radius) - bw;
    // The body is skipped when any of its values would not fit in 32 bits.
    if (fitsInt32(rect.x + bw) && fitsInt32(rect.y + bw) && fitsInt32(bodyWidth) && fitsInt32(bodyHeight) && fitsInt32(bodyRadius)) {
        image::fillRoundRect(&target, int32_t(rect.x + bw), int32_t(rect.y + bw), int32_t(bodyWidth), int32_t(bodyHeight),
            int32_t(bodyRadius), scaleColorOpacity(m_colors.body, opacity));
    }
    if (m_borderWidth <= 0)
        return;
    uint32_t top = scaleColorOpacity(m_colors.top, opacity);
    uint32_t right = scaleColorOpacity(m_colors.right, opacity);
    uint32_t bottom = scaleColorOpacity(m_colors.bottom, opacity);
    uint32_t left = scaleColorOpacity(m_colors.left, opacity);
    // Clockwise from the top edge; each corner is shared by the two sides that meet there.
    const uint32_t colors[12] = { top, top, right, right, right, bottom, bottom, bottom, left, left, left, top };
    image::drawRoundRectFrame(&target, rect.x, rect.y, rect.width, rect.height, m_radius, m_borderWidth, colors);
}

// At least 2 by 2 pixels.
int32_t RoundRectShape::getMinWidth()
{
    return 2;
}

int32_t RoundRectShape::getMinHeight()
{
    return 2;
}

}
