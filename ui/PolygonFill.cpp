/*
 * Rasterizes a convex projected polygon row by row. Non-horizontal edges are built top to bottom
 * and sorted by their top. The first two edges must leave one vertex in opposite polygon
 * directions, and they start as the left and right sides. At each row, a newly starting edge
 * replaces the side whose direction it shares, both interpolators step, and span receives the
 * pixel run between them.
 */
#include "ui/PolygonFill.h"

#include "core/FloatToInt.h"
#include "raster3d/EdgeInterpolator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ruvo::imagecompo {

namespace {

constexpr int32_t kFixedEdges = 10;

// Edge storage that stays on the stack for up to kFixedEdges edges.
class EdgeList {
public:
    // Up to kFixedEdges edges live in the inline array; a larger count switches the pointer to a
    // heap vector of that size.
    explicit EdgeList(int32_t count)
    {
        if (count > kFixedEdges) {
            m_heap.resize(static_cast<size_t>(count));
            m_edges = m_heap.data();
        }
    }
    PolygonEdge* data() { return m_edges; }

private:
    PolygonEdge m_fixed[kFixedEdges];
    std::vector<PolygonEdge> m_heap;
    PolygonEdge* m_edges { m_fixed };
};

bool isFinite(const gl::ClipVertex& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w)
        && std::isfinite(v.u) && std::isfinite(v.v);
}

// The edge's x at height y, from its top along its slope.
float edgeXAt(const PolygonEdge& e, float y)
{
    // A horizontal edge gets slope 0, so it reports its top x at any y.
    float slope = e.delta.y != 0.0f ? e.delta.x / e.delta.y : 0.0f;
    return e.top.x + (y - e.top.y) * slope;
}

int32_t lastRowOf(const PolygonEdge& e) { return core::pixelCeil(e.bottom.y); }

}

PolygonEdge makePolygonEdge(const gl::ClipVertex& a, const gl::ClipVertex& b)
{
    PolygonEdge e;
    e.downward = b.y > a.y ? 1 : 0;
    if (a.y < b.y) {
        e.top = a;
        e.bottom = b;
    } else {
        e.top = b;
        e.bottom = a;
    }
    e.delta = e.bottom - e.top;
    e.firstRow = core::pixelCeil(e.top.y);
    return e;
}

void fillConvexPolygon(const gl::ClipVertex* vertices, int32_t count, gl::SpanFunction span,
    const gl::SpanContext* context)
{
    // Null input, fewer than 3 vertices, no span function or any non-finite vertex draws nothing.
    if (!vertices || count < 3 || !span)
        return;
    for (int32_t i = 0; i < count; ++i) {
        if (!isFinite(vertices[i]))
            return;
    }

    EdgeList storage(count);
    PolygonEdge* edges = storage.data();
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i) {
        PolygonEdge e = makePolygonEdge(vertices[i], vertices[(i + 1) % count]);
        if (e.top.y != e.bottom.y)
            edges[n++] = e;
    }
    std::stable_sort(edges, edges + n, [](const PolygonEdge& a, const PolygonEdge& b) { return a.top.y < b.top.y; });
    // Without two edges leaving the top vertex in opposite directions there are no sides to start
    // from.
    if (n < 2 || edges[0].top.y != edges[1].top.y || edges[0].downward == edges[1].downward)
        return;

    int32_t endRow = lastRowOf(edges[n - 1]);
    int32_t row = edges[0].firstRow;
    if (row >= endRow)
        return;

    // The mean of both edges' end y values lies below their shared top; whichever edge has the
    // smaller x there becomes the left side.
    float midY = (((edges[0].top.y + edges[0].bottom.y) + edges[1].top.y) + edges[1].bottom.y) / 4.0f;
    int32_t leftIndex = 0;
    int32_t rightIndex = 1;
    if (edgeXAt(edges[1], midY) < edgeXAt(edges[0], midY))
        std::swap(leftIndex, rightIndex);
    gl::EdgeInterpolator left;
    gl::EdgeInterpolator right;
    left.setup(row, edges[leftIndex].top, edges[leftIndex].delta);
    right.setup(row, edges[rightIndex].top, edges[rightIndex].delta);

    int32_t next = 2;
    for (; row < endRow; ++row) {
        // Edges that start by this row take over the side they continue.
        while (next < n && edges[next].firstRow <= row) {
            const PolygonEdge& e = edges[next];
            // An edge that covers no pixel row from here on takes no side.
            if (lastRowOf(e) > row) {
                if (e.downward == edges[leftIndex].downward) {
                    leftIndex = next;
                    left.setup(row, e.top, e.delta);
                } else {
                    rightIndex = next;
                    right.setup(row, e.top, e.delta);
                }
            }
            ++next;
        }
        // pixelCeil picks the first pixel whose centre is at or right of x: x 2.6 gives ceil(2.1)
        // = 3, whose centre is 3.5.
        int32_t xl = core::pixelCeil(left.current.x);
        int32_t xr = core::pixelCeil(right.current.x);
        if (xl < xr)
            span(context, row, xl, xr, &left.current, &right.current);
        left.step();
        right.step();
    }
}

}
