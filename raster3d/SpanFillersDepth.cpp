// The tables of the SIMD span fillers of variants 0 to 15 with depth test (x86-64; elsewhere the tables are
// empty and the plain entry functions serve every variant).

#include "raster3d/SpanFillerInstances.h"

#if RUVO_GL_SIMD_FILLERS

namespace ruvo::gl {

// Instantiated in SpanFillersDepth00.cpp to SpanFillersDepth12.cpp.
RUVO_GL_FILLERS_DEPTH_4(extern, 0)
RUVO_GL_FILLERS_DEPTH_4(extern, 4)
RUVO_GL_FILLERS_DEPTH_4(extern, 8)
RUVO_GL_FILLERS_DEPTH_4(extern, 12)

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
