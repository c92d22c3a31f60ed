/*
 * Draws two concentric circles. The outer one is filled and outlined first, then the inner one on
 * top. Both are centred vertically in the rectangle, one margin plus the outer radius from its
 * left edge.
 */
#include "ui/DoubleCircleShape.h"

#include "image/DrawingPrimitives.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

DoubleCircleShape::DoubleCircleShape(const DoubleCircleColors& colors, int32_t outerRadius, int32_t innerRadius, int32_t margin, const Insets& inset)
    : Shape(inset)
    , m_colors(colors)
    , m_outerRadius(outerRadius)
    , m_innerRadius(innerRadius)
    , m_margin(margin)
{
}

void DoubleCircleShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t)
{
    int64_t cx = int64_t(rect.x) + m_margin + m_outerRadius;
    int64_t cy = rect.y + int64_t(rect.height) / 2;
    // The centre is computed in 64 bits. A centre outside int32 draws nothing.
    if (!fitsInt32(cx) || !fitsInt32(cy))
        return;
    int32_t x = int32_t(cx), y = int32_t(cy);
    image::fillCircle(&target, x, y, m_outerRadius, m_colors.outerFill);
    image::drawCircle(&target, x, y, m_outerRadius, m_colors.outerLine);
    image::fillCircle(&target, x, y, m_innerRadius, m_colors.innerFill);
    image::drawCircle(&target, x, y, m_innerRadius, m_colors.innerLine);
}

int32_t DoubleCircleShape::getMinWidth()
{
    // The width is the outer diameter plus margins on both sides plus one. For example, margin 4
    // and radius 10 give 29, clamped to int32.
    return int32_t(std::clamp<int64_t>(2 * (int64_t(m_margin) + m_outerRadius) + 1, INT32_MIN, INT32_MAX));
}

int32_t DoubleCircleShape::getMinHeight()
{
    return getMinWidth();
}

}
