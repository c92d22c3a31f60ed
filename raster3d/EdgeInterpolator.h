#pragma once

#include "raster3d/ClipVertex.h"

#include <cstdint>

namespace ruvo::gl {

// One edge of a polygon being scanned: `current` holds the six projected values on the edge at the centre
// of the row being drawn, `slope` their change per row.
struct EdgeInterpolator {
    ClipVertex slope;
    ClipVertex current;

    // Sets the edge from start along delta (end minus start) and places `current` at the centre of row.
    void setup(int32_t row, const ClipVertex& start, const ClipVertex& delta);
    // Moves `current` to the next row.
    void step();
};

}
