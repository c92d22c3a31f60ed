// The plain span entry functions of variants 0 to 15, without depth test.

#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanLoops.h"

namespace ruvo::gl {

// Explicit instantiation definitions of spanEntry for variants 0 to 15. They have no extern
// prefix, so each body is compiled here, and the table below takes its addresses here. The SIMD
// fillers call spanEntry<K> with their own K when a texture is wider or higher than
// kMaxTextureSize.
template void spanEntry<0>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<1>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<2>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<3>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<4>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<5>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<6>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<7>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<8>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<9>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<10>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<11>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<12>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<13>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<14>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<15>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

// Row k holds spanEntry<k>, so a lookup by variant index gets the matching function only while the
// rows stay in ascending order. Swapping a pair would make those two variants draw with each
// other's entry function.
const SpanFunction spanloops::g_entries[16] = {
    spanEntry<0>, spanEntry<1>, spanEntry<2>, spanEntry<3>,
    spanEntry<4>, spanEntry<5>, spanEntry<6>, spanEntry<7>,
    spanEntry<8>, spanEntry<9>, spanEntry<10>, spanEntry<11>,
    spanEntry<12>, spanEntry<13>, spanEntry<14>, spanEntry<15>,
};

namespace spanloops {

// Perspective, affine and single-row loop of each variant.
#define FORMS(k) { perspectiveLoop<k, false>, affineLoop<k, false>, singleRowLoop<k, false> }
// The column order must match the values of SpanLoopForm, because spanLoop indexes each row with
// static_cast<int>(form). False selects the loops without depth test. spanLoop reaches this table
// when k is below 16 and there is no depth test, reading row k & 15, which for these k is k
// itself.
const SpanFunction g_forms[16][3] = {
    FORMS(0), FORMS(1), FORMS(2), FORMS(3),
    FORMS(4), FORMS(5), FORMS(6), FORMS(7),
    FORMS(8), FORMS(9), FORMS(10), FORMS(11),
    FORMS(12), FORMS(13), FORMS(14), FORMS(15),
};
#undef FORMS

}

}
