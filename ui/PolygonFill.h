#pragma once

#include "raster3d/ClipVertex.h"
#include "raster3d/SpanFunction.h"

#include <cstdint>

namespace ruvo::imagecompo {

// One edge of a projected polygon, oriented top to bottom. downward tells the polygon's direction
// along it (1 when its second vertex in polygon order lies below the first), which decides on which
// side of the polygon a later edge continues.
struct PolygonEdge {
    uint8_t downward { 0 };
    gl::ClipVertex top;    // the vertex with the smaller y; on equal y the second one
    gl::ClipVertex bottom;
    gl::ClipVertex delta;  // bottom - top
    int32_t firstRow { 0 }; // ceil(top.y - 0.5): the first row whose centre lies on or below top
};

// The edge from a to b (polygon order).
PolygonEdge makePolygonEdge(const gl::ClipVertex& a, const gl::ClipVertex& b);

// Fills a convex polygon of projected vertices (x, y in target pixels, then z/w, 1/w, u/w, v/w) row
// by row through span. Pixel (x, y) is drawn when its centre lies in [left edge, right edge)
// horizontally and [top, bottom) vertically. The caller keeps the vertices inside the target; a
// polygon with fewer than 3 vertices or a vertex that is not finite draws nothing.
void fillConvexPolygon(const gl::ClipVertex* vertices, int32_t count, gl::SpanFunction span,
    const gl::SpanContext* context);

}
