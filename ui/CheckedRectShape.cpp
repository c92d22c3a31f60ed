#include "ui/CheckedRectShape.h"

#include "image/Image.h"
#include "image/LineDrawing.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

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
    if (!fitsInt32(ax) || !fitsInt32(ay - s) || !fitsInt32(cx) || !fitsInt32(by))
        return;
    // Only the copies that can reach the clip rectangle's rows are drawn.
    int64_t times = std::max<int64_t>(1, 2 * s / 10);
    const imagecompo::Rect& clip = target.clipRect();
    int64_t clipTop = int64_t(clip.y) - target.originY();
    int64_t clipBottom = clipTop + clip.height;
    int64_t markTop = std::min({ ay, by, cy });
    int64_t markBottom = std::max({ ay, by, cy });
    int64_t first = std::max<int64_t>(0, markTop - clipBottom + 1);
    int64_t last = std::min(times, markBottom - clipTop + 1);
    for (int64_t i = first; i < last; ++i) {
        image::drawLine(&target, int32_t(ax), int32_t(ay - i), int32_t(bx), int32_t(by - i), m_checkColor);
        image::drawLine(&target, int32_t(bx), int32_t(by - i), int32_t(cx), int32_t(cy - i), m_checkColor);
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
