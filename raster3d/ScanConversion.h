#pragma once

#include "raster3d/SpanFunction.h"

namespace ruvo::imagecompo {
struct Rect;
}

namespace ruvo::gl {

// Walks one projected triangle (vertices in any order) row by row and calls span for every row segment it
// covers: pixel (x, y) is handed on when its centre lies at or below the top vertex, above the bottom
// vertex, at or right of the left edge and left of the right edge. Zero-height and zero-area triangles draw
// nothing. The caller keeps the vertices inside the target (see clampPointToRect). While an image row-band
// runner is installed, the rows of a large triangle are drawn in bands on its threads: span is then called
// for different rows at once.
void scanConvertTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, SpanFunction span,
    const SpanContext* context);

// Pulls the point's x and y into the rectangle's float edges (x .. x + width, y .. y + height). NaN stays.
void clampPointToRect(ClipVertex& point, const imagecompo::Rect& rect);

}
