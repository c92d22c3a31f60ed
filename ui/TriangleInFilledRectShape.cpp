#include "ui/TriangleInFilledRectShape.h"

#include "core/FloatToInt.h"
#include "image/Image.h"
#include "ui/ShapeDrawing.h"

#include <algorithm>

namespace ruvo::qiv {

namespace {

// Rows above the clip are stepped through one by one up to this many, then jumped over.
constexpr int64_t FastForwardRows = 65536;

// floor(value + 0.5) with the x86 conversion result (INT32_MIN out of range or for NaN).
int64_t roundHalfUp(float value)
{
    return core::floorToInt(value + 0.5f);
}

}

TriangleInFilledRectShape::TriangleInFilledRectShape(const RectColors& colors, const Insets& borders, const Insets& inset, const TriangleParams& triangle)
    : FilledRectShape(colors, borders, inset)
    , m_triangle(triangle)
{
}

// The triangle is filled row by row in single precision: each edge starts half a step in and is
// mirrored back where it passes the triangle's side, so directions 1 and 3 return to a point.
void TriangleInFilledRectShape::draw(image::Image& target, const imagecompo::Rect& rect, int32_t opacity)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    FilledRectShape::draw(target, rect, opacity);
    const TriangleParams& t = m_triangle;
    if (t.width <= 0 || t.height <= 0)
        return;

    float margin = float(t.margin);
    float left = float(rect.x) + margin + (float(rect.width) - 2 * margin - float(t.width)) * float(t.alignX) * 0.5f;
    float top = float(rect.y) + margin + (float(rect.height) - 2 * margin - float(t.height)) * float(t.alignY) * 0.5f;
    float right = left + float(t.width);
    float bottom = top + float(t.height);
    float slope = float(t.width) / float(t.height);

    float leftEdge, rightEdge, leftStep, rightStep;
    switch (t.direction) {
    case 0:
        leftEdge = rightEdge = (left + right) / 2;
        leftStep = -slope / 2;
        rightStep = slope / 2;
        break;
    case 1:
        leftEdge = rightEdge = left;
        leftStep = 0;
        rightStep = 2 * slope;
        break;
    case 2:
        leftEdge = left;
        rightEdge = right;
        leftStep = slope / 2;
        rightStep = -slope / 2;
        break;
    case 3:
        leftEdge = rightEdge = right;
        leftStep = -2 * slope;
        rightStep = 0;
        break;
    default:
        return;
    }
    leftEdge += leftStep / 2;
    rightEdge += rightStep / 2;

    uint32_t color = scaleColorOpacity(t.color, opacity);
    // Rows below the clip draw nothing, so a huge triangle costs no more than the visible rows
    // and those above them.
    const imagecompo::Rect& clip = target.clipRect();
    int64_t clipTop = int64_t(clip.y) - target.originY();
    int64_t clipBottom = clipTop + clip.height;
    int64_t end = std::min(roundHalfUp(bottom), clipBottom);
    int64_t row = roundHalfUp(top);
    if (clipTop - row > FastForwardRows) {
        // Far above the clip: move both edges to the first visible row at once. Each edge is
        // mirrored at most once (afterwards it moves away from its side), so the jump is exact
        // but for the rounding of the running sums.
        float skipped = float(clipTop - row);
        leftEdge += leftStep * skipped;
        rightEdge += rightStep * skipped;
        if (leftEdge < left) {
            leftEdge = 2 * left - leftEdge;
            leftStep = -leftStep;
        }
        if (rightEdge > right) {
            rightEdge = 2 * right - rightEdge;
            rightStep = -rightStep;
        }
        row = clipTop;
    }
    for (; row < end; ++row) {
        if (row >= clipTop) {
            int64_t xl = roundHalfUp(leftEdge);
            int64_t xr = roundHalfUp(rightEdge);
            fillBox(target, xl, row, std::max<int64_t>(xr - xl, 0), 1, color);
        }
        leftEdge += leftStep;
        rightEdge += rightStep;
        if (leftEdge < left) {
            leftEdge = 2 * left - leftEdge;
            leftStep = -leftStep;
        }
        if (rightEdge > right) {
            rightEdge = 2 * right - rightEdge;
            rightStep = -rightStep;
        }
    }
}

int32_t TriangleInFilledRectShape::getMinWidth()
{
    return int32_t(int64_t(m_triangle.width) + 2 * int64_t(m_triangle.margin) + 2);
}

int32_t TriangleInFilledRectShape::getMinHeight()
{
    return int32_t(int64_t(m_triangle.height) + 2 * int64_t(m_triangle.margin) + 2);
}

}
