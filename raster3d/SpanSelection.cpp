/*
 * Maps a target and texture raster format, plus the blend, translucency and filter flags, to a
 * variant index. It then maps that index to a span function from the plain entry tables or the
 * SIMD filler tables, each with and without depth test. Every public selector computes the index
 * with spanVariantIndex. The automatic selectors read the SSE switch and the CPU mask on each
 * call, and fall back to the plain entry whenever no SIMD filler exists. chooseSpanLoopForm
 * separately decides whether a span needs perspective division, affine stepping or a single
 * texture row.
 */
#include "raster3d/SpanSelection.h"

#include "image/CpuFeatures.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/FloatToInt.h"
#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanFillerTables.h"

#include <cmath>

namespace ruvo::gl {

namespace {

// 2^-16 (bit pattern 0x37800000): the relative q difference from which a span is drawn in perspective, and
// the v difference from which a bilinear span counts as crossing rows.
constexpr float kFormThreshold = 1.52587890625e-05f;

// Variants 0 to 15 index the plain tables directly. Variants 16 to 31 are the blend-mode variants,
// stored in separate tables at k - 16, so k = 21 reads blend entry 5. A negative k, which
// unsupported formats produce, gives null.
SpanFunction plainEntry(int32_t k, bool depth)
{
    if (k < 0)
        return nullptr;
    if (k < 16)
        return (depth ? spanloops::g_entriesDepth : spanloops::g_entries)[k];
    return (depth ? spanloops::g_blendEntriesDepth : spanloops::g_blendEntries)[k - 16];
}

// The SIMD filler of variant k: none for the blend-mode variants, nor on processors without SSE2.
SpanFunction simdFiller(int32_t k, bool depth)
{
    if (k < 0 || k >= 16)
        return nullptr;
    return (depth ? spanfillers::g_fillersDepth : spanfillers::g_fillers)[k];
}

bool simdUsable()
{
    // Both the global switch and the processor's SSE bit must be set.
    return image::useSseKernels != 0 && (image::cpuFeatures().usable & image::CpuFeatures::Sse) != 0;
}

SpanFunction selectWith(SimdUse simd, bool depth, int32_t k)
{
    if (simd == SimdUse::Yes) {
        // A null filler, from a blend variant or an invalid index, falls through to the plain
        // entry, so asking for SIMD never loses a plain function that exists.
        if (SpanFunction filler = simdFiller(k, depth))
            return filler;
    }
    return plainEntry(k, depth);
}

}

int32_t spanVariantIndex(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter)
{
    if ((targetFormat != 1 && targetFormat != 3) || (textureFormat != 1 && textureFormat != 3))
        return -1;
    // Each flag owns one bit, so every combination is distinct: an ARGB32 target with an RGB24
    // texture, bilinear filtering and no translucency or blend gives 2 + 4 = 6.
    return (textureFormat == 3 ? 1 : 0) + (targetFormat == 3 ? 2 : 0) + (filter ? 4 : 0) + (translucent ? 8 : 0)
        + (blend ? 16 : 0);
}

SpanFunction selectSpanFunctionPlain(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter)
{
    return plainEntry(spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter), false);
}

SpanFunction selectSpanFunctionPlainDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent,
    bool filter)
{
    return plainEntry(spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter), true);
}

SpanFunction selectSpanFunctionSimd(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter)
{
    return simdFiller(spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter), false);
}

SpanFunction selectSpanFunctionSimdDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent,
    bool filter)
{
    return simdFiller(spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter), true);
}

SpanFunction selectSpanFunctionWith(SimdUse simd, int32_t targetFormat, int32_t textureFormat, bool blend,
    bool translucent, bool filter)
{
    return selectWith(simd, false, spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter));
}

SpanFunction selectSpanFunctionDepthWith(SimdUse simd, int32_t targetFormat, int32_t textureFormat, bool blend,
    bool translucent, bool filter)
{
    return selectWith(simd, true, spanVariantIndex(targetFormat, textureFormat, blend, translucent, filter));
}

SpanFunction selectSpanFunction(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter)
{
    SimdUse simd = simdUsable() ? SimdUse::Yes : SimdUse::No;
    return selectSpanFunctionWith(simd, targetFormat, textureFormat, blend, translucent, filter);
}

SpanFunction selectSpanFunctionDepth(int32_t targetFormat, int32_t textureFormat, bool blend, bool translucent, bool filter)
{
    SimdUse simd = simdUsable() ? SimdUse::Yes : SimdUse::No;
    return selectSpanFunctionDepthWith(simd, targetFormat, textureFormat, blend, translucent, filter);
}

SpanLoopForm chooseSpanLoopForm(const ClipVertex& left, const ClipVertex& right, bool bilinear)
{
    float qL = left.w, qR = right.w;
    // This is the q difference relative to the right end: qL = 1.0 and qR = 1.00001 give about
    // -1e-5, below the threshold, so the span is not drawn in perspective.
    float ratio = (qL - qR) / qR;
    if (std::fabs(ratio) >= kFormThreshold) // a NaN ratio fails, an infinite one passes
        return SpanLoopForm::Perspective;
    // With q nearly constant along the span, v divided by q gives the texture row at each end.
    float vL = left.v / qL, vR = right.v / qR;
    if (!bilinear)
        return floorToInt(vR) == floorToInt(vL) ? SpanLoopForm::SingleRow : SpanLoopForm::Affine;
    // With filtering the fractional part counts too, so the same 3.2 to 3.9 span, differing by
    // 0.7, is Affine.
    return std::fabs(vR - vL) >= kFormThreshold ? SpanLoopForm::Affine : SpanLoopForm::SingleRow;
}

}
