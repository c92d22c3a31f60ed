/*
 * Checks how a span function is picked. spanVariantIndex packs the two formats and three flags
 * into a variant number, each selector returns the matching table entry or null, and
 * chooseSpanLoopForm picks the single-row, affine or perspective loop from the two end records and
 * the filter flag.
 */
#include "raster3d/SpanSelection.h"

#include "raster3d/ClipVertex.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ruvo::gl;

namespace {

// All six selectors share one signature (target format, texture format, blend, translucent,
// filter), so one loop can check them all alike.
SpanFunction (*const kTables[])(int32_t, int32_t, bool, bool, bool) = {
    selectSpanFunctionPlain,
    selectSpanFunctionPlainDepth,
    selectSpanFunctionSimd,
    selectSpanFunctionSimdDepth,
    selectSpanFunction,
    selectSpanFunctionDepth,
};

// ends puts q in the fourth field, which the triangle tests use for w, and v * q in the sixth,
// leaving the rest 0.
ClipVertex ends(float q, float v) { return { 0, 0, 0, q, 0, v * q }; }

}

// The cases show the bits of the variant index: 1 for texture format 3, 2 for target format 3, 4
// for filter, 8 for translucent and 16 for blend; format 1 adds nothing. For example, target 3 and
// texture 1, translucent and filtered, gives 2 + 4 + 8 = 14.
TEST(SpanSelection, VariantIndexAndPlainTables)
{
    struct Case {
        int32_t target, texture;
        bool blend, translucent, filter;
        int32_t k;
        SpanFunction plain, depth;
    } cases[] = {
        { 3, 1, false, false, false, 2, spanEntry<2>, spanEntryDepth<2> },
        { 3, 1, false, false, true, 6, spanEntry<6>, spanEntryDepth<6> },
        { 3, 1, false, true, true, 14, spanEntry<14>, spanEntryDepth<14> },
        { 3, 1, true, true, true, 30, spanEntry<30>, spanEntryDepth<30> },
        { 1, 1, false, false, false, 0, spanEntry<0>, spanEntryDepth<0> },
        { 1, 3, true, false, false, 17, spanEntry<17>, spanEntryDepth<17> },
        { 3, 3, true, true, true, 31, spanEntry<31>, spanEntryDepth<31> },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(spanVariantIndex(c.target, c.texture, c.blend, c.translucent, c.filter), c.k);
        EXPECT_EQ(selectSpanFunctionPlain(c.target, c.texture, c.blend, c.translucent, c.filter), c.plain);
        EXPECT_EQ(selectSpanFunctionPlainDepth(c.target, c.texture, c.blend, c.translucent, c.filter), c.depth);
    }
}

// Only formats 1 and 3 are accepted for target and texture; 0, 2 and -1 give null from every
// selector, whatever the flags.
TEST(SpanSelection, OtherFormatsGiveNothingFromEverySelector)
{
    const int32_t formats[][2] = { { 0, 1 }, { 1, 0 }, { 2, 3 }, { 3, 2 }, { 0, 0 }, { -1, 3 } };
    for (auto selector : kTables) {
        for (const auto& f : formats) {
            // flags 0 to 7 covers every combination of the three booleans.
            for (int flags = 0; flags < 8; ++flags)
                EXPECT_EQ(selector(f[0], f[1], flags & 1, flags & 2, flags & 4), nullptr);
        }
    }
}

TEST(SpanSelection, SimdFirstThenPlain)
{
    // Blend-mode variants never have a SIMD filler; the plain entry serves them on every processor.
    EXPECT_EQ(selectSpanFunctionSimd(3, 3, true, false, false), nullptr);
    EXPECT_EQ(selectSpanFunctionSimdDepth(3, 3, true, false, false), nullptr);
    EXPECT_EQ(selectSpanFunctionWith(SimdUse::Yes, 3, 3, true, false, false), spanEntry<19>);
    EXPECT_EQ(selectSpanFunctionDepthWith(SimdUse::Yes, 3, 3, true, false, false), spanEntryDepth<19>);
    // With SimdUse::No the plain entry comes back, whether or not a SIMD filler exists.
    EXPECT_EQ(selectSpanFunctionWith(SimdUse::No, 1, 3, false, false, true), spanEntry<5>);
    EXPECT_EQ(selectSpanFunctionDepthWith(SimdUse::No, 1, 3, false, false, true), spanEntryDepth<5>);
    // Without a SIMD filler the rule falls back to the plain entry.
    SpanFunction simd = selectSpanFunctionSimd(1, 3, false, false, true);
    EXPECT_EQ(selectSpanFunctionWith(SimdUse::Yes, 1, 3, false, false, true), simd ? simd : spanEntry<5>);
}

// Ends whose q differ by a relative 2^-16, or whose ratio is infinite, give perspective; a NaN
// ratio from two zero q does not. Otherwise nearest uses single-row when both v lie in the same
// texel row, even across zero, and bilinear only when the v are exactly equal; any other case is
// affine.
TEST(SpanSelection, LoopFormThresholds)
{
    // 2^-16 written out in full, exact in float.
    const float step = 1.52587890625e-05f; // 2^-16
    struct Case {
        const char* name;
        ClipVertex left, right;
        bool bilinear;
        SpanLoopForm form;
    } cases[] = {
        { "relative q difference 2^-16", ends(1 + step, 0.5f), ends(1, 0.5f), false, SpanLoopForm::Perspective },
        { "q just below the threshold", ends(1 + step / 2, 0.5f), ends(1, 0.5f), false, SpanLoopForm::SingleRow },
        { "infinite ratio", ends(1, 0.5f), ends(0, 0), true, SpanLoopForm::Perspective },
        { "equal q", ends(2, 7.5f), ends(2, 7.5f), true, SpanLoopForm::SingleRow },
        { "both q 0: NaN ratio", ends(0, 0), ends(0, 0), false, SpanLoopForm::SingleRow },
        { "nearest 2.9 / 2.1", ends(1, 2.9f), ends(1, 2.1f), false, SpanLoopForm::SingleRow },
        { "nearest 3.0 / 2.999", ends(1, 3.0f), ends(1, 2.999f), false, SpanLoopForm::Affine },
        { "nearest -0.5 / -0.1", ends(1, -0.5f), ends(1, -0.1f), false, SpanLoopForm::SingleRow },
        { "nearest -0.5 / 0.1", ends(1, -0.5f), ends(1, 0.1f), false, SpanLoopForm::Affine },
        { "bilinear difference 2^-16", ends(1, 1), ends(1, 1 + step), true, SpanLoopForm::Affine },
        { "bilinear difference 0", ends(1, 2.9f), ends(1, 2.9f), true, SpanLoopForm::SingleRow },
        { "bilinear same floor, crossing", ends(1, 2.9f), ends(1, 2.1f), true, SpanLoopForm::Affine },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseSpanLoopForm(c.left, c.right, c.bilinear), c.form);
    }
}
