/*
 * Fills a rectangle as a body and four border bands in five colours, each scaled by the opacity;
 * the colours and widths set at construction are its only state.
 */
#include "ui/FilledRectShape.h"

#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

FilledRectShape::FilledRectShape(const RectColors& colors, const Insets& borders, const Insets& inset)
    : Shape(inset)
    , m_colors(colors)
    , m_borders(borders)
{
}

void FilledRectShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    if (rect.width < 1 || rect.height < 1)
        return;
    int64_t x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    // Each border stops at the middle: width 10 with left and right borders of 8 puts the body at
    // x + 5 with width −6, which is raised to 0 below, so both side bands end up 5 wide.
    int64_t bodyLeft = std::min(x + m_borders.left, x + w / 2);
    int64_t bodyWidth = w - m_borders.left - m_borders.right;
    if (bodyLeft + bodyWidth < x + w / 2)
        bodyWidth = x + w / 2 - bodyLeft;
    int64_t bodyTop = std::min(y + m_borders.top, y + h / 2);
    int64_t bodyHeight = h - m_borders.top - m_borders.bottom;
    if (bodyTop + bodyHeight < y + h / 2)
        bodyHeight = y + h / 2 - bodyTop;
    int64_t bodyRight = bodyLeft + bodyWidth;
    int64_t bodyBottom = bodyTop + bodyHeight;

    fillBox(target, bodyLeft, bodyTop, bodyWidth, bodyHeight, scaleColorOpacity(m_colors.body, opacity));
    // The top and bottom bands span the full width and so take the corners; the side bands fill
    // only the body's height.
    fillBox(target, x, y, w, bodyTop - y, scaleColorOpacity(m_colors.top, opacity));
    fillBox(target, x, bodyBottom, w, y + h - bodyBottom, scaleColorOpacity(m_colors.bottom, opacity));
    fillBox(target, x, bodyTop, bodyLeft - x, bodyHeight, scaleColorOpacity(m_colors.left, opacity));
    fillBox(target, bodyRight, bodyTop, x + w - bodyRight, bodyHeight, scaleColorOpacity(m_colors.right, opacity));
}

int32_t FilledRectShape::getMinWidth()
{
    return 2;
}

int32_t FilledRectShape::getMinHeight()
{
    return 2;
}

}
