#pragma once

#include "raster3d/SpanFunction.h"
#include "raster3d/SpanSelection.h"

// The fillers are built for x86-64, whose baseline includes SSE2; other processors use the plain loops.
#if defined(__x86_64__) && defined(__SSE2__)
#define RUVO_GL_SIMD_FILLERS 1
#else
#define RUVO_GL_SIMD_FILLERS 0
#endif

// The SIMD span fillers by variant index (k 0-15), defined by the filler table sources; every entry is null
// where they are not built. The loops of each filler in a fixed form are here for tests and benchmarks that
// drive a form directly.
namespace ruvo::gl::spanfillers {

extern const SpanFunction g_fillers[16];      // no depth test
extern const SpanFunction g_fillersDepth[16]; // depth test

// Perspective, affine and single-row loop of each filler, and (no depth test only) the single-row loop with
// its block paths turned off, stepping every pixel.
extern const SpanFunction g_forms[16][4];
extern const SpanFunction g_formsDepth[16][3];

// The filler of variant k in the given form; stepped turns the block paths off.
inline SpanFunction simdLoop(int32_t k, bool depth, SpanLoopForm form, bool stepped = false)
{
    int index = static_cast<int>(form);
    if (depth)
        return g_formsDepth[k][index];
    return g_forms[k][stepped && form == SpanLoopForm::SingleRow ? 3 : index];
}

// The loop form a filler picks for a span with these end records (where no fillers are built, the plain
// entry functions' rule).
SpanLoopForm chooseSimdLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear);

}
