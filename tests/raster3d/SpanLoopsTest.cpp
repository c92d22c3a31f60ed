/*
 * Checks the span loops that fill one row of a textured triangle. It covers every variant k in
 * each loop form, with and without a depth test. The bits of k are read from the tests: bit 0 an
 * ARGB texture, bit 1 an ARGB target, bit 2 a bilinear fetch, bit 3 translucency and bit 4 a blend
 * mode. Each test builds small images with the fixtures, wraps target and texture in a
 * SpanContext, and runs an entry on one row y over columns x0 to x1 between two end records
 * carrying u, v, q and z. The tests cover copying, clamping into the texture, skipping spans off
 * the target, fixed-point bilinear rounding, per-variant pixel arithmetic, flat per-span depth,
 * blend modes, textures of the largest size, and that nothing outside the span's own columns
 * changes.
 */
#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanSelection.h"

#include "image/ImageBitmap.h"
#include "image/ImageLimits.h"
#include "image/PixelFormat.h"

#include "tests/support/image/ImageFixtures.h"
#include "tests/support/raster3d/RasterFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace ruvo::gl;
using namespace ruvo::test;
using ruvo::image::PixelFormat;

namespace {

// Looks up the entry for variant k, the depth flag and the loop form through spanloops::spanLoop
// and runs it once, so a test can change variant and form as plain values instead of template
// arguments.
void draw(int k, bool depth, SpanLoopForm form, const SpanContext& context, int y, int x0, int x1, const ClipVertex& left,
    const ClipVertex& right)
{
    spanloops::spanLoop(k, depth, form)(&context, y, x0, x1, &left, &right);
}

// The colour bytes (and alpha for an ARGB target) an opaque variant writes for a texel of alpha 255.
uint32_t expectedCopy(int k, uint32_t texel) { return k & 2 ? (texel | 0xFF000000u) : (texel & 0xFFFFFFu); }

// Fills every pixel with a full 32-bit word from the generator; each caller seeds its own
// generator, so the images are the same on every run.
void fillRandom(Image& image, std::mt19937& random)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            setPixel(image, x, y, uint32_t(random()));
    }
}

// One pixel of variant k: a 1x1 texture onto a 1x1 target.
uint32_t onePixel(int k, uint32_t target, uint32_t texel, int32_t opacity = 255, int32_t blendMode = 0)
{
    auto targetImage = makeImage(targetFormatOf(k), 1, 1);
    auto texture = makeImage(textureFormatOf(k), 1, 1);
    setPixel(*targetImage, 0, 0, target);
    setPixel(*texture, 0, 0, texel);
    // Opacity and blend mode go straight into the context, so translucent and blend variants can
    // be probed one pixel at a time.
    SpanContext context = contextFor(*targetImage, *texture, opacity, blendMode);
    // Both ends hold u and v at 0.5, the centre of the only texel, so nearest and bilinear fetches
    // read exactly that texel; variants 16 and up live in g_blendEntries, and k & 15 picks the
    // slot within whichever table k falls in.
    ClipVertex left = endRecord(0, 0.5f, 0.5f), right = endRecord(1, 0.5f, 0.5f);
    (k < 16 ? spanloops::g_entries : spanloops::g_blendEntries)[k & 15](&context, 0, 0, 1, &left, &right);
    return pixel(*targetImage, 0, 0);
}

}

// Only the opaque, unblended variants 0 to 7 are used, so every pixel must equal the texel itself,
// with alpha set or dropped by expectedCopy according to the target format.
TEST(SpanLoops, IdentityMappingReproducesTheTexture)
{
    for (int k = 0; k < 8; ++k) {
        for (SpanLoopForm form : kForms) {
            SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form));
            auto texture = makeCodedTexture(textureFormatOf(k), 8, 4);
            // For k == 2 the target is made bottom-up (the negative-stride layout shown in the
            // render-state test), so rows stored in reverse order are covered as well.
            auto target = makeImage(targetFormatOf(k), 8, 4, k == 2);
            // A known fill colour means any pixel the span fails to write breaks the comparison.
            fill(*target, 0x11223344);
            SpanContext context = contextFor(*target, *texture);
            // Each row's ends run u from 0 at x 0 to 8 at x 8, with v at the row's centre, so
            // pixel x samples u = x + 0.5, the centre of texel x.
            for (int y = 0; y < 4; ++y)
                draw(k, false, form, context, y, 0, 8, endRecord(0, 0, y + 0.5f), endRecord(8, 8, y + 0.5f));
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(pixel(*target, x, y), expectedCopy(k, codedTexel(x, y))) << x << "," << y;
            }

            // Mirrored: u runs leftwards.
            for (int y = 0; y < 4; ++y)
                draw(k, false, form, context, y, 0, 8, endRecord(0, 8, y + 0.5f), endRecord(8, 0, y + 0.5f));
            // The mirrored ends map pixel x to u = 8 - (x + 0.5), the centre of texel 7 - x; only
            // row 1 is checked.
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pixel(*target, x, 1), expectedCopy(k, codedTexel(7 - x, 1))) << x;
        }
        // Turned by 90 degrees: v runs along the span, u stays.
        auto texture = makeCodedTexture(textureFormatOf(k), 8, 4);
        // The target is 4 wide and 8 tall, the texture's size swapped, so each target row reads
        // one texture column.
        auto target = makeImage(targetFormatOf(k), 4, 8);
        SpanContext context = contextFor(*target, *texture);
        // Row y holds u at y + 0.5 and sweeps v from 0 to 4, so pixel (x, y) takes texel (y, x);
        // only the affine form is run for this part.
        for (int y = 0; y < 8; ++y)
            draw(k, false, SpanLoopForm::Affine, context, y, 0, 4, endRecord(0, y + 0.5f, 0), endRecord(4, y + 0.5f, 4));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(pixel(*target, x, y), expectedCopy(k, codedTexel(y, x))) << "k " << k << " at " << x << "," << y;
        }
    }
}

TEST(SpanLoops, NoReadOutsideTheTexture)
{
    // Coded texels have red 0x40, blue <= 33 and green <= 18; the border is all 0xFF, so a read of it with
    // any noticeable weight shows.
    const float rows[] = { -3.0f, -0.4f, 0.2f, 1.6f, 2.9f, 3.4f, 7.0f };
    // Each opaque variant gets a 5x3 texture from makePoisonedTexture and a 24-pixel row. The
    // spans sweep u from -7 to 12 and v through the rows list, well past every edge, so the loops
    // must clamp each fetch into the texture.
    for (int k = 0; k < 8; ++k) {
        auto texture = makePoisonedTexture(textureFormatOf(k), 5, 3, 2);
        auto target = makeImage(targetFormatOf(k), 24, 1);
        SpanContext context = contextFor(*target, *texture);
        for (SpanLoopForm form : kForms) {
            for (float v : rows) {
                for (bool reversed : { false, true }) {
                    SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form) << ", v " << v);
                    // reversed swaps the u ends, so clamping is tried while u falls as well as
                    // while it rises.
                    float u0 = reversed ? 12.0f : -7.0f, u1 = reversed ? -7.0f : 12.0f;
                    // The single-row form gets the same v at both ends; the other forms end at 3 -
                    // v, so v crosses the texture diagonally, for example from -3 up to 6.
                    float v1 = form == SpanLoopForm::SingleRow ? v : 3.0f - v;
                    // Only the perspective form gets q 3 at the right end, so its u and v do not
                    // follow a straight line across the span.
                    float q1 = form == SpanLoopForm::Perspective ? 3.0f : 1.0f;
                    // Clearing to 0 first means a pixel the span left unwritten keeps red 0 and
                    // fails the red check.
                    fill(*target, 0);
                    draw(k, false, form, context, 0, 0, 24, endRecord(0, u0, v), endRecord(24, u1, v1, q1));
                    for (int x = 0; x < 24; ++x) {
                        uint32_t p = pixel(*target, x, 0);
                        ASSERT_EQ((p >> 16) & 0xFF, 0x40u) << x;
                        ASSERT_LE(p & 0xFF, 33u) << x;
                        ASSERT_LE((p >> 8) & 0xFF, 18u) << x;
                    }
                }
            }
        }
    }
}

// spanEntry<0> is called directly, so the entry's own prologue must turn each bad span away before
// any pixel is touched. A span that is only partly on the target is skipped whole, not clipped.
TEST(SpanLoops, PrologueSkipsSpansOutsideTheTargetWhole)
{
    auto texture = makeCodedTexture(Format::Rgb, 4, 2);
    auto target = makeImage(Format::Rgb, 4, 2);
    SpanContext context = contextFor(*target, *texture);
    // Each skipped case breaks one rule: an empty range (x0 == x1), a start left of column 0, an
    // end past width 4, a row above 0 or at height 2, or a reversed range.
    struct Case {
        int y, x0, x1;
    } skipped[] = { { 0, 2, 2 }, { 0, -1, 3 }, { 0, 1, 5 }, { -1, 0, 4 }, { 2, 0, 4 }, { 0, 3, 1 } };
    // Both ends hold v at 1.5, in texture row 1, and run u from 0 to 4 over x 0 to 4, matching the
    // 4x2 target one texel per pixel.
    ClipVertex left = endRecord(0, 0, 1.5f), right = endRecord(4, 4, 1.5f);
    for (const Case& c : skipped) {
        fill(*target, 0x010203);
        // After each call, every pixel of the target must still hold the fill colour, not only
        // those in the span's row.
        spanEntry<0>(&context, c.y, c.x0, c.x1, &left, &right);
        for (uint32_t p : pixels(*target))
            ASSERT_EQ(p, 0x010203u) << c.y << " " << c.x0 << " " << c.x1;
    }
    // A valid span over columns 2 and 3 of row 1 then draws. Pixel 3 gets texel (3, 1) with its
    // top byte dropped for the RGB target, and pixel 1, left of x0, keeps the fill.
    spanEntry<0>(&context, 1, 2, 4, &left, &right);
    EXPECT_EQ(pixel(*target, 3, 1), codedTexel(3, 1) & 0xFFFFFF);
    EXPECT_EQ(pixel(*target, 1, 1), 0x010203u);
}

// Variant 4 (opaque, RGB onto RGB, bilinear) samples a 2x2 texture whose top row goes from black
// to white, so each channel of the result is 255 scaled by the 16-bit horizontal fraction.
TEST(SpanLoops, BilinearWeightsFloorAndRoundBeforeTheVerticalStep)
{
    auto texture = makeImage(Format::Rgb, 2, 2);
    setPixel(*texture, 0, 0, 0x000000);
    setPixel(*texture, 1, 0, 0xFFFFFF);
    auto target = makeImage(Format::Rgb, 1, 1);
    SpanContext context = contextFor(*target, *texture);
    // u is in texels; the fetch shifts by half a texel, so u = 0.75 gives the fraction 0x4000.
    const std::pair<float, uint32_t> horizontal[] = { { 0.75f, 63 }, { 1.0f, 127 }, { 1.25f, 191 }, { 0.5f, 0 }, { 1.5f, 255 } };
    for (auto [u, expected] : horizontal) {
        for (SpanLoopForm form : kForms) {
            draw(4, false, form, context, 0, 0, 1, endRecord(0, u, 0.5f), endRecord(1, u, 0.5f));
            // Multiplying by 0x010101 repeats the one channel value into red, green and blue.
            EXPECT_EQ(pixel(*target, 0, 0), expected * 0x010101u) << u << " " << formName(form);
        }
    }

    // fx = 0x8000, fy = 0xFFFF: top = lerp(0, 1) = 0, bottom = lerp(0, 255) = 127, then 126. Lerping the
    // unrounded rows would give 127.
    setPixel(*texture, 1, 0, 0x010101);
    setPixel(*texture, 0, 1, 0x000000);
    setPixel(*texture, 1, 1, 0xFFFFFF);
    // v is 98303 / 65536 = 1.5 - 1/65536; after the half-texel shift that is row 0 with fraction
    // 0xFFFF, while u = 1.0 gives fraction 0x8000.
    float v = 98303.0f / 65536.0f;
    // The same fetch is checked in every loop form, so each form's bilinear path must produce the
    // same rounded result.
    for (SpanLoopForm form : kForms) {
        draw(4, false, form, context, 0, 0, 1, endRecord(0, 1.0f, v), endRecord(1, 1.0f, v));
        EXPECT_EQ(pixel(*target, 0, 0), 126u * 0x010101u) << formName(form);
    }
}

// Each case is one pixel through onePixel. The non-translucent cases pass opacity 255; the
// translucent cases (bit 3) vary it.
TEST(SpanLoops, PixelOperationsPerVariant)
{
    struct Case {
        const char* name;
        int k;
        uint32_t target, texel;
        int32_t opacity;
        uint32_t expected;
    } cases[] = {
        { "copy", 0, 0x112233, 0x445566, 255, 0x445566 },
        { "ARGB over RGB rounds toward zero", 1, 0x0A0A0A, 0x64000000, 255, 0x070707 },
        { "ARGB over RGB, alpha 0", 1, 0x0A0B0C, 0x00FFFFFF, 255, 0x0A0B0C },
        { "ARGB over RGB, alpha 255", 1, 0x0A0B0C, 0xFF123456, 255, 0x123456 },
        { "RGB onto ARGB is opaque", 2, 0x00000000, 0x123456, 255, 0xFF123456 },
        { "source-over onto alpha 0 keeps alpha 0", 3, 0x00112233, 0x00445566, 255, 0x00445566 },
        { "source-over onto opaque", 3, 0xFF000000, 0x80FFFFFF, 255, 0xFF7F7F7F },
        { "translucent RGB, opacity 0", 8, 0x0A0B0C, 0xFFFFFF, 0, 0x0A0B0C },
        { "translucent RGB, floor (255 - 127.5 gives 127)", 8, 0x00FF00, 0xFF00FF, 128, 0x7F7F7F },
        { "translucent ARGB over RGB floors", 9, 0x0A0A0A, 0xFF000000, 100, 0x060606 },
        { "translucent RGB onto ARGB", 10, 0xFF000000, 0x0000FF, 128, 0xFF00007F },
        { "translucent ARGB onto transparent", 11, 0x00000000, 0xFFABCDEF, 128, 0x80ABCDEF },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(onePixel(c.k, c.target, c.texel, c.opacity), c.expected);
        // Setting bit 2 repeats each case through the bilinear variant; onePixel samples the texel
        // centre, so the fraction is zero and the result must not change.
        EXPECT_EQ(onePixel(c.k | 4, c.target, c.texel, c.opacity), c.expected); // bilinear at a texel centre
    }
}

// Depth is one value per span: the flat table shows z 0, 0.5 and 1 stored as z times 2^30 (0,
// 536870912 and 1073741824).
TEST(SpanLoops, DepthIsFlatPerSpanAndTestedBeforeDrawing)
{
    auto texture = makeCodedTexture(Format::Rgb, 4, 1);
    auto target = makeImage(Format::Rgb, 3, 1);
    // The depth cells are a plain int32 vector of three, one per target pixel, passed to
    // contextFor.
    std::vector<int32_t> depth(3);
    SpanContext context = contextFor(*target, *texture, 255, 0, depth.data());
    const std::pair<float, int32_t> flat[] = { { 0.0f, 0 }, { 0.5f, 536870912 }, { 1.0f, 1073741824 } };
    for (auto [z, d] : flat) {
        // 0x7FFFFFFF, the largest int32, is farther than any span depth, so every draw passes and
        // writes.
        std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
        ClipVertex left = endRecord(0, 0, 0.5f, 1, z), right = endRecord(3, 3, 0.5f, 1, z);
        spanEntryDepth<0>(&context, 0, 0, 3, &left, &right);
        EXPECT_EQ(depth, std::vector<int32_t>(3, d)) << z;
    }
    // First pixel centre at z 0.25, last at 0.75: one value for the whole span.
    std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
    ClipVertex left = endRecord(0.5f, 0.5f, 0.5f, 1, 0.25f), right = endRecord(2.5f, 2.5f, 0.5f, 1, 0.75f);
    spanEntryDepth<0>(&context, 0, 0, 3, &left, &right);
    // 268435456 is 0.25 * 2^30, so the whole span takes the depth at its first pixel centre.
    EXPECT_EQ(depth, std::vector<int32_t>(3, 268435456));

    // Equal depth passes: a translucent span drawn twice blends twice.
    fill(*target, 0);
    // From here, variant 8 (translucent, RGB onto RGB) draws at opacity 128 a white texel onto
    // black.
    context.opacity = 128;
    setPixel(*texture, 0, 0, 0xFFFFFF);
    ClipVertex one = endRecord(0, 0.5f, 0.5f, 1, 0.25f), oneRight = endRecord(1, 0.5f, 0.5f, 1, 0.25f);
    spanEntryDepth<8>(&context, 0, 0, 1, &one, &oneRight);
    spanEntryDepth<8>(&context, 0, 0, 1, &one, &oneRight);
    // The first draw takes black to 127 (0x7F); the second, at equal z, blends again: 127 + (255 -
    // 127) / 2 = 191, which is 0xBF.
    EXPECT_EQ(pixel(*target, 0, 0), 0xBFBFBFu);

    // An alpha-0 texel leaves the target but records its depth, so a farther span is hidden there.
    auto clear = makeImage(Format::Argb, 1, 1);
    setPixel(*clear, 0, 0, 0x00FFFFFF);
    fill(*target, 0x102030);
    std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
    // This context shares the same depth vector as the first, so a depth written through one is
    // tested through the other.
    SpanContext alphaContext = contextFor(*target, *clear, 255, 0, depth.data());
    // Variant 1 is an ARGB texture onto an RGB target; its only texel has alpha 0.
    spanEntryDepth<1>(&alphaContext, 0, 0, 1, &one, &oneRight);
    EXPECT_EQ(pixel(*target, 0, 0), 0x102030u);
    EXPECT_EQ(depth[0], 268435456);
    ClipVertex far = endRecord(0, 0.5f, 0.5f, 1, 0.5f), farRight = endRecord(1, 0.5f, 0.5f, 1, 0.5f);
    // The farther span at z 0.5 goes through the first context, whose opaque variant would paint
    // its white texel if the test passed; the unchanged 0x102030 shows the cell written by the
    // clear texel hid it.
    spanEntryDepth<0>(&context, 0, 0, 1, &far, &farRight);
    EXPECT_EQ(pixel(*target, 0, 0), 0x102030u);
}

// Draws the same random span twice for each of the 16 unblended variants and each form: once
// without depth into plain, and once with depth into tested, whose cells alternate nearer, equal
// and farther. Passing pixels must match plain exactly, so the loop must keep stepping u and v
// through the pixels that fail.
TEST(SpanLoops, FailingDepthPixelsDoNotShiftTheTexture)
{
    std::mt19937 random(21);
    for (int k = 0; k < 16; ++k) {
        for (SpanLoopForm form : kForms) {
            SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form));
            auto texture = makeImage(textureFormatOf(k), 13, 7);
            fillRandom(*texture, random);
            auto plain = makeImage(targetFormatOf(k), 20, 1);
            fillRandom(*plain, random);
            // tested starts as a copy of plain's random pixels, so the pixels that fail can be
            // checked against their old values.
            auto tested = makeImage(targetFormatOf(k), 20, 1);
            for (int x = 0; x < 20; ++x)
                setPixel(*tested, x, 0, pixel(*plain, x, 0));
            std::vector<uint32_t> before = pixels(*tested);

            // The ends lie off pixel centres and run u from -1.3 to 15.1 over a texture 13 wide.
            // The perspective form also gets q 1.7 at the right end, so u and v take fractional
            // values that change at every pixel.
            ClipVertex left = endRecord(0.2f, -1.3f, 2.2f, 1, 0.5f);
            ClipVertex right = endRecord(19.7f, 15.1f, form == SpanLoopForm::SingleRow ? 2.4f : 6.3f,
                form == SpanLoopForm::Perspective ? 1.7f : 1.0f, 0.6f);
            std::vector<int32_t> depth(20);
            // All three contexts use opacity 77, so translucent variants blend the same way in
            // each.
            SpanContext plainContext = contextFor(*plain, *texture, 77);
            draw(k, false, form, plainContext, 0, 0, 20, left, right);

            // Cells alternately nearer and farther than the span; its own depth is that of pixel 0's centre.
            SpanContext probe = contextFor(*tested, *texture, 77, 0, depth.data());
            std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
            // A throwaway draw into scratch, against cleared cells, leaves the span's own depth in
            // cell 0, so the cells can then be set relative to it without repeating the z scaling
            // here.
            auto scratch = makeImage(targetFormatOf(k), 20, 1);
            SpanContext scratchContext = contextFor(*scratch, *texture, 77, 0, depth.data());
            draw(k, true, form, scratchContext, 0, 0, 20, left, right);
            int32_t spanDepth = depth[0];
            for (int x = 0; x < 20; ++x)
                depth[x] = x % 3 == 0 ? spanDepth - 1 : (x % 3 == 1 ? spanDepth : spanDepth + 1);
            draw(k, true, form, probe, 0, 0, 20, left, right);
            for (int x = 0; x < 20; ++x) {
                bool passes = x % 3 != 0;
                EXPECT_EQ(pixel(*tested, x, 0), passes ? pixel(*plain, x, 0) : before[x]) << x;
                // Passing cells, the equal ones included, take the span depth; failing cells keep
                // their nearer value.
                EXPECT_EQ(depth[x], x % 3 == 0 ? spanDepth - 1 : spanDepth) << x;
            }
        }
    }
}

// Variants 16 to 31 with each listed blend mode must match variant k - 16 byte for byte, in both
// pixels and depth cells, with and without the depth test.
TEST(SpanLoops, BlendModeZeroAndUnknownModesDrawLikeTheNormalVariant)
{
    std::mt19937 random(33);
    for (int k = 16; k < 32; ++k) {
        for (int32_t mode : { 0, 13, 19, 21, -1 }) {
            for (SpanLoopForm form : kForms) {
                for (bool depthTest : { false, true }) {
                    SCOPED_TRACE(testing::Message() << "k " << k << ", mode " << mode << ", " << formName(form)
                                                    << (depthTest ? ", depth" : ""));
                    auto texture = makeImage(textureFormatOf(k), 9, 5);
                    fillRandom(*texture, random);
                    auto normal = makeImage(targetFormatOf(k), 16, 1);
                    fillRandom(*normal, random);
                    auto blended = makeImage(targetFormatOf(k), 16, 1);
                    for (int x = 0; x < 16; ++x)
                        setPixel(*blended, x, 0, pixel(*normal, x, 0));
                    std::vector<int32_t> normalDepth(16, 0x7FFFFFFF), blendDepth(16, 0x7FFFFFFF);
                    normalDepth[3] = blendDepth[3] = -5; // one hidden pixel
                    // The ends run u down from 8.7 to -2.2, past the left edge of the 9-wide
                    // texture, with the same z at both ends.
                    ClipVertex left = endRecord(0.4f, 8.7f, 0.3f, 1, 0.3f);
                    ClipVertex right = endRecord(15.9f, -2.2f, form == SpanLoopForm::SingleRow ? 0.6f : 4.9f,
                        form == SpanLoopForm::Perspective ? 0.6f : 1.0f, 0.3f);
                    SpanContext normalContext = contextFor(*normal, *texture, 99, 0, normalDepth.data());
                    // The two contexts differ only in target, depth vector and blend mode; both
                    // use opacity 99.
                    SpanContext blendContext = contextFor(*blended, *texture, 99, mode, blendDepth.data());
                    draw(k - 16, depthTest, form, normalContext, 0, 0, 16, left, right);
                    draw(k, depthTest, form, blendContext, 0, 0, 16, left, right);
                    ASSERT_EQ(pixels(*blended), pixels(*normal));
                    ASSERT_EQ(blendDepth, normalDepth);
                }
            }
        }
    }
}

TEST(SpanLoops, BlendModesThroughTheSpanLoops)
{
    EXPECT_EQ(onePixel(16, 0x646464, 0xC8C8C8, 255, 4), 0x9C9C9Cu);          // overlay (100, 200) = 156
    EXPECT_EQ(onePixel(16, 0x808080, 0x808080, 255, 12), 0x7E7E7Eu);         // exclusion (128, 128) = 126
    EXPECT_EQ(onePixel(16, 0xF00000, 0x200000, 255, 20), 0xFF0000u);         // mode 20 saturating add
    EXPECT_EQ(onePixel(19, 0x00000000, 0x00000000, 255, 20), 0xFF000000u);   // transparent over transparent
    // Even with a half-transparent texel, mode 20 leaves the ARGB target's alpha byte at 0xFF.
    EXPECT_EQ(onePixel(19, 0x00123456, 0x80FFFFFF, 255, 20) >> 24, 0xFFu);

    // With a cleared depth buffer the depth-tested blend loop draws exactly what the blend loop draws and
    // records the span depth everywhere.
    std::mt19937 random(5);
    auto texture = makeImage(Format::Argb, 6, 6);
    fillRandom(*texture, random);
    auto a = makeImage(Format::Argb, 10, 1), b = makeImage(Format::Argb, 10, 1);
    fillRandom(*a, random);
    for (int x = 0; x < 10; ++x)
        setPixel(*b, x, 0, pixel(*a, x, 0));
    std::vector<int32_t> depth(10, 0x7FFFFFFF);
    // Both contexts use opacity 180 and blend mode 3; only tested has depth cells.
    SpanContext plain = contextFor(*a, *texture, 180, 3), tested = contextFor(*b, *texture, 180, 3, depth.data());
    ClipVertex left = endRecord(0, 0.3f, 0.2f, 1, 0.75f), right = endRecord(10, 5.9f, 5.8f, 1.3f, 0.75f);
    // Variant 31 has every bit set: ARGB texture onto an ARGB target, bilinear, translucent and
    // blended.
    spanEntry<31>(&plain, 0, 0, 10, &left, &right);
    spanEntryDepth<31>(&tested, 0, 0, 10, &left, &right);
    EXPECT_EQ(pixels(*a), pixels(*b));
    // 805306368 is 0.75 * 2^30, the z that both ends share.
    EXPECT_EQ(depth, std::vector<int32_t>(10, 805306368));
}

TEST(SpanLoops, SingleRowRunsClampAtBothEdges)
{
    // u steps by one texel per pixel, leftwards from texel 2 or rightwards from texel -2, across a 4-texel
    // row: every pixel past an edge repeats the edge texel, unblended.
    auto texture = makeCodedTexture(Format::Rgb, 4, 1);
    auto target = makeImage(Format::Rgb, 8, 1);
    SpanContext context = contextFor(*target, *texture);
    // texelAt clamps the column into 0 to 3, so any column past either edge gives the edge texel,
    // with the top byte dropped for the RGB target.
    auto texelAt = [](int col) { return codedTexel(std::clamp(col, 0, 3), 0) & 0xFFFFFF; };
    // Each channel is a + ((b - a) * fraction >> 16), the same floored 16-bit lerp that the
    // bilinear rounding test checks.
    auto mix = [&](int col, int fraction) { // the bilinear result between col and col + 1
        uint32_t a = texelAt(col), b = texelAt(col + 1), out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            out |= uint32_t(ca + (((cb - ca) * fraction) >> 16)) << shift;
        }
        return out;
    };
    for (bool leftwards : { true, false }) {
        // Going leftwards, u falls by one texel per pixel from 2.5 at x 0, so pixel i's centre
        // samples u = 2 - i and nearest picks texel 2 - i; rightwards mirrors this.
        float u0 = leftwards ? 2.5f : -2.5f, u1 = leftwards ? -5.5f : 5.5f; // at the edges, not pixel centres
        draw(0, false, SpanLoopForm::SingleRow, context, 0, 0, 8, endRecord(0, u0, 0.5f), endRecord(8, u1, 0.5f));
        for (int i = 0; i < 8; ++i) {
            int col = leftwards ? 2 - i : i - 2;
            EXPECT_EQ(pixel(*target, i, 0), texelAt(col)) << "nearest " << leftwards << " " << i;
        }
        draw(4, false, SpanLoopForm::SingleRow, context, 0, 0, 8, endRecord(0, u0, 0.5f), endRecord(8, u1, 0.5f));
        for (int i = 0; i < 8; ++i) {
            // Sample points shifted by half a texel: 1.5 - i or i - 2.5 texels.
            double s = leftwards ? 1.5 - i : i - 2.5;
            // Clamping to 0 to 3 makes the fraction 0 past an edge, so the edge texel comes back
            // unmixed. For example, rightwards i = 4 gives s 1.5, column 1 and fraction 32768, an
            // even mix of texels 1 and 2.
            s = std::clamp(s, 0.0, 3.0);
            int col = int(s), fraction = int((s - col) * 65536);
            EXPECT_EQ(pixel(*target, i, 0), fraction ? mix(col, fraction) : texelAt(col)) << "bilinear " << leftwards << " " << i;
        }
    }
}

TEST(SpanLoops, TexturesAsLargeAsTheLargestImageKeepTheirLastTexels)
{
    // Texel coordinates past 32,767 texels pass 16.16 in 32 bits. A span over the last eight columns of
    // a texture as wide as the largest image (and down the last rows of one as tall) samples texel
    // centres, so every form and fetch shows exactly those texels; each texel's colour is its index.
    constexpr int Edge = ruvo::image::MaxImageEdge;
    const struct {
        const char* name;
        int width, height;
    } textures[] = { { "wide", Edge, 1 }, { "tall", 1, Edge } };
    for (const auto& t : textures) {
        for (int k = 0; k < 8; ++k) {
            auto texture = makeImage(textureFormatOf(k), t.width, t.height);
            // The texture has one row or one column, so i walks its whole length; each texel is
            // opaque with its index in the low bits.
            for (int i = 0; i < Edge; ++i)
                setPixel(*texture, t.width > 1 ? i : 0, t.height > 1 ? i : 0, 0xFF000000u | uint32_t(i));
            auto target = makeImage(targetFormatOf(k), 8, 1);
            // The depth cells are refilled before each draw, so the depth-tested runs always pass.
            std::vector<int32_t> depth(8);
            SpanContext context = contextFor(*target, *texture, 255, 0, depth.data());
            for (SpanLoopForm form : kForms) {
                for (bool depthTest : { false, true }) {
                    SCOPED_TRACE(testing::Message() << t.name << ", k " << k << ", " << formName(form) << (depthTest ? ", depth" : ""));
                    std::fill(depth.begin(), depth.end(), 0x7FFFFFFF);
                    fill(*target, 0);
                    // Along the row of the wide texture; down the column of the tall one, one row a pixel
                    // (the single-row form keeps the last row).
                    ClipVertex left = t.width > 1 ? endRecord(0, float(Edge - 8), 0.5f) : endRecord(0, 0.5f, float(Edge - 8));
                    ClipVertex right = t.width > 1 ? endRecord(8, float(Edge), 0.5f) : endRecord(8, 0.5f, float(Edge));
                    if (t.height > 1 && form == SpanLoopForm::SingleRow)
                        left = endRecord(0, 0.5f, float(Edge) - 0.5f), right = left, right.x = 8;
                    draw(k, depthTest, form, context, 0, 0, 8, left, right);
                    for (int x = 0; x < 8; ++x) {
                        int index = t.height > 1 && form == SpanLoopForm::SingleRow ? Edge - 1 : Edge - 8 + x;
                        EXPECT_EQ(pixel(*target, x, 0), expectedCopy(k, 0xFF000000u | uint32_t(index))) << x;
                    }
                }
            }
        }
    }
}

TEST(SpanLoops, WriteOnlyTheirOwnColumns)
{
    // Every variant and form, with and without depth: the pixels outside x0 .. x1 - 1 of the row, the row
    // padding and the bytes around the array stay as they were.
    for (int k = 0; k < 32; ++k) {
        auto texture = makeCodedTexture(textureFormatOf(k), 5, 4);
        for (SpanLoopForm form : kForms) {
            for (bool depthTest : { false, true }) {
                SCOPED_TRACE(testing::Message() << "k " << k << ", " << formName(form) << (depthTest ? ", depth" : ""));
                // k & 2 picks ARGB or RGB bytes to match the variant's target format, and
                // canariesIntact later checks the bytes around the array.
                GuardedImage guarded(k & 2 ? PixelFormat::BARGB : PixelFormat::BRGB, 7, 3, k % 3 == 0);
                guarded.randomize(uint32_t(k));
                std::vector<uint8_t> before = guarded.pixels();
                // 7 * 3 cells, row-major and 7 wide, so row 1 at columns 2 to 5 is cells 9 to 12.
                std::vector<int32_t> depth(7 * 3, 0x7FFFFFFF);
                // Every variant gets opacity 140 and blend mode 5; the variants without bit 3 or
                // bit 4 are still run with these values.
                SpanContext context = contextFor(guarded.image(), *texture, 140, 5, depth.data());
                float v1 = form == SpanLoopForm::SingleRow ? 1.5f : 3.7f;
                // The ends, at x 1.7 and 6.2, reach past the span's columns 2 to 5, and u runs
                // from -2 to 8 over a 5-wide texture, so only x0 and x1 may bound the writes.
                draw(k, depthTest, form, context, 1, 2, 6, endRecord(1.7f, -2, 1.5f, 1, 0.5f),
                    endRecord(6.2f, 8, v1, form == SpanLoopForm::Perspective ? 2.0f : 1.0f, 0.5f));
                EXPECT_TRUE(guarded.canariesIntact());
                std::vector<uint8_t> after = guarded.pixels();
                int bpp = k & 2 ? 4 : 3;
                for (size_t i = 0; i < after.size(); ++i) {
                    // Row and column come from the byte index at bpp bytes a pixel and 7 pixels a
                    // row; only bytes in row 1, columns 2 to 5, may change.
                    int row = int(i / (7 * bpp)), col = int(i % (7 * bpp)) / bpp;
                    if (row != 1 || col < 2 || col >= 6) {
                        ASSERT_EQ(after[i], before[i]) << "byte " << i;
                    }
                }
                for (int i = 0; i < 21; ++i)
                    ASSERT_EQ(depth[i], (depthTest && i >= 9 && i < 13) ? 536870912 : 0x7FFFFFFF) << i;
            }
        }
    }
}
