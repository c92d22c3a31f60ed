#include "image/CpuFeatures.h"
#include "raster3d/FloatToInt.h"
#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanFillerTables.h"
#include "raster3d/SpanFillers.h"
#include "raster3d/SpanSegments.h"
#include "raster3d/SpanSelection.h"

#include "tests/support/image/ImageFixtures.h"
#include "tests/support/raster3d/RasterFixtures.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace ruvo::gl;
using namespace ruvo::test;

namespace {

// The coordinates start + i * step clamped to [0, limit], as the three runs lay them out.
std::vector<int64_t> expandRuns(const SpanSegments& s, int64_t step)
{
    std::vector<int64_t> out;
    for (int64_t i = 0; i < s.leadLength; ++i)
        out.push_back(s.leadCoordinate);
    for (int64_t i = 0; i < s.middleLength; ++i)
        out.push_back(s.middleStart + i * step);
    for (int64_t i = 0; i < s.trailLength; ++i)
        out.push_back(s.trailCoordinate);
    return out;
}

std::vector<int64_t> bruteForce(int64_t start, int64_t step, int64_t count, int64_t limit)
{
    std::vector<int64_t> out;
    for (int64_t i = 0; i < count; ++i)
        out.push_back(std::clamp<int64_t>(start + i * step, 0, limit));
    return out;
}

SpanSegments split32(int32_t start, int32_t step, int32_t count, int32_t limit)
{
    int32_t v[6];
    splitSpanSegments(start, step, count, limit, v[0], v[1], v[2], v[3], v[4], v[5]);
    return { v[0], v[1], v[2], v[3], v[4], v[5] };
}

}

TEST(SplitSpanSegments, MatchesTheClampedSequence)
{
    struct Case {
        const char* name;
        int32_t start, step, count, limit;
    } cases[] = {
        { "inside throughout", 10, 3, 5, 100 },
        { "from the left across both edges", -25, 10, 20, 100 },
        { "from the right leftwards across both edges", 125, -10, 20, 100 },
        { "one texel per pixel leftwards ending exactly on 0", 5 << 17, -(1 << 17), 6, 9 << 17 },
        { "ending exactly on 0 with a trailing run", 5 << 17, -(1 << 17), 9, 9 << 17 },
        { "starting exactly on the limit, rightwards", 100, 7, 4, 100 },
        { "starting exactly on 0, leftwards", 0, -7, 4, 100 },
        { "step 0 outside", -3, 0, 5, 100 },
        { "step 0 inside", 50, 0, 5, 100 },
        { "a step longer than the range", -5, 100, 3, 10 },
        { "a step longer than the range, leftwards", 15, -100, 3, 10 },
        { "count 0", -5, 1, 0, 10 },
        { "limit 0", -2, 1, 6, 0 },
        { "count shorter than the leading run", -100, 1, 10, 10 },
        { "32-bit extremes", INT32_MIN, INT32_MAX, 2, INT32_MAX },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpanSegments s = split32(c.start, c.step, c.count, c.limit);
        EXPECT_EQ(expandRuns(s, c.step), bruteForce(c.start, c.step, c.count, c.limit));
    }

    // Seeded random sequences around, inside and across [0, limit].
    std::mt19937 random(12);
    for (int i = 0; i < 20000; ++i) {
        int32_t limit = std::uniform_int_distribution<int32_t>(0, i % 2 ? 40 : 3000)(random);
        int32_t start = std::uniform_int_distribution<int32_t>(-2 * limit - 50, 3 * limit + 50)(random);
        int32_t step = std::uniform_int_distribution<int32_t>(-limit / 4 - 10, limit / 4 + 10)(random);
        if (i % 7 == 0)
            step = std::uniform_int_distribution<int32_t>(-3 * limit - 5, 3 * limit + 5)(random);
        int32_t count = std::uniform_int_distribution<int32_t>(0, 60)(random);
        SpanSegments s = split32(start, step, count, limit);
        ASSERT_EQ(expandRuns(s, step), bruteForce(start, step, count, limit))
            << start << " " << step << " " << count << " " << limit;
    }
}

TEST(SplitSpanSegments, WideCoordinatesStayExactAndInRange)
{
    // The fillers' 64-bit form with the largest magnitudes they produce: no overflow (the sanitizers watch),
    // every run inside [0, limit], the lengths adding up.
    const int64_t big = int64_t { 1 } << 40, limit = int64_t { 19999 } << 17;
    const int64_t starts[] = { -big, -1, 0, limit / 2, limit, limit + 1, big };
    const int64_t steps[] = { -big, -(int64_t { 1 } << 17), -1, 0, 1, 1 << 17, big };
    for (int64_t start : starts) {
        for (int64_t step : steps) {
            for (int64_t count : { int64_t { 0 }, int64_t { 1 }, int64_t { 40 }, int64_t { INT32_MAX } }) {
                SpanSegments s = splitSpanSegments64(start, step, count, limit);
                ASSERT_EQ(s.leadLength + s.middleLength + s.trailLength, count);
                ASSERT_TRUE(s.leadCoordinate == 0 || s.leadCoordinate == limit);
                ASSERT_TRUE(s.trailCoordinate == 0 || s.trailCoordinate == limit);
                if (s.middleLength > 0) {
                    ASSERT_GE(s.middleStart, 0);
                    ASSERT_LE(s.middleStart, limit);
                    int64_t last = s.middleStart + (s.middleLength - 1) * step;
                    ASSERT_GE(last, 0);
                    ASSERT_LE(last, limit);
                }
                if (count <= 40) {
                    ASSERT_EQ(expandRuns(s, step), bruteForce(start, step, count, limit));
                }
            }
        }
    }
}

#if RUVO_GL_SIMD_FILLERS

namespace {

void simd(int k, bool depth, SpanLoopForm form, const SpanContext& c, int y, int x0, int x1, const ClipVertex& left,
    const ClipVertex& right, bool stepped = false)
{
    spanfillers::simdLoop(k, depth, form, stepped)(&c, y, x0, x1, &left, &right);
}

void copyPixels(const Image& from, Image& to)
{
    for (int y = 0; y < from.height(); ++y) {
        for (int x = 0; x < from.width(); ++x)
            setPixel(to, x, y, pixel(from, x, y));
    }
}

int channel(uint32_t p, int c) { return int(p >> (8 * c) & 0xFF); }

// The per-pixel operations of the fillers, written out from their rules: d + floor((s - d) * w / 256) mixes,
// the alpha x opacity weight floor(a * o / 256), and source-over whose general case takes
// g = ((255 - e) * b + 255) >> 8, h = e + g and each colour floor((s * e + d * g) * floor(65536 / h) / 65536).
uint32_t referenceOp(int k, uint32_t d, uint32_t s, uint32_t o)
{
    auto mixChannel = [](int dc, int sc, int w) { return dc + int(std::floor((sc - dc) * w / 256.0)); };
    auto mix = [&](uint32_t w, uint32_t alpha) {
        uint32_t out = alpha << 24;
        for (int c = 0; c < 3; ++c)
            out |= uint32_t(mixChannel(channel(d, c), channel(s, c), int(w))) << (8 * c);
        return out;
    };
    auto sourceOver = [&](uint32_t e) {
        uint32_t b = d >> 24;
        if (b == 0)
            return (s & 0xFFFFFFu) | e << 24;
        if (b == 255)
            return mix(e, 255);
        uint32_t g = ((255 - e) * b + 255) >> 8, h = e + g, r = 65536 / h, out = h << 24;
        for (int c = 0; c < 3; ++c)
            out |= uint32_t((uint64_t(channel(s, c)) * e + uint64_t(channel(d, c)) * g) * r / 65536) << (8 * c);
        return out;
    };
    uint32_t a = s >> 24;
    switch (k & 11) {
    case 0: return s;
    case 1: return mix(a, 0);
    case 2: return s | 0xFF000000u;
    case 3: return a == 0 ? d : (a == 255 ? s : sourceOver(a));
    case 8: return mix(o, 0);
    case 9: return mix(a * o / 256, 0);
    case 10: return sourceOver(o);
    default: return a == 0 ? d : sourceOver(a * o / 256);
    }
}

// One pixel of filler k in the given form: a 1x1 texture onto a 1x1 target.
uint32_t onePixel(int k, SpanLoopForm form, uint32_t target, uint32_t texel, int32_t opacity)
{
    auto targetImage = makeImage(targetFormatOf(k), 1, 1);
    auto texture = makeImage(textureFormatOf(k), 1, 1);
    setPixel(*targetImage, 0, 0, target);
    setPixel(*texture, 0, 0, texel);
    SpanContext context = contextFor(*targetImage, *texture, opacity);
    simd(k, false, form, context, 0, 0, 1, endRecord(0, 0.5f, 0.5f), endRecord(1, 0.5f, 0.5f, form == SpanLoopForm::Perspective ? 1.5f : 1.0f));
    return pixel(*targetImage, 0, 0);
}

}

TEST(SimdFillers, SelectedForEveryVariantWithoutBlendMode)
{
    for (int k = 0; k < 32; ++k) {
        SCOPED_TRACE(k);
        int32_t target = k & 2 ? 3 : 1, texture = k & 1 ? 3 : 1;
        bool blend = k & 16, translucent = k & 8, filter = k & 4;
        SpanFunction filler = selectSpanFunctionSimd(target, texture, blend, translucent, filter);
        SpanFunction depthFiller = selectSpanFunctionSimdDepth(target, texture, blend, translucent, filter);
        EXPECT_EQ(filler, k < 16 ? spanfillers::g_fillers[k] : nullptr);
        EXPECT_EQ(depthFiller, k < 16 ? spanfillers::g_fillersDepth[k] : nullptr);
        EXPECT_EQ(selectSpanFunctionWith(SimdUse::Yes, target, texture, blend, translucent, filter),
            k < 16 ? filler : spanloops::g_blendEntries[k - 16]);
        EXPECT_EQ(selectSpanFunctionDepthWith(SimdUse::Yes, target, texture, blend, translucent, filter),
            k < 16 ? depthFiller : spanloops::g_blendEntriesDepth[k - 16]);
        EXPECT_EQ(selectSpanFunctionWith(SimdUse::No, target, texture, blend, translucent, filter),
            selectSpanFunctionPlain(target, texture, blend, translucent, filter));
    }
    EXPECT_EQ(selectSpanFunctionSimd(3, 1, false, false, true), fillSpanSimd<6>);
    EXPECT_EQ(selectSpanFunctionSimdDepth(1, 3, false, true, false), fillSpanSimdDepth<9>);
}

TEST(SimdFillers, LoopFormChoice)
{
    const float step = 1.52587890625e-05f; // 2^-16
    auto ends = [](float q, float v) { return ClipVertex { 0, 0, 0, q, 0, v * q }; };
    struct Case {
        const char* name;
        ClipVertex left, right;
        bool bilinear;
        SpanLoopForm form;
    } cases[] = {
        { "relative q difference 2^-16", ends(1 + step, 0.5f), ends(1, 0.5f), false, SpanLoopForm::Perspective },
        { "relative q difference -2^-16", ends(1 - step, 0.5f), ends(1, 0.5f), true, SpanLoopForm::Perspective },
        { "q just below the threshold", ends(1 + step / 2, 0.5f), ends(1, 0.5f), false, SpanLoopForm::SingleRow },
        { "both q 0: a NaN ratio is perspective", ends(0, 0), ends(0, 0), false, SpanLoopForm::Perspective },
        { "nearest 2.9 / 2.1", ends(2, 2.9f), ends(2, 2.1f), false, SpanLoopForm::SingleRow },
        { "nearest 3.5 / 2.5", ends(2, 3.5f), ends(2, 2.5f), false, SpanLoopForm::Affine },
        { "nearest -0.5 / 0.4 truncate alike", ends(1, -0.5f), ends(1, 0.4f), false, SpanLoopForm::SingleRow },
        { "nearest -1.5 / 0.4", ends(1, -1.5f), ends(1, 0.4f), false, SpanLoopForm::Affine },
        { "bilinear difference 2^-14", ends(1, 1), ends(1, 1 + 4 * step), true, SpanLoopForm::Affine },
        { "bilinear difference 0", ends(3, 2.9f), ends(3, 2.9f), true, SpanLoopForm::SingleRow },
        { "bilinear same truncation, crossing", ends(1, 2.9f), ends(1, 2.1f), true, SpanLoopForm::Affine },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spanfillers::chooseSimdLoopForm(c.left, c.right, c.bilinear), c.form);
    }
}

TEST(SimdFillers, SkipSpansOutsideTheTargetWhole)
{
    // x1 = width draws the last column; a span reaching past either side, an empty one or a row outside
    // the target draws nothing and leaves the depth buffer alone.
    for (int k = 0; k < 16; ++k) {
        for (bool depthTest : { false, true }) {
            SCOPED_TRACE(testing::Message() << "k " << k << (depthTest ? ", depth" : ""));
            auto texture = makeCodedTexture(textureFormatOf(k), 4, 2);
            auto target = makeImage(targetFormatOf(k), 4, 2);
            std::vector<int32_t> depth(8, 0x7FFFFFFF);
            SpanContext context = contextFor(*target, *texture, 200, 0, depth.data());
            SpanFunction filler = (depthTest ? spanfillers::g_fillersDepth : spanfillers::g_fillers)[k];
            ClipVertex left = endRecord(0, 0, 1.5f), right = endRecord(4, 4, 1.5f);
            struct Span {
                int y, x0, x1;
            } skipped[] = { { 0, 2, 2 }, { 0, -1, 3 }, { 0, 1, 5 }, { 0, 3, 1 }, { 0, -4, -1 }, { -1, 0, 4 }, { 2, 0, 4 } };
            fill(*target, 0x01020304);
            std::vector<uint32_t> before = pixels(*target);
            for (const Span& s : skipped)
                filler(&context, s.y, s.x0, s.x1, &left, &right);
            EXPECT_EQ(pixels(*target), before);
            EXPECT_EQ(depth, std::vector<int32_t>(8, 0x7FFFFFFF));
            filler(&context, 1, 2, 4, &left, &right);
            EXPECT_NE(pixel(*target, 3, 1), before[7]);
            EXPECT_EQ(pixel(*target, 1, 1), before[5]);
        }
    }
}

TEST(SimdFillers, PixelOperationsFollowTheirRules)
{
    struct Case {
        const char* name;
        int k;
        uint32_t target, texel;
        int32_t opacity;
        uint32_t expected;
    } cases[] = {
        { "alpha blend of opaque white over black", 1, 0x000000, 0xFFFFFFFF, 255, 0xFEFEFE },
        { "alpha blend of opaque white over white", 1, 0xFFFFFF, 0xFFFFFFFF, 255, 0xFFFFFF },
        { "alpha blend floors", 1, 0x0A0A0A, 0x64000000, 255, 0x060606 },
        { "source-over, alpha 0 over alpha 0 keeps the target", 3, 0x00112233, 0x00445566, 255, 0x00112233 },
        { "source-over onto alpha 0 takes the texel", 3, 0x00112233, 0x80445566, 255, 0x80445566 },
        { "alpha x opacity weight 0 over alpha 1 keeps the target", 11, 0x01AABBCC, 0x01FFFFFF, 200, 0x01AABBCC },
        { "opacity blend floors", 8, 0x00FF00, 0xFF00FF, 128, 0x7F7F7F },
        { "source-over with opacity 0 over a translucent target", 10, 0x80102030, 0xFFFFFF, 0, 0x80102030 },
    };
    for (const Case& c : cases) {
        for (SpanLoopForm form : kForms) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << formName(form));
            EXPECT_EQ(onePixel(c.k, form, c.target, c.texel, c.opacity), c.expected);
            EXPECT_EQ(onePixel(c.k | 4, form, c.target, c.texel, c.opacity), c.expected);
        }
    }

    // Every variant against its rule over random pixels whose alphas reach every branch.
    TestRandom random(3);
    for (int k = 0; k < 16; ++k) {
        for (int i = 0; i < 400; ++i) {
            uint32_t d = random.next() & 0xFFFFFF, s = random.next() & 0xFFFFFF;
            if (k & 2)
                d |= uint32_t(i % 5 == 0 ? 1 : random.alpha()) << 24;
            if (k & 1)
                s |= uint32_t(i % 7 == 0 ? 1 : random.alpha()) << 24;
            uint32_t o = i % 11 == 0 ? 0 : random.alpha();
            uint32_t mask = k & 2 ? 0xFFFFFFFFu : 0xFFFFFFu;
            SpanLoopForm form = kForms[i % 3];
            ASSERT_EQ(onePixel(k, form, d, s, int32_t(o)), referenceOp(k, d, s, o) & mask)
                << "k " << k << " " << formName(form) << std::hex << " d " << d << " s " << s << " o " << o;
        }
    }
}

namespace {

// A span of the given form over a W x H texture: random end columns, u and v around and beyond the texture.
struct RandomSpan {
    ClipVertex left, right;
    int x0, x1;
};

RandomSpan randomSpan(std::mt19937& random, SpanLoopForm form, int width, int height, int targetWidth)
{
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    RandomSpan s;
    s.x0 = std::uniform_int_distribution<int>(0, 6)(random);
    s.x1 = std::uniform_int_distribution<int>(targetWidth - 8, targetWidth)(random);
    float xl = s.x0 + 0.5f - uniform(0.01f, 0.99f), xr = s.x1 - 0.5f + uniform(0.01f, 0.99f);
    float uL = uniform(-3, width + 3), uR = uniform(-3, width + 3);
    float vL = uniform(-2, height + 2), vR = uniform(-2, height + 2);
    float qL = uniform(0.5f, 2.0f), qR = qL;
    if (form == SpanLoopForm::Perspective)
        qR = qL * (random() % 2 ? uniform(0.3f, 0.8f) : uniform(1.3f, 3.0f));
    else if (form == SpanLoopForm::SingleRow)
        vR = vL;
    else if (std::fabs(vR - vL) < 2)
        vR = vL + (vL < height / 2.0f ? 2.5f : -2.5f);
    s.left = endRecord(xl, uL, vL, qL, uniform(0, 1));
    s.right = endRecord(xr, uR, vR, qR, uniform(0, 1));
    return s;
}

// A random pixel whose alpha is 0, 1, 255 or anything between, so that the pixels of one group of eight
// meet every branch of source-over (alpha 1 over alpha 1 under opacity gives a result alpha of 1).
uint32_t randomPixel(std::mt19937& random)
{
    uint32_t p = uint32_t(random());
    switch (p >> 29) {
    case 0: return p & 0xFFFFFFu;
    case 1: return (p & 0xFFFFFFu) | 0x01000000u;
    case 2: return p | 0xFF000000u;
    default: return p;
    }
}

// The exact sample point of pixel x (texel-space u and v at its centre).
std::pair<double, double> samplePoint(const RandomSpan& s, int x)
{
    const ClipVertex &l = s.left, &r = s.right;
    double t = (x + 0.5 - double(l.x)) / (double(r.x) - double(l.x));
    double q = l.w + t * (double(r.w) - l.w);
    return { (l.u + t * (double(r.u) - l.u)) / q, (l.v + t * (double(r.v) - l.v)) / q };
}

bool nearTexelBoundary(double value)
{
    double f = value - std::floor(value);
    return f < 0.02 || f > 0.98;
}

}

TEST(SimdFillers, AgreeWithThePlainLoopsWithinTheStatedTolerance)
{
    // The fillers differ from the plain loops by one level per approximating step a channel passes through
    // (each of the two lerps of a bilinear fetch with 9- or 15-bit weights, and the blended pixel
    // operations), by more in the colour of nearly transparent source-over results (bounded here by
    // 1 + 255 / h for a result alpha h), and by a texel where a sample point lies close to a texel boundary
    // (such pixels of nearest variants are not compared). Inputs avoid the cases the rules treat differently
    // on purpose: target alpha 0 under source-over and opacity 0 over translucent targets. Bilinear ARGB
    // textures have one alpha, so the weights of the blend do not carry the filter's rounding.
    std::mt19937 random(8);
    for (int k = 0; k < 16; ++k) {
        const bool bilinear = k & 4, blended = (k & 1) || (k & 8), sourceOver = (k & 2) && blended;
        for (SpanLoopForm form : kForms) {
            for (bool depthTest : { false, true }) {
                for (int round = 0; round < 12; ++round) {
                    SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form) << (depthTest ? ", depth" : "")
                                                    << ", round " << round);
                    const int width = 11, height = 7, targetWidth = 40;
                    auto texture = makeImage(textureFormatOf(k), width, height);
                    uint32_t alpha = std::uniform_int_distribution<uint32_t>(0, 255)(random);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x)
                            setPixel(*texture, x, y, bilinear ? (random() & 0xFFFFFF) | alpha << 24 : uint32_t(random()));
                    }
                    auto plain = makeImage(targetFormatOf(k), targetWidth, 1);
                    for (int x = 0; x < targetWidth; ++x)
                        setPixel(*plain, x, 0, (random() & 0xFFFFFF) | std::uniform_int_distribution<uint32_t>(1, 255)(random) << 24);
                    auto filled = makeImage(targetFormatOf(k), targetWidth, 1);
                    copyPixels(*plain, *filled);
                    std::vector<int32_t> plainDepth(targetWidth, 0x7FFFFFFF), simdDepth(targetWidth, 0x7FFFFFFF);
                    int32_t opacity = std::uniform_int_distribution<int32_t>(1, 254)(random);
                    SpanContext plainContext = contextFor(*plain, *texture, opacity, 0, plainDepth.data());
                    SpanContext simdContext = contextFor(*filled, *texture, opacity, 0, simdDepth.data());

                    RandomSpan s = randomSpan(random, form, width, height, targetWidth);
                    ASSERT_EQ(chooseSpanLoopForm(s.left, s.right, bilinear), form);
                    ASSERT_EQ(spanfillers::chooseSimdLoopForm(s.left, s.right, bilinear), form);
                    (depthTest ? spanloops::g_entriesDepth : spanloops::g_entries)[k](&plainContext, 0, s.x0, s.x1, &s.left, &s.right);
                    (depthTest ? spanfillers::g_fillersDepth : spanfillers::g_fillers)[k](&simdContext, 0, s.x0, s.x1, &s.left, &s.right);

                    for (int x = 0; x < targetWidth; ++x) {
                        uint32_t p = pixel(*plain, x, 0), f = pixel(*filled, x, 0);
                        if (x < s.x0 || x >= s.x1) {
                            ASSERT_EQ(f, p) << x;
                            continue;
                        }
                        auto [u, v] = samplePoint(s, x);
                        if (!bilinear && (nearTexelBoundary(u) || nearTexelBoundary(v)))
                            continue;
                        uint32_t h = f >> 24;
                        int colourTolerance = (bilinear ? 2 : 0) + (blended ? 1 : 0);
                        if (sourceOver && h > 0 && h < 255)
                            colourTolerance += 1 + int(255 / h);
                        for (int c = 0; c < 3; ++c)
                            ASSERT_LE(std::abs(channel(f, c) - channel(p, c)), colourTolerance) << "pixel " << x << ", channel " << c << std::hex << " plain " << p << " simd " << f;
                        ASSERT_LE(std::abs(channel(f, 3) - channel(p, 3)), sourceOver ? 1 : 0) << "pixel " << x << std::hex << " plain " << p << " simd " << f;
                    }
                }
            }
        }
    }
}

TEST(SimdFillers, BlockPathsGiveTheSteppedPixels)
{
    // Single-row spans at one texel per pixel (and near it), middle runs of 5, 6, 11 and 16 texels (RGB24
    // runs of 15 to 48 bytes: the byte stream's tail alone, one block and a tail, whole blocks), with and
    // without leading and trailing clamped runs, against the same loop stepping every pixel.
    struct Case {
        const char* name;
        float u0, du, v;
        int count;
    } cases[] = {
        { "identity, whole texels", 0.5f, 1, 2.5f, 16 },
        { "identity, run of 5", 3.5f, 1, 1.5f, 5 },
        { "identity, run of 6", 2.5f, 1, 0.5f, 6 },
        { "identity, run of 11", 0.5f, 1, 3.5f, 11 },
        { "off-centre u and v (bilinear: constant weights)", 0.8f, 1, 2.2f, 16 },
        { "leading and trailing runs", -3.5f, 1, 2.5f, 24 },
        { "leading and trailing runs, off-centre", -3.3f, 1, 1.9f, 24 },
        { "slightly less than a texel per pixel", 0.01f, 0.99f, 2.5f, 16 },
        { "slightly more than a texel per pixel", 0.5f, 1.01f, 2.5f, 16 },
        { "leftwards", 15.5f, -1, 2.5f, 16 },
        { "one pixel", 4.5f, 3, 2.5f, 1 },
    };
    std::mt19937 random(4);
    for (int k = 0; k < 16; ++k) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "k " << k << ", " << c.name);
            auto texture = makeImage(textureFormatOf(k), 16, 5);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 16; ++x)
                    setPixel(*texture, x, y, uint32_t(random()));
            }
            auto blocks = makeImage(targetFormatOf(k), 26, 1), stepped = makeImage(targetFormatOf(k), 26, 1);
            for (int x = 0; x < 26; ++x)
                setPixel(*blocks, x, 0, uint32_t(random()) | 0x01000000u);
            copyPixels(*blocks, *stepped);
            SpanContext blockContext = contextFor(*blocks, *texture, 150), steppedContext = contextFor(*stepped, *texture, 150);
            // Pixel 1's centre samples u0.
            ClipVertex left = endRecord(1, c.u0 - 0.5f * c.du, c.v), right = endRecord(float(1 + c.count), c.u0 + c.du * (c.count - 0.5f), c.v);
            simd(k, false, SpanLoopForm::SingleRow, blockContext, 0, 1, 1 + c.count, left, right);
            simd(k, false, SpanLoopForm::SingleRow, steppedContext, 0, 1, 1 + c.count, left, right, true);
            ASSERT_EQ(pixels(*blocks), pixels(*stepped));
            if ((k == 0 || k == 4) && c.du == 1 && c.u0 == 0.5f) { // an identity copy is exact
                for (int i = 0; i < c.count; ++i)
                    ASSERT_EQ(pixel(*blocks, 1 + i, 0), pixel(*texture, i, int(c.v)) & 0xFFFFFF) << i;
            }
        }
    }
}

TEST(SimdFillers, NoReadOutsideTheTexture)
{
    // Coded texels have red 0x40, blue <= 33 and green <= 18; the border is all 0xFF, so any read of it with
    // a noticeable weight shows. (The alpha blends of opaque texels over black give s - 1: red 0x3F.)
    const float rows[] = { -3.0f, -0.4f, 0.2f, 1.6f, 2.9f, 3.4f, 7.0f };
    for (int k = 0; k < 16; ++k) {
        auto texture = makePoisonedTexture(textureFormatOf(k), 5, 3, 2);
        auto target = makeImage(targetFormatOf(k), 24, 1);
        std::vector<int32_t> depth(24);
        SpanContext context = contextFor(*target, *texture, 255, 0, depth.data());
        for (SpanLoopForm form : kForms) {
            for (bool depthTest : { false, true }) {
                for (float v : rows) {
                    for (bool reversed : { false, true }) {
                        SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form) << ", v " << v << (depthTest ? ", depth" : ""));
                        float u0 = reversed ? 12.0f : -7.0f, u1 = reversed ? -7.0f : 12.0f;
                        float v1 = form == SpanLoopForm::SingleRow ? v : 3.0f - v;
                        float q1 = form == SpanLoopForm::Perspective ? 3.0f : 1.0f;
                        fill(*target, 0xFF000000);
                        std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
                        simd(k, depthTest, form, context, 0, 0, 24, endRecord(0, u0, v), endRecord(24, u1, v1, q1));
                        for (int x = 0; x < 24; ++x) {
                            uint32_t p = pixel(*target, x, 0);
                            ASSERT_GE((p >> 16) & 0xFF, 0x3Fu) << x;
                            ASSERT_LE((p >> 16) & 0xFF, 0x40u) << x;
                            ASSERT_LE(p & 0xFF, 33u) << x;
                            ASSERT_LE((p >> 8) & 0xFF, 18u) << x;
                        }
                    }
                }
            }
        }
    }
}

TEST(SimdFillers, TexturesBeyondTheFixedPointRanges)
{
    // Wider or higher than 16384 texels, rows longer than 32767 bytes, and texel coordinates far beyond a
    // small texture: every form samples the edge texels it clamps to (checked on the copy variants) and reads
    // nothing outside the texture (the sanitizers watch the allocations).
    struct Case {
        const char* name;
        Format format;
        int width, height;
        float u0, u1, v; // along the span; v for the middle of the span
    } cases[] = {
        { "20000 x 2 ARGB", Format::Argb, 20000, 2, -2000.0f, 22000.0f, 1.5f },
        { "20000 x 2 ARGB, leftwards", Format::Argb, 20000, 2, 22000.0f, -2000.0f, 0.5f },
        { "12000 x 3 RGB (stride 36000)", Format::Rgb, 12000, 3, -1200.0f, 13200.0f, 2.5f },
        { "2 x 20000 ARGB, last row", Format::Argb, 2, 20000, -1.0f, 3.0f, 19999.5f },
        { "2 x 20000 RGB, past the last row", Format::Rgb, 2, 20000, -1.0f, 3.0f, 20100.0f },
        { "64 x 2 with u at 20000 texels", Format::Argb, 64, 2, 20000.0f, 30000.0f, 1.5f },
        { "64 x 2 with u at -20000 texels", Format::Rgb, 64, 2, -30000.0f, -20000.0f, 0.5f },
    };
    for (const Case& c : cases) {
        auto texture = makeCodedTexture(c.format, c.width, c.height);
        int lastRow = std::clamp(int(std::floor(c.v)), 0, c.height - 1);
        for (int k = c.format == Format::Argb ? 1 : 0; k < 16; k += 2) {
            auto target = makeImage(targetFormatOf(k), 100, 1);
            std::vector<int32_t> depth(100);
            SpanContext context = contextFor(*target, *texture, 255, 0, depth.data());
            for (SpanLoopForm form : kForms) {
                for (bool depthTest : { false, true }) {
                    SCOPED_TRACE(testing::Message() << c.name << ", k " << k << ", " << formName(form) << (depthTest ? ", depth" : ""));
                    std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
                    float v0 = form == SpanLoopForm::SingleRow ? c.v : c.v - 0.25f, v1 = form == SpanLoopForm::SingleRow ? c.v : c.v + 0.25f;
                    float q1 = form == SpanLoopForm::Perspective ? 1.0001f : 1.0f;
                    simd(k, depthTest, form, context, 0, 0, 100, endRecord(0, c.u0, v0), endRecord(100, c.u1, v1, q1));
                    // The copying variants (and source-over of opaque texels) show the edge texels exactly where
                    // the fetch takes one texel; for the others reaching here without a fault is the check.
                    bool copies = (k & 11) == 0 || (k & 11) == 2 || (k & 11) == 3;
                    if (!copies || ((k & 4) && form != SpanLoopForm::SingleRow))
                        continue;
                    uint32_t mask = k & 2 ? 0xFFFFFFFFu : 0xFFFFFFu, opaque = k & 2 ? 0xFF000000u : 0u;
                    int firstCol = c.u0 < c.u1 ? 0 : c.width - 1, lastCol = c.u0 < c.u1 ? c.width - 1 : 0;
                    if (std::min(c.u0, c.u1) >= c.width)
                        firstCol = lastCol = c.width - 1;
                    if (std::max(c.u0, c.u1) <= 0)
                        firstCol = lastCol = 0;
                    EXPECT_EQ(pixel(*target, 0, 0), (pixel(*texture, firstCol, lastRow) | opaque) & mask);
                    EXPECT_EQ(pixel(*target, 99, 0), (pixel(*texture, lastCol, lastRow) | opaque) & mask);
                }
            }
        }
    }
}

TEST(SimdFillers, DepthWorkedExample)
{
    // L.x = 0, R.x = 16, z from 0.25 to 0.75: dz = 2^-5, z0 = 0.265625, D0 = 2^28 + 2^24, S = 2^25.
    std::vector<int32_t> depth(16);
    for (SpanLoopForm form : kForms) {
        for (int k : { 0, 7, 12 }) {
            SCOPED_TRACE(testing::Message() << formName(form) << ", k " << k);
            auto t = makeImage(targetFormatOf(k), 16, 1);
            auto tx = makeCodedTexture(textureFormatOf(k), 4, 4);
            SpanContext c = contextFor(*t, *tx, 255, 0, depth.data());
            std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
            float v1 = form == SpanLoopForm::SingleRow ? 1.5f : 3.5f, q1 = form == SpanLoopForm::Perspective ? 2.0f : 1.0f;
            simd(k, true, form, c, 0, 0, 16, endRecord(0, 0, 1.5f, 1, 0.25f), endRecord(16, 4, v1, q1, 0.75f));
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(depth[i], form == SpanLoopForm::SingleRow ? 285212672 : 285212672 + i * 33554432) << i;
        }
    }
}

TEST(SimdFillers, DepthTestBeforeDrawing)
{
    std::mt19937 random(9);
    for (int k = 0; k < 16; ++k) {
        for (SpanLoopForm form : kForms) {
            SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form));
            auto texture = makeImage(textureFormatOf(k), 13, 7);
            for (int y = 0; y < 7; ++y) {
                for (int x = 0; x < 13; ++x)
                    setPixel(*texture, x, y, uint32_t(random()));
            }
            auto free = makeImage(targetFormatOf(k), 20, 1), tested = makeImage(targetFormatOf(k), 20, 1);
            for (int x = 0; x < 20; ++x)
                setPixel(*free, x, 0, uint32_t(random()));
            copyPixels(*free, *tested);
            std::vector<uint32_t> before = pixels(*tested);
            ClipVertex left = endRecord(0.2f, -1.3f, 2.2f, 1, 0.3f);
            ClipVertex right = endRecord(19.7f, 15.1f, form == SpanLoopForm::SingleRow ? 2.2f : 6.3f,
                form == SpanLoopForm::Perspective ? 1.7f : 1.0f, 0.6f);

            // Against a cleared buffer the depth-tested filler draws exactly what the filler without depth
            // test draws.
            std::vector<int32_t> depth(20, 0x7FFFFFFF);
            SpanContext freeContext = contextFor(*free, *texture, 77);
            SpanContext testedContext = contextFor(*tested, *texture, 77, 0, depth.data());
            simd(k, false, form, freeContext, 0, 0, 20, left, right);
            simd(k, true, form, testedContext, 0, 0, 20, left, right);
            ASSERT_EQ(pixels(*tested), pixels(*free));
            std::vector<int32_t> recorded = depth;

            // Cells alternately nearer, equal and farther: the failing pixels keep target and depth, the
            // others show what the filler without depth test shows at their columns.
            copyPixels(*free, *tested);
            std::vector<uint32_t> drawnOnce = pixels(*free);
            for (int x = 0; x < 20; ++x) {
                setPixel(*tested, x, 0, before[x]);
                depth[x] = x % 3 == 0 ? recorded[x] - 1 : (x % 3 == 1 ? recorded[x] : recorded[x] + 1);
            }
            simd(k, true, form, testedContext, 0, 0, 20, left, right);
            for (int x = 0; x < 20; ++x) {
                EXPECT_EQ(pixel(*tested, x, 0), x % 3 == 0 ? before[x] : drawnOnce[x]) << x;
                EXPECT_EQ(depth[x], x % 3 == 0 ? recorded[x] - 1 : recorded[x]) << x;
            }

            // A span wholly behind the stored values changes nothing.
            std::vector<uint32_t> now = pixels(*tested);
            for (int x = 0; x < 20; ++x)
                depth[x] = recorded[x] - 1;
            std::vector<int32_t> stored = depth;
            simd(k, true, form, testedContext, 0, 0, 20, left, right);
            EXPECT_EQ(pixels(*tested), now);
            EXPECT_EQ(depth, stored);
        }
    }
}

TEST(SimdFillers, DepthRecordedWhateverTheColourOperationDoes)
{
    // An alpha-0 texel leaves the target but records its depth, so a farther span is hidden there; a
    // translucent span drawn twice at equal depth blends twice.
    auto clear = makeImage(Format::Argb, 1, 1);
    setPixel(*clear, 0, 0, 0x00FFFFFF);
    auto target = makeImage(Format::Rgb, 1, 1);
    fill(*target, 0x102030);
    std::vector<int32_t> depth(1, 0x7FFFFFFF);
    SpanContext alphaContext = contextFor(*target, *clear, 255, 0, depth.data());
    ClipVertex near = endRecord(0, 0.5f, 0.5f, 1, 0.25f), nearRight = endRecord(1, 0.5f, 0.5f, 1, 0.25f);
    fillSpanSimdDepth<1>(&alphaContext, 0, 0, 1, &near, &nearRight);
    EXPECT_EQ(pixel(*target, 0, 0), 0x102030u);
    EXPECT_EQ(depth[0], 268435456);

    auto white = makeImage(Format::Rgb, 1, 1);
    fill(*white, 0xFFFFFF);
    SpanContext whiteContext = contextFor(*target, *white, 128, 0, depth.data());
    ClipVertex far = endRecord(0, 0.5f, 0.5f, 1, 0.5f), farRight = endRecord(1, 0.5f, 0.5f, 1, 0.5f);
    fillSpanSimdDepth<0>(&whiteContext, 0, 0, 1, &far, &farRight);
    EXPECT_EQ(pixel(*target, 0, 0), 0x102030u);

    fill(*target, 0);
    fillSpanSimdDepth<8>(&whiteContext, 0, 0, 1, &near, &nearRight);
    fillSpanSimdDepth<8>(&whiteContext, 0, 0, 1, &near, &nearRight);
    EXPECT_EQ(pixel(*target, 0, 0), 0xBFBFBFu);
}

TEST(SimdFillers, SingleRowDepthIsTheFirstPixels)
{
    // Sloped in depth, a single-row span compares every pixel with the first pixel's value: a pixel whose
    // own depth lies behind the stored value is still drawn, one in front of it can fail.
    auto texture = makeCodedTexture(Format::Rgb, 8, 2);
    auto target = makeImage(Format::Rgb, 8, 1);
    std::vector<int32_t> depth(8, 0x7FFFFFFF);
    SpanContext context = contextFor(*target, *texture, 255, 0, depth.data());
    ClipVertex left = endRecord(0, 0, 0.5f, 1, 0.25f), right = endRecord(8, 8, 0.5f, 1, 0.75f);
    const int32_t d0 = truncateToInt(0.28125f * 1073741824.0f);
    depth[5] = d0 + 1;  // its own depth (about 0.59) lies behind: drawn anyway
    depth[2] = d0 - 1;  // nearer than the first pixel: fails
    simd(0, true, SpanLoopForm::SingleRow, context, 0, 0, 8, left, right);
    EXPECT_EQ(pixel(*target, 5, 0), codedTexel(5, 0) & 0xFFFFFF);
    EXPECT_EQ(depth[5], d0);
    EXPECT_EQ(pixel(*target, 2, 0), 0u);
    EXPECT_EQ(depth[2], d0 - 1);
    for (int x : { 0, 1, 3, 4, 6, 7 })
        EXPECT_EQ(depth[x], d0) << x;
}

namespace {

// The loops a filler may run: SSE2 one pixel at a time, AVX2 in groups of eight, AVX-512 in groups of
// sixteen.
enum class LoopPath { Sse2, Avx2, Avx512 };
constexpr LoopPath kLoopPaths[] = { LoopPath::Sse2, LoopPath::Avx2, LoopPath::Avx512 };

const char* pathName(LoopPath path) { return path == LoopPath::Sse2 ? "SSE2" : path == LoopPath::Avx2 ? "AVX2" : "AVX-512"; }
void PrintTo(LoopPath path, std::ostream* out) { *out << pathName(path); }

bool pathUsable(LoopPath path)
{
    const uint32_t usable = ruvo::image::cpuFeatures().usable;
    if (path == LoopPath::Avx2)
        return (usable & ruvo::image::CpuFeatures::Avx2) != 0;
    if (path == LoopPath::Avx512)
        return (usable & ruvo::image::CpuFeatures::Avx512) == ruvo::image::CpuFeatures::Avx512;
    return true;
}

// Makes the fillers take a path while it lives, then restores the switches.
class PathSwitch {
public:
    PathSwitch()
        : m_wide(ruvo::image::useWideKernels)
        , m_avx512(ruvo::image::useAvx512Kernels)
    {
    }
    ~PathSwitch()
    {
        ruvo::image::useWideKernels = m_wide;
        ruvo::image::useAvx512Kernels = m_avx512;
    }
    PathSwitch(const PathSwitch&) = delete;
    PathSwitch& operator=(const PathSwitch&) = delete;

    void use(LoopPath path)
    {
        ruvo::image::useWideKernels = path == LoopPath::Sse2 ? 0 : 1;
        ruvo::image::useAvx512Kernels = path == LoopPath::Avx512 ? 1 : 0;
    }

private:
    uint8_t m_wide;
    uint8_t m_avx512;
};

class WideLoops : public testing::TestWithParam<LoopPath> {};

}

TEST_P(WideLoops, GiveTheBytesAndDepthsOfTheSse2Loops)
{
    // Every variant, form and depth test on the wide path and on the SSE2 loops: the targets and the depth
    // buffers must be equal byte for byte. Spans of any length (whole groups and the rest), coordinates
    // running outside the texture, depths that pass and fail in the same group, and the texture's last row
    // and column (whose neighbours must not be read) are all met; small textures keep a group's texels in
    // a window of a few rows and columns, large ones under narrow spans spread them over many, and long
    // rows read at one and a half texels per pixel or more fill a wide window of one or two rows.
    const LoopPath path = GetParam();
    if (!pathUsable(path))
        GTEST_SKIP() << "no " << pathName(path) << " loops on this processor";
    PathSwitch paths;
    std::mt19937 random(52);
    for (int k = 0; k < 16; ++k) {
        for (SpanLoopForm form : kForms) {
            for (bool depthTest : { false, true }) {
                for (int round = 0; round < 16; ++round) {
                    SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form) << (depthTest ? ", depth" : "")
                                                    << ", round " << round);
                    const bool large = round >= 10 && round < 14, longRows = round >= 14;
                    const int width = longRows ? 60 + 10 * (round - 14) : large ? 30 + 9 * (round - 10) : 3 + round;
                    const int height = longRows ? 6 : large ? 12 + 7 * (round - 10) : 2 + round % 5;
                    const int targetWidth = longRows ? 40 : large ? 20 + 7 * round : round % 3 == 0 ? 9 + round : 40 + 13 * round;
                    auto texture = makeImage(textureFormatOf(k), width, height);
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x)
                            setPixel(*texture, x, y, randomPixel(random));
                    }
                    auto narrow = makeImage(targetFormatOf(k), targetWidth, 1);
                    for (int x = 0; x < targetWidth; ++x)
                        setPixel(*narrow, x, 0, randomPixel(random));
                    auto wide = makeImage(targetFormatOf(k), targetWidth, 1);
                    copyPixels(*narrow, *wide);
                    std::vector<int32_t> narrowDepth(targetWidth);
                    for (int32_t& d : narrowDepth)
                        d = std::uniform_int_distribution<int32_t>(0, 1 << 30)(random);
                    std::vector<int32_t> wideDepth = narrowDepth;
                    int32_t opacity = std::uniform_int_distribution<int32_t>(1, 254)(random);
                    SpanContext narrowContext = contextFor(*narrow, *texture, opacity, 0, narrowDepth.data());
                    SpanContext wideContext = contextFor(*wide, *texture, opacity, 0, wideDepth.data());
                    RandomSpan s = randomSpan(random, form, width, height, targetWidth);
                    if (longRows) {
                        // The whole row one way or the other, v moving less than a texel along the span.
                        auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
                        float vL = uniform(-0.5f, height + 0.5f), vR = form == SpanLoopForm::SingleRow ? vL : vL + uniform(-0.9f, 0.9f);
                        float uL = -3.0f, uR = width + 3.0f;
                        if (round == 15)
                            std::swap(uL, uR);
                        float qL = s.left.w, qR = form == SpanLoopForm::Perspective ? qL * uniform(0.8f, 1.25f) : qL;
                        s.left = endRecord(s.left.x, uL, vL, qL, s.left.z);
                        s.right = endRecord(s.right.x, uR, vR, qR, s.right.z);
                    }
                    paths.use(LoopPath::Sse2);
                    simd(k, depthTest, form, narrowContext, 0, s.x0, s.x1, s.left, s.right);
                    paths.use(path);
                    simd(k, depthTest, form, wideContext, 0, s.x0, s.x1, s.left, s.right);
                    for (int x = 0; x < targetWidth; ++x) {
                        ASSERT_EQ(pixel(*wide, x, 0), pixel(*narrow, x, 0)) << "pixel " << x;
                        ASSERT_EQ(wideDepth[x], narrowDepth[x]) << "depth " << x;
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, WideLoops, testing::Values(LoopPath::Avx2, LoopPath::Avx512),
    [](const testing::TestParamInfo<LoopPath>& info) { return info.param == LoopPath::Avx2 ? "Avx2" : "Avx512"; });

#endif

#if RUVO_GL_SIMD_FILLERS

TEST(SimdFillers, NoByteReadBeyondTheTexture)
{
    // Textures with unpadded rows whose first byte follows, or whose last byte precedes, an inaccessible
    // page: every variant and form, with and without depth test and wide loops, samples the whole texture
    // and clamps past its edges. Any read of a byte outside the texture (gathers included, which the
    // sanitizers do not see) faults.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* region = static_cast<uint8_t*>(mapped);
    ASSERT_EQ(mprotect(region, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(region + 2 * page, page, PROT_NONE), 0);
    uint8_t* data = region + page;
    PathSwitch paths;
    std::mt19937 random(53);
    struct Size {
        int width, height;
    } sizes[] = { { 1, 1 }, { 2, 1 }, { 1, 3 }, { 4, 4 }, { 5, 3 }, { 13, 7 }, { 40, 3 } };
    for (int k = 0; k < 16; ++k) {
        const int texelBytes = k & 1 ? 4 : 3;
        for (Size size : sizes) {
            const int bytes = size.width * size.height * texelBytes;
            for (bool atEnd : { false, true }) {
                uint8_t* texels = atEnd ? data + page - bytes : data;
                for (int i = 0; i < bytes; ++i)
                    texels[i] = uint8_t(random());
                auto target = makeImage(targetFormatOf(k), 40, 1);
                std::vector<int32_t> depth(40);
                SpanContext context(target->pixelAddress(0, 0), target->stride(), 40, 1, texels, size.width * texelBytes,
                    size.width, size.height, reinterpret_cast<uint8_t*>(depth.data()), 160, 40, 1, 200, 0);
                for (SpanLoopForm form : kForms) {
                    for (bool depthTest : { false, true }) {
                        for (LoopPath path : kLoopPaths) {
                            if (!pathUsable(path))
                                continue;
                            paths.use(path);
                            for (float v : { -2.0f, 0.0f, 0.5f, size.height - 0.5f, float(size.height), size.height + 2.0f }) {
                                SCOPED_TRACE(testing::Message() << "k " << k << ", " << size.width << "x" << size.height
                                                                << (atEnd ? ", at the end" : ", at the start") << ", "
                                                                << formName(form) << ", " << pathName(path) << ", v " << v);
                                std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
                                float v1 = form == SpanLoopForm::SingleRow ? v : size.height - v;
                                float q1 = form == SpanLoopForm::Perspective ? 2.0f : 1.0f;
                                float u0 = -3.0f, u1 = size.width + 3.0f;
                                simd(k, depthTest, form, context, 0, 0, 40, endRecord(0, u0, v), endRecord(40, u1, v1, q1));
                                simd(k, depthTest, form, context, 0, 0, 40, endRecord(0, u1, v1), endRecord(40, u0, v, q1));
                                // Half a texel per pixel from u 1: the 13-texel row's last column ends a group of
                                // eight pixels.
                                simd(k, depthTest, form, context, 0, 0, 40, endRecord(0, 0.75f, v), endRecord(40, 20.75f, v1));
                            }
                        }
                    }
                }
            }
        }
    }
    munmap(mapped, 3 * page);
}

#endif
