#include "ui/CheckedRectShape.h"

#include "image/Image.h"
#include "image/LineDrawing.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>
#include <cmath>

namespace ruvo::qiv {

CheckedRectShape::CheckedRectShape(const RectColors& colors, uint32_t checkColor, int32_t boxSize, int32_t boxMargin, const Insets& inset)
    : Shape(inset)
    , m_colors(colors)
    , m_checkColor(checkColor)
    , m_boxSize(boxSize)
    , m_boxMargin(boxMargin)
{
}

void CheckedRectShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    int64_t s = m_boxSize;
    int64_t x0 = int64_t(rect.x) + m_boxMargin;
    int64_t y0 = rect.y + (int64_t(rect.height) - s) / 2;
    int64_t x1 = x0 + s;
    int64_t y1 = y0 + s;
    fillBox(target, x0 + 1, y0 + 1, s - 2, s - 2, scaleColorOpacity(m_colors.body, opacity));
    fillBox(target, x0, y0, 1, s, m_colors.left);
    fillBox(target, x0, y0, s, 1, m_colors.top);
    fillBox(target, x1 - 1, y0, 1, s, m_colors.right);
    fillBox(target, x0, y1 - 1, s, 1, m_colors.bottom);
    if ((m_checkColor >> 24) == 0)
        return;
    // The mark: down from (2s/10, 6s/10) to (4s/10, 8s/10), then up to (8s/10, 4s/10), thickened
    // upwards to a fifth of the box.
    int64_t ax = x0 + 2 * s / 10, ay = y0 + 6 * s / 10;
    int64_t bx = x0 + 4 * s / 10, by = y0 + 8 * s / 10;
    int64_t cx = x0 + 8 * s / 10, cy = y0 + 4 * s / 10;
    if (!fitsInt32(ax) || !fitsInt32(bx) || !fitsInt32(cx))
        return;
    int64_t times = std::max<int64_t>(1, 2 * s / 10);
    drawMarkStroke(target, ax, ay, bx, by, times);
    drawMarkStroke(target, bx, by, cx, cy, times);
}

// Draws the stroke from (x1, y1) to (x2, y2) and its copies 1 to times - 1 pixels higher. Only the
// copies that can reach the clip rectangle are drawn; all copies have the one colour, so drawing
// the strokes one after the other gives the same pixels as alternating them.
void CheckedRectShape::drawMarkStroke(image::Image& target, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t times)
{
    const imagecompo::Rect& clip = target.clipRect();
    int64_t clipLeft = int64_t(clip.x) - target.originX();
    int64_t clipTop = int64_t(clip.y) - target.originY();
    int64_t clipRight = clipLeft + clip.width;
    int64_t clipBottom = clipTop + clip.height;
    // The copies are shifted vertically only, so the columns of the clip bound the rows they cross.
    int64_t left = std::max(std::min(x1, x2), clipLeft - 1);
    int64_t right = std::min(std::max(x1, x2), clipRight);
    if (left > right)
        return;
    auto rowAt = [&](int64_t x) {
        if (x1 == x2)
            return double(y1);
        return double(y1) + double(y2 - y1) * double(x - x1) / double(x2 - x1);
    };
    double rowA = x1 == x2 ? double(std::min(y1, y2)) : rowAt(left);
    double rowB = x1 == x2 ? double(std::max(y1, y2)) : rowAt(right);
    int64_t top = int64_t(std::floor(std::min(rowA, rowB))) - 2;
    int64_t bottom = int64_t(std::ceil(std::max(rowA, rowB))) + 2;
    int64_t first = std::max<int64_t>(0, top - clipBottom + 1);
    int64_t last = std::min(times, bottom - clipTop + 1);
    for (int64_t i = first; i < last; ++i) {
        if (!fitsInt32(y1 - i) || !fitsInt32(y2 - i))
            continue;
        image::drawLine(&target, int32_t(x1), int32_t(y1 - i), int32_t(x2), int32_t(y2 - i), m_checkColor);
    }
}

int32_t CheckedRectShape::getMinWidth()
{
    return int32_t(std::clamp<int64_t>(int64_t(m_boxSize) + 2 * int64_t(m_boxMargin), INT32_MIN, INT32_MAX));
}

int32_t CheckedRectShape::getMinHeight()
{
    return getMinWidth();
}

}
