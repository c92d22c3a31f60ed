// The SIMD span fillers of variants 0 to 15 with depth test (x86-64; elsewhere the tables are empty and the
// plain entry functions serve every variant).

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

namespace ruvo::gl {

template void fillSpanSimdDepth<0>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<1>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<2>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<3>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<4>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<5>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<6>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<7>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<8>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<9>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<10>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<11>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<12>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<13>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<14>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimdDepth<15>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

namespace spanfillers {

const SpanFunction g_fillersDepth[16] = {
    fillSpanSimdDepth<0>, fillSpanSimdDepth<1>, fillSpanSimdDepth<2>, fillSpanSimdDepth<3>,
    fillSpanSimdDepth<4>, fillSpanSimdDepth<5>, fillSpanSimdDepth<6>, fillSpanSimdDepth<7>,
    fillSpanSimdDepth<8>, fillSpanSimdDepth<9>, fillSpanSimdDepth<10>, fillSpanSimdDepth<11>,
    fillSpanSimdDepth<12>, fillSpanSimdDepth<13>, fillSpanSimdDepth<14>, fillSpanSimdDepth<15>,
};

#define FORMS(k) { fill<k, true, Form::Perspective, true>, fill<k, true, Form::Affine, true>, fill<k, true, Form::SingleRow, true> }
const SpanFunction g_formsDepth[16][3] = {
    FORMS(0), FORMS(1), FORMS(2), FORMS(3),
    FORMS(4), FORMS(5), FORMS(6), FORMS(7),
    FORMS(8), FORMS(9), FORMS(10), FORMS(11),
    FORMS(12), FORMS(13), FORMS(14), FORMS(15),
};
#undef FORMS

}

}

#else

namespace ruvo::gl::spanfillers {

const SpanFunction g_fillersDepth[16] = {};
const SpanFunction g_formsDepth[16][3] = {};

}

#endif
