// The plain span entry functions of variants 0 to 15, with depth test.

#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanLoops.h"

namespace ruvo::gl {

// Explicit instantiation definitions of spanEntryDepth for variants 0 to 15, emitted here for the
// table below. The depth-tested SIMD fillers call spanEntryDepth<K> with their own K when the
// texture is wider or higher than kMaxTextureSize, so every K from 0 to 15 is needed.
template void spanEntryDepth<0>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<1>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<2>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<3>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<4>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<5>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<6>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<7>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<8>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<9>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<10>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<11>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<12>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<13>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<14>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<15>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

// Row k holds spanEntryDepth<k>, the depth-tested twin of g_entries[k]. Both tables must list the
// variants in the same ascending order so that one index always means one variant.
const SpanFunction spanloops::g_entriesDepth[16] = {
    spanEntryDepth<0>, spanEntryDepth<1>, spanEntryDepth<2>, spanEntryDepth<3>,
    spanEntryDepth<4>, spanEntryDepth<5>, spanEntryDepth<6>, spanEntryDepth<7>,
    spanEntryDepth<8>, spanEntryDepth<9>, spanEntryDepth<10>, spanEntryDepth<11>,
    spanEntryDepth<12>, spanEntryDepth<13>, spanEntryDepth<14>, spanEntryDepth<15>,
};

namespace spanloops {

// Perspective, affine and single-row loop of each variant.
#define FORMS(k) { perspectiveLoop<k, true>, affineLoop<k, true>, singleRowLoop<k, true> }
// spanLoop reads this table when k is below 16 and depth is set, at row k & 15. For example, k = 7
// with the affine form reads the second entry of FORMS(7), affineLoop<7, true>, as long as the
// columns keep SpanLoopForm's order.
const SpanFunction g_formsDepth[16][3] = {
    FORMS(0), FORMS(1), FORMS(2), FORMS(3),
    FORMS(4), FORMS(5), FORMS(6), FORMS(7),
    FORMS(8), FORMS(9), FORMS(10), FORMS(11),
    FORMS(12), FORMS(13), FORMS(14), FORMS(15),
};
#undef FORMS

}

}
