#include "raster3d/ScanConversion.h"

#include "core/Rect.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/EdgeInterpolator.h"
#include "raster3d/FloatToInt.h"
#include "image/RowBands.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ruvo::gl {

namespace {

void sortPair(const ClipVertex*& first, const ClipVertex*& second)
{
    if (first->y > second->y)
        std::swap(first, second);
}

// Hands rows [y, end) between the two edges to sink(y, x0, x1, left, right) and steps both edges, whether
// or not the row had a segment.
template<class Sink>
void scanRows(int32_t& y, int32_t end, EdgeInterpolator& left, EdgeInterpolator& right, Sink&& sink)
{
    for (; y < end; ++y) {
        int32_t x0 = pixelCeil(left.current.x);
        int32_t x1 = pixelCeil(right.current.x);
        if (x0 < x1)
            sink(y, x0, x1, left.current, right.current);
        left.step();
        right.step();
    }
}

// A row segment of a triangle, kept until the rows are drawn in bands.
struct RowSegment {
    int32_t y, x0, x1;
    ClipVertex left, right;
};

// Triangles covering fewer pixels are drawn on the calling thread: their spans take about as long as
// waking the workers.
constexpr double kMinBandedPixels = 16 * 1024;
constexpr size_t kMinBandRows = 8;
constexpr int32_t kBandsPerThread = 2;

// Draws the segments in bands of consecutive rows with about the same number of pixels each, on the
// installed runner. Every segment is drawn once, by the span function it would get on one thread, so the
// bytes do not depend on the split.
void drawInBands(image::RowBandRunner& runner, const std::vector<RowSegment>& segments, SpanFunction span,
    const SpanContext* context)
{
    int64_t pixels = 0;
    for (const RowSegment& s : segments)
        pixels += s.x1 - s.x0;
    const int32_t bands = static_cast<int32_t>(
        std::min<size_t>(size_t(runner.threads()) * kBandsPerThread, segments.size() / kMinBandRows));
    if (bands <= 1) {
        for (const RowSegment& s : segments)
            span(context, s.y, s.x0, s.x1, &s.left, &s.right);
        return;
    }
    // starts[i]: the first segment of band i; a band ends where the pixels before it reach its share.
    std::vector<size_t> starts(size_t(bands) + 1, segments.size());
    starts[0] = 0;
    int64_t before = 0;
    int32_t band = 1;
    for (size_t i = 0; i < segments.size() && band < bands; ++i) {
        if (before * bands >= pixels * band)
            starts[size_t(band++)] = i;
        before += segments[i].x1 - segments[i].x0;
    }
    runner.run(bands, [&](int32_t i) {
        for (size_t k = starts[size_t(i)]; k < starts[size_t(i) + 1]; ++k) {
            const RowSegment& s = segments[k];
            span(context, s.y, s.x0, s.x1, &s.left, &s.right);
        }
    });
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

    // Large triangles with a band runner installed: the rows are walked first, then drawn in bands.
    image::RowBandRunner* runner = image::rowBandRunner();
    const bool banded = runner && runner->threads() > 1 && std::fabs(det) * 0.5 >= kMinBandedPixels;
    thread_local std::vector<RowSegment> segments;
    if (banded)
        segments.clear();
    auto draw = [&](int32_t row, int32_t x0, int32_t x1, const ClipVertex& l, const ClipVertex& r) {
        if (banded)
            segments.push_back({ row, x0, x1, l, r });
        else
            span(context, row, x0, x1, &l, &r);
    };

    // The row counter is carried from yTop through both parts, so a middle row that is not a number (it
    // converts to INT32_MIN) cannot send the lower part on a run of 2^31 rows.
    int32_t y = yTop;
    if (yTop < yMid) {
        shortEdge.setup(yTop, *top, upperDelta);
        scanRows(y, yMid, left, right, draw);
    }
    if (y < yBottom) {
        shortEdge.setup(yMid, *mid, lowerDelta);
        scanRows(y, yBottom, left, right, draw);
    }
    if (banded)
        drawInBands(*runner, segments, span, context);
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
