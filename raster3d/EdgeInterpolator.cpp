/*
 * Steps an edge row by row: setup derives per-row slopes and the values at the first row centre,
 * and step adds those slopes once per row.
 */
#include "raster3d/EdgeInterpolator.h"

namespace ruvo::gl {

void EdgeInterpolator::setup(int32_t row, const ClipVertex& start, const ClipVertex& delta)
{
    float r = 1.0f / delta.y;
    slope = { delta.x * r, delta.y * r, delta.z * r, delta.w * r, delta.u * r, delta.v * r };
    // Row 3 with start.y 2.8 gives f = 0.7, so current.y lands on 3.5.
    float f = (static_cast<float>(row) + 0.5f) - start.y;
    current = { start.x + slope.x * f, start.y + slope.y * f, start.z + slope.z * f, start.w + slope.w * f,
        start.u + slope.u * f, start.v + slope.v * f };
}

void EdgeInterpolator::step()
{
    current.x += slope.x;
    current.y += slope.y;
    current.z += slope.z;
    current.w += slope.w;
    current.u += slope.u;
    current.v += slope.v;
}

}
