#include "raster3d/ScanConversion.h"

#include "core/Rect.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/EdgeInterpolator.h"
#include "raster3d/FloatToInt.h"

#include <utility>

namespace ruvo::gl {

namespace {

void sortPair(const ClipVertex*& first, const ClipVertex*& second)
{
    if (first->y > second->y)
        std::swap(first, second);
}

// Draws rows [y, end) between the two edges and steps both, whether or not a span was drawn.
void scanRows(int32_t& y, int32_t end, EdgeInterpolator& left, EdgeInterpolator& right, SpanFunction span,
    const SpanContext* context)
{
    for (; y < end; ++y) {
        int32_t x0 = pixelCeil(left.current.x);
        int32_t x1 = pixelCeil(right.current.x);
        if (x0 < x1)
            span(context, y, x0, x1, &left.current, &right.current);
        left.step();
        right.step();
    }
}

}

void scanConvertTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, SpanFunction span,
    const SpanContext* context)
{
    const ClipVertex* top = &a;
    const ClipVertex* mid = &b;
    const ClipVertex* bottom = &c;
    sortPair(top, mid);
    sortPair(mid, bottom);
    sortPair(top, mid);
    if (!(bottom->y > top->y))
        return;

    ClipVertex longDelta = *bottom - *top;
    ClipVertex upperDelta = *mid - *top;
    ClipVertex lowerDelta = *bottom - *mid;
    float det = upperDelta.x * longDelta.y - upperDelta.y * longDelta.x;
    if (det == 0.0f)
        return;
    bool midLeft = det < 0.0f;

    int32_t yTop = pixelCeil(top->y);
    int32_t yMid = pixelCeil(mid->y);
    int32_t yBottom = pixelCeil(bottom->y);

    EdgeInterpolator longEdge;
    EdgeInterpolator shortEdge;
    longEdge.setup(yTop, *top, longDelta);
    EdgeInterpolator& left = midLeft ? shortEdge : longEdge;
    EdgeInterpolator& right = midLeft ? longEdge : shortEdge;

    // The row counter is carried from yTop through both parts, so a middle row that is not a number (it
    // converts to INT32_MIN) cannot send the lower part on a run of 2^31 rows.
    int32_t y = yTop;
    if (yTop < yMid) {
        shortEdge.setup(yTop, *top, upperDelta);
        scanRows(y, yMid, left, right, span, context);
    }
    if (y < yBottom) {
        shortEdge.setup(yMid, *mid, lowerDelta);
        scanRows(y, yBottom, left, right, span, context);
    }
}

void clampPointToRect(ClipVertex& point, const imagecompo::Rect& rect)
{
    float left = static_cast<float>(rect.x);
    float right = static_cast<float>(static_cast<int64_t>(rect.x) + rect.width);
    float top = static_cast<float>(rect.y);
    float bottom = static_cast<float>(static_cast<int64_t>(rect.y) + rect.height);
    if (left > point.x)
        point.x = left;
    else if (point.x > right)
        point.x = right;
    if (top > point.y)
        point.y = top;
    else if (point.y > bottom)
        point.y = bottom;
}

}
