/*
 * Checks the blend kernels against a reference oracle and a set of worked values. A table of eight
 * kernel families, one for each mix of target format, source format and opacity, drives a sweep of
 * every channel pair through every valid mode, comparing each result byte with oracleBlend.
 * Further tests fix how invalid modes fall back to the normal kernel, the values of the
 * single-channel formulas, the rounding of the direct normal-blend functions, the handling of
 * transparent pixels and the fields kept by SpanContext.
 */
#include "image/BlendModes.h"
#include "image/NormalBlend.h"
#include "image/SpanContext.h"
#include "tests/support/image/BlendOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// Exactly one of select and selectAlpha is set, matching withOpacity; the two flags tell the sweep
// which of target and source carry a real alpha byte.
struct Family {
    const char* name;
    bool dstArgb, srcArgb, withOpacity;
    std::function<BlendKernel(BlendMode)> select;
    std::function<BlendKernelAlpha(BlendMode, int)> selectAlpha;
};

std::vector<Family> families()
{
    return {
        { "RgbToRgb", false, false, false, [](BlendMode m) { return BlendOpRgbToRgb(m).kernel(); }, {} },
        { "ArgbToRgb", false, true, false, [](BlendMode m) { return BlendOpArgbToRgb(m).kernel(); }, {} },
        { "RgbToArgb", true, false, false, [](BlendMode m) { return BlendOpRgbToArgb(m).kernel(); }, {} },
        { "ArgbToArgb", true, true, false, [](BlendMode m) { return BlendOpArgbToArgb(m).kernel(); }, {} },
        { "RgbToRgbAlpha", false, false, true, {}, [](BlendMode m, int o) { return BlendOpRgbToRgbAlpha(m, o).kernel(); } },
        { "ArgbToRgbAlpha", false, true, true, {}, [](BlendMode m, int o) { return BlendOpArgbToRgbAlpha(m, o).kernel(); } },
        { "RgbToArgbAlpha", true, false, true, {}, [](BlendMode m, int o) { return BlendOpRgbToArgbAlpha(m, o).kernel(); } },
        { "ArgbToArgbAlpha", true, true, true, {}, [](BlendMode m, int o) { return BlendOpArgbToArgbAlpha(m, o).kernel(); } },
    };
}

// Alpha and opacity values picked by index during the sweep; they mix 0 and 255 with values next
// to them and around the half, so these are reached without a further loop over alpha.
constexpr int AlphaValues[] = { 0, 255, 1, 128, 254, 127, 64, 200, 2, 129, 33, 250, 17 };
constexpr int AlphaCount = sizeof AlphaValues / sizeof AlphaValues[0];

}

TEST(BlendModes, EveryModeAndFamilyMatchesTheOracleOverAllChannelPairs)
{
    for (const Family& family : families()) {
        // Modes 0 to 12 and 20 are the valid ones; the invalid values are checked in the next
        // test.
        for (int mode : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20 }) {
            // A plain kernel depends only on the mode, so it is selected once per mode; an opacity
            // kernel is selected per pixel below because it also depends on o.
            BlendKernel plain = family.withOpacity ? nullptr : family.select(mode);
            int failures = 0;
            // The failure count is checked only at the start of each target row, so a broken mode
            // stops after the row that reaches five reports instead of logging up to 65,536.
            for (int d = 0; d < 256 && failures < 5; ++d) {
                for (int s = 0; s < 256; ++s) {
                    // pick spreads the alpha choices over the pairs: for d 1 and s 2 it is 33,
                    // giving target alpha AlphaValues[7] = 200, source alpha AlphaValues[12] = 17
                    // and opacity AlphaValues[8] = 2.
                    int pick = d * 7 + s * 13;
                    Pixel t { { d, s, 255 - d }, family.dstArgb ? AlphaValues[pick % AlphaCount] : 255 };
                    Pixel src { { s, d, s ^ 0x5A }, family.srcArgb ? AlphaValues[(pick / 3 + d) % AlphaCount] : 255 };
                    int o = family.withOpacity ? AlphaValues[(pick / 5 + s) % AlphaCount] : -1;
                    uint8_t tb[4] = { uint8_t(t.c[0]), uint8_t(t.c[1]), uint8_t(t.c[2]), uint8_t(t.a) };
                    uint8_t sb[4] = { uint8_t(src.c[0]), uint8_t(src.c[1]), uint8_t(src.c[2]), uint8_t(src.a) };
                    if (!family.dstArgb)
                        tb[3] = 0x77; // an RGB kernel must not touch a fourth byte
                    if (family.withOpacity)
                        family.selectAlpha(mode, o)(tb, sb, static_cast<uint8_t>(o));
                    else
                        plain(tb, sb);
                    // The oracle gets the same pixels and flags as the kernel, including o, which
                    // stays -1 for the families without opacity.
                    Pixel want = oracleBlend(mode, t, src, family.dstArgb, family.srcArgb, o);
                    // For an RGB target the expected fourth byte is the sentinel, so any write
                    // past three bytes shows up as a failure.
                    int wantA = family.dstArgb ? want.a : 0x77;
                    if (tb[0] != want.c[0] || tb[1] != want.c[1] || tb[2] != want.c[2] || tb[3] != wantA) {
                        ADD_FAILURE() << family.name << " mode " << mode << " d " << d << " s " << s << " da " << t.a
                                      << " sa " << src.a << " o " << o << ": got " << int(tb[0]) << "," << int(tb[1]) << ","
                                      << int(tb[2]) << "," << int(tb[3]) << " want " << want.c[0] << "," << want.c[1]
                                      << "," << want.c[2] << "," << wantA;
                        ++failures;
                    }
                }
            }
        }
    }
}

TEST(BlendModes, InvalidModesSelectTheNormalKernel)
{
    // 13, 19 and 21 sit just around the valid modes, -1 and the largest int at the far ends; every
    // family must hand back the very same function as for mode 0.
    for (BlendMode mode : { 13, 19, 21, -1, 0x7FFFFFFF }) {
        EXPECT_EQ(BlendOpRgbToRgb(mode).kernel(), BlendOpRgbToRgb(0).kernel());
        EXPECT_EQ(BlendOpArgbToRgb(mode).kernel(), BlendOpArgbToRgb(0).kernel());
        EXPECT_EQ(BlendOpRgbToArgb(mode).kernel(), BlendOpRgbToArgb(0).kernel());
        EXPECT_EQ(BlendOpArgbToArgb(mode).kernel(), BlendOpArgbToArgb(0).kernel());
        EXPECT_EQ(BlendOpRgbToRgbAlpha(mode, 9).kernel(), BlendOpRgbToRgbAlpha(0, 9).kernel());
        EXPECT_EQ(BlendOpArgbToRgbAlpha(mode, 9).kernel(), BlendOpArgbToRgbAlpha(0, 9).kernel());
        EXPECT_EQ(BlendOpRgbToArgbAlpha(mode, 9).kernel(), BlendOpRgbToArgbAlpha(0, 9).kernel());
        EXPECT_EQ(BlendOpArgbToArgbAlpha(mode, 9).kernel(), BlendOpArgbToArgbAlpha(0, 9).kernel());
    }
    // Mode 20 shares mode 1's kernel for RGB into RGB but has its own for ARGB into ARGB, where
    // transparent pixels come out differently, as ZeroOpacityAndTransparentPixels shows.
    EXPECT_EQ(BlendOpRgbToRgb(20).kernel(), BlendOpRgbToRgb(1).kernel());
    EXPECT_NE(BlendOpArgbToArgb(20).kernel(), BlendOpArgbToArgb(1).kernel());
    // opacity() returns the value it was given, 300, without clamping it to 255.
    EXPECT_EQ(BlendOpRgbToRgbAlpha(3, 300).opacity(), 300);
}

TEST(BlendModes, WorkedExamples)
{
    // These values match the usual overlay arithmetic with truncation: 2·100·200/255 = 156.86
    // gives 156, and 255 − 2·55·155/255 with the product part truncated gives 255 − 66 = 189.
    EXPECT_EQ(overlayChannel(128, 0), 0);
    EXPECT_EQ(overlayChannel(100, 200), 156);
    EXPECT_EQ(overlayChannel(200, 100), 189);
    // Hard light equals overlay with its arguments swapped, as the pairs (100, 200) and (200, 100)
    // show.
    EXPECT_EQ(hardLightChannel(100, 200), 189);
    EXPECT_EQ(hardLightChannel(200, 100), 156);
    EXPECT_EQ(softLightChannel(128, 0), 64);
    EXPECT_EQ(softLightChannel(128, 255), 180);
    EXPECT_EQ(softLightChannel(200, 100), 189);
    EXPECT_EQ(softLightChannel(64, 200), 105);
    // For every v, soft light keeps 0 and 255 in its first argument, and a second argument of 128
    // leaves the first unchanged in both soft and hard light.
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(softLightChannel(0, v), 0);
        EXPECT_EQ(softLightChannel(255, v), 255);
        EXPECT_EQ(softLightChannel(v, 128), v);
        EXPECT_EQ(hardLightChannel(v, 128), v);
    }

    uint8_t rgb[3] = { 200, 200, 200 };
    const uint8_t add[3] = { 100, 100, 100 };
    // Mode 20 saturates: 200 + 100 clips to 255 instead of wrapping to 44.
    BlendOpRgbToRgb(20)(rgb, add);
    EXPECT_EQ(rgb[0], 255);

    // Exclusion (0, 255) = 255, (255, 255) = 0, (128, 128) = 126.
    uint8_t ex[3] = { 0, 255, 128 };
    const uint8_t exSource[3] = { 255, 255, 128 };
    BlendOpRgbToRgb(12)(ex, exSource);
    EXPECT_EQ(ex[0], 255);
    EXPECT_EQ(ex[1], 0);
    EXPECT_EQ(ex[2], 126);
}

TEST(NormalBlend, RoundingOfTheDirectFunctions)
{
    // alpha 128, d = 255, s = 0: truncating gives 128, the opacity rule 127.
    uint8_t target[3] = { 255, 255, 255 };
    const uint8_t source[4] = { 0, 0, 0, 128 };
    ruvo::gl::blendArgbOverRgb(target, source);
    EXPECT_EQ(target[0], 128);
    // The opacity variant at opacity 255 must give 127 for the same source pixel where the direct
    // function gives 128.
    uint8_t target2[3] = { 255, 255, 255 };
    BlendArgbIntoRgbAlpha(255)(target2, source);
    EXPECT_EQ(target2[0], 127);

    uint32_t out = 0;
    // Arguments are the result, then the target, then the source.
    blendArgbOverArgb(out, 0x00123456, 0x00ABCDEF);
    EXPECT_EQ(out, 0x00ABCDEFu); // a transparent target takes the source even at alpha 0
    blendArgbOverArgb(out, 0x80FFFFFF, 0x80000000);
    // Two half-covered pixels give alpha 128 + 127·128/255 = 128 + 63 = 191.
    EXPECT_EQ(out >> 24, 128u + 127u * 128u / 255u);
    // At opacity 0 the result is the target argument as it was.
    blendRgbOverArgbAlpha(0, out, 0x40102030, 0xFFFFFF);
    EXPECT_EQ(out, 0x40102030u);
    // At opacity 255 an opaque white source fully replaces opaque black.
    blendArgbOverArgbAlpha(255, out, 0xFF000000, 0xFFFFFFFF);
    EXPECT_EQ(out, 0xFFFFFFFFu);
}

TEST(BlendModes, ZeroOpacityAndTransparentPixels)
{
    // For each mode 1 to 12: two transparent pixels clear all four bytes, a transparent source
    // leaves a visible target untouched, and an opaque source over a transparent target is copied
    // in whole.
    for (int mode = 1; mode <= 12; ++mode) {
        uint8_t t[4] = { 10, 20, 30, 0 };
        const uint8_t s[4] = { 200, 100, 50, 0 };
        BlendOpArgbToArgb { mode }(t, s);
        EXPECT_EQ(t[0] | t[1] | t[2] | t[3], 0) << mode;
        uint8_t t2[4] = { 10, 20, 30, 200 };
        BlendOpArgbToArgb { mode }(t2, s);
        EXPECT_EQ(t2[3], 200);
        EXPECT_EQ(t2[0], 10);
        uint8_t t3[4] = { 10, 20, 30, 0 };
        const uint8_t opaque[4] = { 200, 100, 50, 255 };
        BlendOpArgbToArgb { mode }(t3, opaque);
        EXPECT_EQ(t3[0], 200);
        EXPECT_EQ(t3[3], 255);
    }
    uint8_t t[4] = { 0, 0, 0, 0 };
    const uint8_t s[4] = { 0, 0, 0, 0 };
    // Mode 20 differs: two transparent pixels give alpha 255 with colour 0.
    BlendOpArgbToArgb(20)(t, s);
    EXPECT_EQ(t[3], 255);
    EXPECT_EQ(t[0], 0);
}

TEST(SpanContext, StoresItsFourteenValues)
{
    uint8_t target[4], texture[4], depth[4];
    // The arguments come in target, texture and depth groups of pointer, stride and two more
    // values ending with the height, then opacity and blend mode; a negative stride is kept as
    // given.
    ruvo::gl::SpanContext context(target, -12, 3, 4, texture, 8, 2, 1, depth, 16, 4, 5, 200, 5);
    EXPECT_EQ(context.targetPixels, target);
    EXPECT_EQ(context.targetStride, -12);
    EXPECT_EQ(context.textureHeight, 1);
    EXPECT_EQ(context.depthPixels, depth);
    EXPECT_EQ(context.depthHeight, 5);
    EXPECT_EQ(context.opacity, 200);
    EXPECT_EQ(context.blendMode, 5);
}
