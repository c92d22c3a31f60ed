// The SIMD span fillers of variants 0 to 15 without depth test (x86-64; elsewhere the tables are empty and
// the plain entry functions serve every variant).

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

template void fillSpanSimd<0>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<1>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<2>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<3>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<4>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<5>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<6>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<7>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<8>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<9>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<10>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<11>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<12>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<13>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<14>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void fillSpanSimd<15>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

namespace spanfillers {

const SpanFunction g_fillers[16] = {
    fillSpanSimd<0>, fillSpanSimd<1>, fillSpanSimd<2>, fillSpanSimd<3>,
    fillSpanSimd<4>, fillSpanSimd<5>, fillSpanSimd<6>, fillSpanSimd<7>,
    fillSpanSimd<8>, fillSpanSimd<9>, fillSpanSimd<10>, fillSpanSimd<11>,
    fillSpanSimd<12>, fillSpanSimd<13>, fillSpanSimd<14>, fillSpanSimd<15>,
};

#define FORMS(k)                                                                                                 \
    {                                                                                                            \
        fill<k, false, Form::Perspective, true>, fill<k, false, Form::Affine, true>,                             \
            fill<k, false, Form::SingleRow, true>, fill<k, false, Form::SingleRow, false>                        \
    }
const SpanFunction g_forms[16][4] = {
    FORMS(0), FORMS(1), FORMS(2), FORMS(3),
    FORMS(4), FORMS(5), FORMS(6), FORMS(7),
    FORMS(8), FORMS(9), FORMS(10), FORMS(11),
    FORMS(12), FORMS(13), FORMS(14), FORMS(15),
};
#undef FORMS

SpanLoopForm chooseSimdLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    return chooseForm(left, right, bilinear);
}

}

}

#else

namespace ruvo::gl::spanfillers {

const SpanFunction g_fillers[16] = {};
const SpanFunction g_forms[16][4] = {};

SpanLoopForm chooseSimdLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    return chooseSpanLoopForm(left, right, bilinear);
}

}

#endif
