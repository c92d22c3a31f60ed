#pragma once

#include "raster3d/SpanFunction.h"

namespace ruvo::gl {

// The SIMD span fillers of variants 0 to 15 (no blend mode), without and with depth test: span functions
// that choose their own loop form and approximate the plain loops (see SpanFillerLoops.h). They exist on
// x86-64 processors only (SSE2); selectSpanFunctionSimd and selectSpanFunctionSimdDepth return them.
// Instantiated in the filler sources.
template<int K>
void fillSpanSimd(const SpanContext* context, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left,
    const ClipVertex* right);
template<int K>
void fillSpanSimdDepth(const SpanContext* context, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left,
    const ClipVertex* right);

}
