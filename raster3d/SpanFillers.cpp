// The tables of the SIMD span fillers of variants 0 to 15 without depth test (x86-64; elsewhere the tables
// are empty and the plain entry functions serve every variant).

#include "raster3d/SpanFillerInstances.h"

#if RUVO_GL_SIMD_FILLERS

namespace ruvo::gl {

// Instantiated in SpanFillers00.cpp to SpanFillers12.cpp.
RUVO_GL_FILLERS_4(extern, 0)
RUVO_GL_FILLERS_4(extern, 4)
RUVO_GL_FILLERS_4(extern, 8)
RUVO_GL_FILLERS_4(extern, 12)

namespace spanfillers {

// Indexed by variant k; each entry is the instantiation declared extern above and defined in the
// four-variant filler sources.
const SpanFunction g_fillers[16] = {
    fillSpanSimd<0>, fillSpanSimd<1>, fillSpanSimd<2>, fillSpanSimd<3>,
    fillSpanSimd<4>, fillSpanSimd<5>, fillSpanSimd<6>, fillSpanSimd<7>,
    fillSpanSimd<8>, fillSpanSimd<9>, fillSpanSimd<10>, fillSpanSimd<11>,
    fillSpanSimd<12>, fillSpanSimd<13>, fillSpanSimd<14>, fillSpanSimd<15>,
};

// Row k of g_forms: perspective, affine and single-row with block paths, then single-row with the
// last template argument false, the stepped loop that simdLoop returns for stepped SingleRow.
#define FORMS(k)                                                                                                 \
    {                                                                                                            \
        fill<k, false, Form::Perspective, true>, fill<k, false, Form::Affine, true>,                             \
            fill<k, false, Form::SingleRow, true>, fill<k, false, Form::SingleRow, false>                        \
    }
// The first three columns must keep the order of SpanLoopForm's values, since simdLoop indexes
// them with static_cast<int>(form).
const SpanFunction g_forms[16][4] = {
    FORMS(0), FORMS(1), FORMS(2), FORMS(3),
    FORMS(4), FORMS(5), FORMS(6), FORMS(7),
    FORMS(8), FORMS(9), FORMS(10), FORMS(11),
    FORMS(12), FORMS(13), FORMS(14), FORMS(15),
};
#undef FORMS

SpanLoopForm chooseSimdLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    // Forwards to the fillers' own chooseForm, so a caller driving g_forms gets the form the
    // filler would pick itself.
    return chooseForm(left, right, bilinear);
}

}

}

#else

namespace ruvo::gl::spanfillers {

// Value-initialised, so all entries are null and callers must test before calling.
const SpanFunction g_fillers[16] = {};
const SpanFunction g_forms[16][4] = {};

SpanLoopForm chooseSimdLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    // Without fillers, the plain entry functions' rule decides, matching what spanloops::entry
    // would choose.
    return chooseSpanLoopForm(left, right, bilinear);
}

}

#endif
