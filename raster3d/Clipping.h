#pragma once

#include "raster3d/ClipVertex.h"

namespace ruvo::gl {

// A clip plane: a vertex is inside when ((a*x + b*y) + c*z) + d*w >= 0 (NaN is outside).
struct ClipPlane {
    float a { 0 };
    float b { 0 };
    float c { 0 };
    float d { 0 };

    float value(const ClipVertex& p) const { return ((a * p.x + b * p.y) + c * p.z) + d * p.w; }
    // The point of the edge prev -> cur on the plane.
    ClipVertex intersect(const ClipVertex& prev, const ClipVertex& cur) const;
};

// True when any of the six floats differs (exact comparison: +0 equals -0, NaN always differs).
bool vertexDiffers(const ClipVertex& a, const ClipVertex& b);

ClipVertex intersectNearPlane(const ClipVertex& prev, const ClipVertex& cur);
ClipVertex intersectFarPlane(const ClipVertex& prev, const ClipVertex& cur);
Vector4 intersectNear(const Vector4& prev, const Vector4& cur);

// Single-plane clippers. Each clips the convex polygon [first, last) (closed from last to first) into
// [out, outEnd) and returns the end of what was written. An intersection that equals the neighbouring
// emitted vertex is not emitted twice. A full output cuts the polygon short, silently. The ranges must not
// overlap. Nothing is allocated.
ClipVertex* clipPolygonNearPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out,
    ClipVertex* outEnd); // inside: z >= 0
ClipVertex* clipPolygonPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out, ClipVertex* outEnd,
    const ClipPlane& plane); // inside: plane value >= 0
ClipVertex* clipPolygonFarPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out,
    ClipVertex* outEnd); // inside: w - z >= 0
Vector4* clipPolygonNear(const Vector4* first, const Vector4* last, Vector4* out, Vector4* outEnd); // z >= 0

// Clips a convex polygon against the near plane, the four viewport edges (left, top, right, bottom in
// target pixels, applied to x/w and y/w) and the far plane, alternating between the two scratch ranges.
// Returns the end of the result, which starts at result; equal to result (empty) when any stage leaves
// fewer than 3 vertices. A polygon of n vertices needs ranges of n + 6.
ClipVertex* clipTriangle(const ClipVertex* first, const ClipVertex* last, ClipVertex* scratch1,
    ClipVertex* scratch1End, ClipVertex* scratch2, ClipVertex* scratch2End, ClipVertex* result,
    ClipVertex* resultEnd, float left, float top, float right, float bottom);

}
