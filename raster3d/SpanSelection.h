#pragma once

#include "raster3d/SpanFunction.h"

namespace ruvo::gl {

// Span variants: k = (texture is ARGB32 ? 1 : 0) + (target is ARGB32 ? 2 : 0) + (bilinear ? 4 : 0)
//                  + (translucent ? 8 : 0) + (blend mode ? 16 : 0),
// defined only for raster formats 1 (RGB24) and 3 (ARGB32); -1 otherwise.
int32_t spanVariantIndex(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter);

// The plain entry functions of variant K (0 to 31), without and with depth test. Each picks its loop form
// (perspective, affine or single-row) once per span. Instantiated in the span loop sources.
template<int K>
void spanEntry(const SpanContext* context, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left,
    const ClipVertex* right);
template<int K>
void spanEntryDepth(const SpanContext* context, int32_t y, int32_t x0, int32_t x1, const ClipVertex* left,
    const ClipVertex* right);

// The selectors all take (target raster format, texture raster format, blend, translucent, filter) and return
// null when no span function exists for them; a null result means "draw nothing".
SpanFunction selectSpanFunctionPlain(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter);
SpanFunction selectSpanFunctionPlainDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent,
    bool filter);
// The SIMD fillers of variants 0 to 15; null for the blend-mode variants.
SpanFunction selectSpanFunctionSimd(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter);
SpanFunction selectSpanFunctionSimdDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent,
    bool filter);
// SIMD first when SSE is switched on and usable, then plain. The switch and the CPU mask are read on every call.
SpanFunction selectSpanFunction(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter);
SpanFunction selectSpanFunctionDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter);

// The "SIMD first, then plain" rule with the SIMD decision given, so both branches can be exercised.
enum class SimdUse { No, Yes };
SpanFunction selectSpanFunctionWith(SimdUse simd, int32_t targetFormat, int32_t textureFormat, bool blend,
    bool translucent, bool filter);
SpanFunction selectSpanFunctionDepthWith(SimdUse simd, int32_t targetFormat, int32_t textureFormat, bool blend,
    bool translucent, bool filter);

// The loop form an entry function picks for a span with these end records (exposed for tests).
enum class SpanLoopForm { Perspective, Affine, SingleRow };
SpanLoopForm chooseSpanLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear);

}
