// The plain span entry functions of the blend-mode variants 16 to 31, without depth test.

#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanLoops.h"

namespace ruvo::gl {

// Explicit instantiation definitions of spanEntry for the blend-mode variants 16 to 31. They have
// no extern prefix, so their bodies are compiled in this source, and the table below takes their
// addresses from here.
template void spanEntry<16>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<17>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<18>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<19>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<20>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<21>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<22>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<23>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<24>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<25>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<26>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<27>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<28>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<29>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<30>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);
template void spanEntry<31>(const SpanContext*, int32_t, int32_t, int32_t, const ClipVertex*, const ClipVertex*);

// The sixteen blend entries start at variant 16, so slot i holds spanEntry<16 + i>. A caller with
// variant k reads slot k - 16, which for k in 16..31 is also k & 15. The order must stay
// ascending.
const SpanFunction spanloops::g_blendEntries[16] = {
    spanEntry<16>, spanEntry<17>, spanEntry<18>, spanEntry<19>,
    spanEntry<20>, spanEntry<21>, spanEntry<22>, spanEntry<23>,
    spanEntry<24>, spanEntry<25>, spanEntry<26>, spanEntry<27>,
    spanEntry<28>, spanEntry<29>, spanEntry<30>, spanEntry<31>,
};

namespace spanloops {

// Perspective, affine and single-row loop of each variant.
#define FORMS(k) { perspectiveLoop<k, false>, affineLoop<k, false>, singleRowLoop<k, false> }
// spanLoop picks this table when k is 16 or more and there is no depth test, and it indexes the
// row with k & 15. For example, k = 21 gives 21 & 15 = 5, and row 5 is FORMS(21). The columns
// follow SpanLoopForm through static_cast<int>(form), and false selects the loops without depth
// test.
const SpanFunction g_blendForms[16][3] = {
    FORMS(16), FORMS(17), FORMS(18), FORMS(19),
    FORMS(20), FORMS(21), FORMS(22), FORMS(23),
    FORMS(24), FORMS(25), FORMS(26), FORMS(27),
    FORMS(28), FORMS(29), FORMS(30), FORMS(31),
};
#undef FORMS

}

}
