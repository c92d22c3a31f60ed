#pragma once

#include "raster3d/ClipVertex.h"

#include <cstdint>

namespace ruvo::gl {

// The per-pixel steps of x, y, z, q, u, v along a span and their values at the centre of its first pixel.
// (The fourth field of a projected record holds q = 1/w.)
struct SpanInterpolator {
    ClipVertex step;
    ClipVertex value;
};

// Fills out for a span starting at column x0 on the row between left and left + delta (delta = right - left):
// steps = delta / delta.x, values = left + step * ((x0 + 0.5) - left.x). Returns out.
inline SpanInterpolator& setupSpan(SpanInterpolator& out, int32_t x0, const ClipVertex& left, const ClipVertex& delta)
{
    float r = 1.0f / delta.x;
    out.step = { delta.x * r, delta.y * r, delta.z * r, delta.w * r, delta.u * r, delta.v * r };
    float t = (static_cast<float>(x0) + 0.5f) - left.x;
    out.value = { left.x + out.step.x * t, left.y + out.step.y * t, left.z + out.step.z * t, left.w + out.step.w * t,
        left.u + out.step.u * t, left.v + out.step.v * t };
    return out;
}

}
