// The plain span entry functions of the blend-mode variants 16 to 31, with depth test.

#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanLoops.h"

namespace ruvo::gl {

// Explicit instantiation definitions of spanEntryDepth, the depth-tested counterparts of
// spanEntry, for the blend-mode variants 16 to 31. Without an extern prefix their bodies are
// emitted in this source, where the table below takes their addresses.
template void spanEntryDepth<16>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<17>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<18>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<19>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<20>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<21>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<22>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<23>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<24>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<25>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<26>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<27>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<28>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<29>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<30>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntryDepth<31>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

// Slot i holds spanEntryDepth<16 + i>, matching g_blendEntries slot for slot, so the same variant
// index picks the same variant with or without depth test. For example, variant 30 sits in slot 14
// of both tables.
const SpanFunction spanloops::g_blendEntriesDepth[16] = {
    spanEntryDepth<16>, spanEntryDepth<17>, spanEntryDepth<18>, spanEntryDepth<19>,
    spanEntryDepth<20>, spanEntryDepth<21>, spanEntryDepth<22>, spanEntryDepth<23>,
    spanEntryDepth<24>, spanEntryDepth<25>, spanEntryDepth<26>, spanEntryDepth<27>,
    spanEntryDepth<28>, spanEntryDepth<29>, spanEntryDepth<30>, spanEntryDepth<31>,
};

namespace spanloops {

// Perspective, affine and single-row loop of each variant.
#define FORMS(k) { perspectiveLoop<k, true>, affineLoop<k, true>, singleRowLoop<k, true> }
// The true argument selects the depth-tested form of each loop. spanLoop reaches this table only
// when k is 16 or more and depth is set, and it reads row k & 15 and column
// static_cast<int>(form). For example, k = 16 with the single-row form reads row 0, third column,
// which is singleRowLoop<16, true> as long as the columns keep SpanLoopForm's order.
const SpanFunction g_blendFormsDepth[16][3] = {
    FORMS(16), FORMS(17), FORMS(18), FORMS(19),
    FORMS(20), FORMS(21), FORMS(22), FORMS(23),
    FORMS(24), FORMS(25), FORMS(26), FORMS(27),
    FORMS(28), FORMS(29), FORMS(30), FORMS(31),
};
#undef FORMS

}

}
