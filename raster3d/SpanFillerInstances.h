#pragma once

// The SIMD span fillers are instantiated four variants to a source (SpanFillers00.cpp to SpanFillers12.cpp
// without depth test, SpanFillersDepth00.cpp to SpanFillersDepth12.cpp with it), so the sixteen variants
// build in parallel; SpanFillers.cpp and SpanFillersDepth.cpp hold the tables and see the instances as
// extern templates only. Every one of these sources includes this header first.

// GCC 12's AVX-512 intrinsics pass an undefined vector as the merge source that their all-ones mask never
// takes, which -Wuninitialized and -Wmaybe-uninitialized report inside the intrinsic headers; the state
// must hold from the headers' first inclusion on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "raster3d/SpanFillerTables.h"
#include "raster3d/SpanFillers.h"

#if RUVO_GL_SIMD_FILLERS

#include "raster3d/SpanFillerLoops.h"

// The filler of variant k in one form, as an explicit instantiation definition (no prefix) or declaration
// (prefix extern); inside namespace ruvo::gl.
#define RUVO_GL_FILL_FORM(prefix, k, depth, form, blocks)                                                       \
    prefix template void spanfillers::fill<k, depth, spanfillers::Form::form, blocks>(const SpanContext*,       \
        int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

// Everything the tables take of variant k without depth test: the filler and its four fixed forms.
#define RUVO_GL_FILLERS(prefix, k)                                                                              \
    prefix template void fillSpanSimd<k>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*,      \
        const ClipVertex*);                                                                                     \
    RUVO_GL_FILL_FORM(prefix, k, false, Perspective, true)                                                      \
    RUVO_GL_FILL_FORM(prefix, k, false, Affine, true)                                                           \
    RUVO_GL_FILL_FORM(prefix, k, false, SingleRow, true)                                                        \
    RUVO_GL_FILL_FORM(prefix, k, false, SingleRow, false)

// The same with depth test: the filler and its three fixed forms.
#define RUVO_GL_FILLERS_DEPTH(prefix, k)                                                                        \
    prefix template void fillSpanSimdDepth<k>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, \
        const ClipVertex*);                                                                                     \
    RUVO_GL_FILL_FORM(prefix, k, true, Perspective, true)                                                       \
    RUVO_GL_FILL_FORM(prefix, k, true, Affine, true)                                                            \
    RUVO_GL_FILL_FORM(prefix, k, true, SingleRow, true)

// Variants k to k + 3.
#define RUVO_GL_FILLERS_4(prefix, k)                                                                            \
    RUVO_GL_FILLERS(prefix, k) RUVO_GL_FILLERS(prefix, k + 1) RUVO_GL_FILLERS(prefix, k + 2)                   \
    RUVO_GL_FILLERS(prefix, k + 3)
#define RUVO_GL_FILLERS_DEPTH_4(prefix, k)                                                                      \
    RUVO_GL_FILLERS_DEPTH(prefix, k) RUVO_GL_FILLERS_DEPTH(prefix, k + 1) RUVO_GL_FILLERS_DEPTH(prefix, k + 2) \
    RUVO_GL_FILLERS_DEPTH(prefix, k + 3)

#endif
