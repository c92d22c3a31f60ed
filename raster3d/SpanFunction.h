#pragma once

#include <cstdint>

namespace ruvo::gl {

struct ClipVertex;
struct SpanContext;

// Fills pixels x0 .. x1 - 1 of row y of the context's target. left and right are the projected values on
// the left and right edge at the centre of row y. Callers pass x0 < x1 and a row inside the target.
using SpanFunction = void (*)(const SpanContext* context, int32_t y, int32_t x0, int32_t x1,
    const ClipVertex* left, const ClipVertex* right);

}
