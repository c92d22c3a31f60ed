/*
 * Clips polygons against planes with one Sutherland–Hodgman pass, shared by the vertex and point
 * record types. Each pass walks the edges, including the closing edge from the last record back to
 * the first. It keeps inside records and writes the crossing point where an edge enters or leaves.
 * clipTriangle chains six passes (near, left, right, top, bottom, far) that alternate between two
 * scratch buffers, with the last writing into result. It stops as soon as fewer than three
 * vertices remain. Each pass is capped by its output end and returns where it stopped writing.
 */
#include "raster3d/Clipping.h"

namespace ruvo::gl {

namespace {

// f = (C.f - P.f) * t + P.f for every component.
ClipVertex lerpVertex(const ClipVertex& p, const ClipVertex& c, float t)
{
    return { (c.x - p.x) * t + p.x, (c.y - p.y) * t + p.y, (c.z - p.z) * t + p.z, (c.w - p.w) * t + p.w,
        (c.u - p.u) * t + p.u, (c.v - p.v) * t + p.v };
}

bool pointDiffers(const Vector4& a, const Vector4& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w);
}

// These overloads let clipAgainst drop a crossing point that duplicates a neighbouring record, for
// both record types.
bool recordDiffers(const ClipVertex& a, const ClipVertex& b) { return vertexDiffers(a, b); }
bool recordDiffers(const Vector4& a, const Vector4& b) { return pointDiffers(a, b); }

// The one clipping rule shared by all clippers. Plane::value gives the plane value of a record (inside when
// >= 0) and Plane::intersect the point of the edge prev -> cur on the plane.
template<typename Record, typename Plane>
Record* clipAgainst(const Record* first, const Record* last, Record* out, Record* outEnd, const Plane& plane)
{
    // Empty input or no output room writes nothing; the returned pointer equals out.
    if (first == last || out == outEnd)
        return out;
    // Starting prev at the last record makes the first edge the closing edge, last to first.
    const Record* prev = last - 1;
    for (const Record* cur = first; cur != last; prev = cur, ++cur) {
        bool prevInside = plane.value(*prev) >= 0.0f;
        if (plane.value(*cur) >= 0.0f) {
            if (!prevInside) {
                *out = plane.intersect(*prev, *cur);
                // When the crossing equals cur (cur lies on the plane), out is not advanced, so
                // cur overwrites it instead of being written twice.
                if (recordDiffers(*out, *cur) && ++out == outEnd)
                    return out;
            }
            *out = *cur;
            if (++out == outEnd)
                return out;
        } else if (prevInside) {
            *out = plane.intersect(*prev, *cur);
            // On a leaving edge only the crossing is written. If it equals prev, which was already
            // emitted, the slot is reused by the next write.
            if (recordDiffers(*out, *prev) && ++out == outEnd)
                return out;
        }
    }
    return out;
}

struct NearPlane {
    float value(const ClipVertex& p) const { return p.z; }
    ClipVertex intersect(const ClipVertex& prev, const ClipVertex& cur) const { return intersectNearPlane(prev, cur); }
};

struct FarPlane {
    // Inside when z <= w.
    float value(const ClipVertex& p) const { return (0.0f - p.z) + p.w; }
    ClipVertex intersect(const ClipVertex& prev, const ClipVertex& cur) const { return intersectFarPlane(prev, cur); }
};

struct NearPoint {
    float value(const Vector4& p) const { return p.z; }
    Vector4 intersect(const Vector4& prev, const Vector4& cur) const { return intersectNear(prev, cur); }
};

}

bool vertexDiffers(const ClipVertex& a, const ClipVertex& b)
{
    return !(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w && a.u == b.u && a.v == b.v);
}

ClipVertex ClipPlane::intersect(const ClipVertex& prev, const ClipVertex& cur) const
{
    float dx = cur.x - prev.x, dy = cur.y - prev.y, dz = cur.z - prev.z, dw = cur.w - prev.w;
    // dd is how a*x + b*y + c*z + d*w changes along the edge, so t is where that sum reaches zero.
    // For example, a value of -2 at prev and 2 at cur gives dd = 4 and t = 0.5.
    float dd = ((a * dx + b * dy) + c * dz) + d * dw;
    float t = -(value(prev) / dd);
    return lerpVertex(prev, cur, t);
}

ClipVertex intersectNearPlane(const ClipVertex& prev, const ClipVertex& cur)
{
    // Plane z = 0: a prev z of -1 and a cur z of 1 give t = 0.5.
    float t = -(prev.z / (cur.z - prev.z));
    return lerpVertex(prev, cur, t);
}

ClipVertex intersectFarPlane(const ClipVertex& prev, const ClipVertex& cur)
{
    float dz = cur.z - prev.z, dw = cur.w - prev.w;
    // Same form with the value w - z: -1 at prev and 3 at cur give a change of 4 and t = 0.25.
    float t = -(((0.0f - prev.z) + prev.w) / ((0.0f - dz) + dw));
    return lerpVertex(prev, cur, t);
}

Vector4 intersectNear(const Vector4& prev, const Vector4& cur)
{
    float t = -(prev.z / (cur.z - prev.z));
    return { (cur.x - prev.x) * t + prev.x, (cur.y - prev.y) * t + prev.y, (cur.z - prev.z) * t + prev.z,
        (cur.w - prev.w) * t + prev.w };
}

ClipVertex* clipPolygonNearPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out, ClipVertex* outEnd)
{
    return clipAgainst(first, last, out, outEnd, NearPlane {});
}

ClipVertex* clipPolygonPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out, ClipVertex* outEnd,
    const ClipPlane& plane)
{
    return clipAgainst(first, last, out, outEnd, plane);
}

ClipVertex* clipPolygonFarPlane(const ClipVertex* first, const ClipVertex* last, ClipVertex* out, ClipVertex* outEnd)
{
    return clipAgainst(first, last, out, outEnd, FarPlane {});
}

Vector4* clipPolygonNear(const Vector4* first, const Vector4* last, Vector4* out, Vector4* outEnd)
{
    return clipAgainst(first, last, out, outEnd, NearPoint {});
}

ClipVertex* clipTriangle(const ClipVertex* first, const ClipVertex* last, ClipVertex* scratch1,
    ClipVertex* scratch1End, ClipVertex* scratch2, ClipVertex* scratch2End, ClipVertex* result,
    ClipVertex* resultEnd, float left, float top, float right, float bottom)
{
    // Fewer than three vertices enclose no area; returning result as an empty range means nothing
    // is drawn.
    auto tooFew = [](const ClipVertex* begin, const ClipVertex* end) { return end - begin < 3; };

    ClipVertex* end1 = clipPolygonNearPlane(first, last, scratch1, scratch1End);
    if (tooFew(scratch1, end1))
        return result;
    // Coefficients (1, 0, 0, -left) on (x, y, z, w) keep x >= left*w; the following passes keep x
    // <= right*w, y >= top*w and y <= bottom*w.
    ClipVertex* end2 = clipPolygonPlane(scratch1, end1, scratch2, scratch2End, ClipPlane { 1, 0, 0, -left });
    if (tooFew(scratch2, end2))
        return result;
    // Each pass reads the other scratch buffer, which holds the previous pass's output.
    end1 = clipPolygonPlane(scratch2, end2, scratch1, scratch1End, ClipPlane { -1, 0, 0, right });
    if (tooFew(scratch1, end1))
        return result;
    end2 = clipPolygonPlane(scratch1, end1, scratch2, scratch2End, ClipPlane { 0, 1, 0, -top });
    if (tooFew(scratch2, end2))
        return result;
    end1 = clipPolygonPlane(scratch2, end2, scratch1, scratch1End, ClipPlane { 0, -1, 0, bottom });
    if (tooFew(scratch1, end1))
        return result;
    // The far pass writes straight into result, so the caller gets the polygon there.
    ClipVertex* end = clipPolygonFarPlane(scratch1, end1, result, resultEnd);
    return tooFew(result, end) ? result : end;
}

}
