/*
 * Checks drawTransformedImage, which maps a source rectangle through a 4x4 matrix onto a target,
 * and fillConvexPolygon, which hands the rows of a convex polygon to a span function. Sources
 * carry a colour that encodes each texel's position, and targets start filled with kBackground, so
 * a read pixel shows whether it was drawn and from which texel. Several transform tests compare
 * the whole target with the reference sampler or the blend oracle; others check clipping,
 * near-plane cutting, depth, filtering and inputs that must draw nothing. The polygon tests count
 * how often each pixel is handed out, through a grid passed in place of the target pixel pointer.
 */
#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/Matrix4.h"
#include "tests/support/image/BlendOracle.h"
#include "tests/support/image/PixelOracle.h"
#include "tests/support/ui/ReferenceSampler.h"
#include "ui/PolygonFill.h"
#include "ui/TransformedImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ruvo::imagecompo {
namespace {

using gl::Matrix4;
using image::Image;

// Opaque alpha; comparisons mask it with 0xFFFFFF because rgbAt returns only the colour channels.
constexpr uint32_t kBackground = 0xFF102030;

// A texel colour that names its position.
uint32_t texelColor(int x, int y) { return 0xFF000000u | uint32_t(0x40 + x * 9) << 16 | uint32_t(0x30 + y * 11) << 8 | 0x99u; }

// Fills every texel with texelColor; for the sizes used here (at most 8 x 6) red stays at most
// 0x7F and green at most 0x67, so no channel spills into its neighbour and each texel's colour is
// distinct, e.g. texel (2, 1) is 0xFF523B99.
std::shared_ptr<Image> makeSource(int width, int height, bool argb = false)
{
    std::shared_ptr<Image> image;
    if (argb)
        image = image::createImageBARGB(width, height, true);
    else
        image = image::createImageBRGB(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image::setRect(image.get(), x, y, 1, 1, texelColor(x, y));
    return image;
}

// Every pixel starts as kBackground, so a pixel the draw left alone reads back as that value.
std::shared_ptr<Image> makeTarget(int width, int height, bool argb = false)
{
    std::shared_ptr<Image> image;
    if (argb)
        image = image::createImageBARGB(width, height, true);
    else
        image = image::createImageBRGB(width, height);
    image::setRect(image.get(), 0, 0, width, height, kBackground);
    return image;
}

// Packs channels 2, 1 and 0 of the read pixel as 0xRRGGBB, the layout of the colour constants once
// their alpha byte is masked off.
uint32_t rgbAt(const Image& image, int x, int y)
{
    test::Pixel p = test::readPixel(image, x, y);
    return uint32_t(p.c[2]) << 16 | uint32_t(p.c[1]) << 8 | uint32_t(p.c[0]);
}

// A general matrix from its 2D projective part: (x, y) -> ((a x + c y + e), (b x + d y + f)) / (g x + h y + 1).
Matrix4 projective(float a, float b, float c, float d, float e, float f, float g = 0, float h = 0)
{
    // Row-vector layout: a point (x, y, 0, 1) times the matrix takes x from column 0, y from
    // column 1 and the divisor w from column 3, so g and h go into column 3 and the translation e,
    // f into row 3. For example projective(2, 0, 0, 2, 1, 1) sends (3, 2) to (7, 5).
    Matrix4 m;
    m.setIdentity();
    m(0, 0) = a, m(0, 1) = b, m(0, 3) = g;
    m(1, 0) = c, m(1, 1) = d, m(1, 3) = h;
    m(3, 0) = e, m(3, 1) = f, m(3, 3) = 1;
    return m;
}

Matrix4 rotation(double degrees, float cx, float cy, float scale = 1)
{
    // Scales cosine and sine by scale and uses (cx, cy) as the translation, so (x, y) goes to (c x
    // - s y + cx, s x + c y + cy); rotation(90, 20, 3, 2) gives roughly (20 - 2y, 3 + 2x).
    double r = degrees * 3.14159265358979323846 / 180.0;
    float c = float(std::cos(r)) * scale, s = float(std::sin(r)) * scale;
    return projective(c, s, -s, c, cx, cy);
}

TEST(TransformedImage, IdentityReproducesThePixelsWithBothOrigins)
{
    auto source = makeSource(5, 4);
    source->setOrigin(2, 1);
    auto target = makeTarget(12, 10);
    target->setOrigin(3, 2);
    Matrix4 identity;
    identity.setIdentity();
    // The source rectangle (-2, -1, 5, 4) is given relative to the source origin (2, 1), so it
    // spans the whole 5 x 4 buffer; the target origin (3, 2) shifts where it lands.
    drawTransformedImage(target.get(), source.get(), identity, -2, -1, 5, 4, 255, 0, false, nullptr);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Source image point (x - 3, y - 2) lies at buffer (x - 1, y - 1).
            int sx = x - 3 + 2, sy = y - 2 + 1;
            bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
            // Target pixel (4, 3) gives sx = 3 and sy = 2, inside, so it must hold texelColor(3,
            // 2); target pixel (0, 0) gives sx = -1 and must stay background.
            EXPECT_EQ(rgbAt(*target, x, y), (inside ? texelColor(sx, sy) : kBackground) & 0xFFFFFF) << x << "," << y;
        }
    }
}

struct TransformCase {
    const char* name;
    Matrix4 matrix;
    bool filterCheck;
};

class TransformMatchesReference : public testing::TestWithParam<int> { };

// The list's length must match the Range(0, 7) of the instantiation below, which indexes it
// through GetParam.
std::vector<TransformCase> transformCases()
{
    return {
        { "scaled", projective(2.5f, 0, 0, 1.5f, 3.25f, 2.75f), false },
        { "shrunk", projective(0.6f, 0, 0, 0.45f, 5.1f, 4.3f), false },
        { "rotated 30", rotation(30, 12.3f, 2.2f, 2.0f), false },
        { "rotated 90", rotation(90, 20.0f, 3.0f, 2.0f), false },
        { "mirrored", projective(-2, 0, 0, 2, 22.0f, 1.0f), false },
        { "projected", projective(3.0f, 0.4f, -0.3f, 2.6f, 4.0f, 3.0f, 0.03f, 0.05f), false },
        { "projected steeply", projective(4.0f, 0, 0.5f, 3.0f, 2.0f, 1.0f, 0.12f, -0.02f), false },
    };
}

TEST_P(TransformMatchesReference, NearestSampling)
{
    TransformCase c = transformCases()[GetParam()];
    SCOPED_TRACE(c.name);
    auto source = makeSource(8, 6);
    auto target = makeTarget(32, 28);
    drawTransformedImage(target.get(), source.get(), c.matrix, 0, 0, 8, 6, 255, 0, false, nullptr);
    // The reference sampler gets the same matrix, source rectangle and background; its result
    // counts mismatched, drawn and checked pixels and describes the first mismatch.
    test::ReferenceComparison r = test::compareWithReference(*target, *source, c.matrix, { 0, 0, 8, 6 }, kBackground);
    EXPECT_EQ(r.mismatches, 0) << r.firstMismatch;
    // More than 8 drawn pixels shows the image actually landed on the target, and more than 672
    // checked (three quarters of 32 x 28 = 896) keeps the comparison from passing on too few
    // pixels.
    EXPECT_GT(r.drawn, 8);
    EXPECT_GT(r.checked, 32 * 28 * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, TransformMatchesReference, testing::Range(0, 7));

TEST(TransformedImage, SourceRectangleLimitsWhatIsDrawn)
{
    auto source = makeSource(8, 6);
    auto target = makeTarget(32, 28);
    // With scale 2 and offset (1, 1), source columns 2..4 and rows 1..4 land on target x 5..10 and
    // y 3..10.
    Matrix4 m = projective(2, 0, 0, 2, 1, 1);
    drawTransformedImage(target.get(), source.get(), m, 2, 1, 3, 4, 255, 0, false, nullptr);
    test::ReferenceComparison r = test::compareWithReference(*target, *source, m, { 2, 1, 3, 4 }, kBackground);
    EXPECT_EQ(r.mismatches, 0) << r.firstMismatch;
    // Only the 3 x 4 source rectangle, doubled, is drawn: 6 x 8 = 48 pixels.
    EXPECT_EQ(r.drawn, 6 * 8);
}

TEST(TransformedImage, PartlyBehindTheNearPlaneIsClipped)
{
    auto source = makeSource(8, 6);
    auto target = makeTarget(32, 28);
    // z = (x - 3) / 8: the columns left of x = 3 lie behind the near plane.
    Matrix4 m = projective(3, 0, 0, 3, 2, 2);
    // Row 0 adds x / 8 to z and row 3 subtracts 3 / 8, giving the z named above while w stays 1.
    m(0, 2) = 0.125f;
    m(3, 2) = -0.375f;
    drawTransformedImage(target.get(), source.get(), m, 0, 0, 8, 6, 255, 0, false, nullptr);
    test::ReferenceComparison r = test::compareWithReference(*target, *source, m, { 0, 0, 8, 6 }, kBackground);
    EXPECT_EQ(r.mismatches, 0) << r.firstMismatch;
    // Target x = 4 maps back to source x = (4 - 2) / 3, about 0.67, which is column 0 with z below
    // zero, so it stays background.
    EXPECT_EQ(rgbAt(*target, 4, 4), kBackground & 0xFFFFFF);   // source column 0
    // Target (15, 4) maps back to about (4.33, 0.67), texel (4, 0), where z is positive and the
    // image is drawn.
    EXPECT_EQ(rgbAt(*target, 15, 4), texelColor(4, 0) & 0xFFFFFF);
}

TEST(TransformedImage, NothingOutsideTheClipOrWithoutOpacity)
{
    auto source = makeSource(4, 4);
    auto target = makeTarget(16, 16);
    target->setClipRect({ 0, 0, 8, 8 });
    // Offset (9, 9) puts the whole 4 x 4 image outside the 8 x 8 clip, so this draw must change
    // nothing.
    Matrix4 m = projective(1, 0, 0, 1, 9, 9);
    drawTransformedImage(target.get(), source.get(), m, 0, 0, 4, 4, 255, 0, false, nullptr);
    m = projective(1, 0, 0, 1, 2, 2);
    // Opacity 0 must draw nothing although the image lies inside the clip.
    drawTransformedImage(target.get(), source.get(), m, 0, 0, 4, 4, 0, 0, false, nullptr);
    // A clip larger than the array draws only inside the array.
    target->setClipRect({ -50, -50, 200, 200 });
    // Scale 4 and offset 10 map source pixel (1, 1) onto target 14..17, so (15, 15) shows
    // texelColor(1, 1) and the rest of that block falls outside the 16 x 16 array.
    m = projective(4, 0, 0, 4, 10, 10);
    drawTransformedImage(target.get(), source.get(), m, 0, 0, 4, 4, 255, 0, false, nullptr);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Pixels with x or y below 10 lie left of or above the third draw, so only the first
            // two draws could have touched them.
            if (x < 10 || y < 10) {
                ASSERT_EQ(rgbAt(*target, x, y), kBackground & 0xFFFFFF) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(rgbAt(*target, 15, 15), texelColor(1, 1) & 0xFFFFFF);
}

TEST(TransformedImage, ClipRectangleCutsTheImage)
{
    auto source = makeSource(8, 6);
    auto target = makeTarget(32, 28);
    // The clip {5, 4, 9, 7} covers x 5..13 and y 4..10, matching the inClip test below.
    target->setClipRect({ 5, 4, 9, 7 });
    Matrix4 m = rotation(20, 8, 1, 2.2f);
    drawTransformedImage(target.get(), source.get(), m, 0, 0, 8, 6, 255, 0, false, nullptr);
    auto reference = makeTarget(32, 28);
    // The same draw into an unclipped target serves as the expectation inside the clip.
    drawTransformedImage(reference.get(), source.get(), m, 0, 0, 8, 6, 255, 0, false, nullptr);
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 32; ++x) {
            bool inClip = x >= 5 && x < 14 && y >= 4 && y < 11;
            ASSERT_EQ(rgbAt(*target, x, y), inClip ? rgbAt(*reference, x, y) : kBackground & 0xFFFFFF) << x << "," << y;
        }
    }
}

TEST(TransformedImage, BilinearFilterBlendsNeighbours)
{
    // A 2x1 black-white source stretched 8 times: the middle columns are greys rising left to right.
    auto source = image::createImageBRGB(2, 1);
    // Only texel 1 is set to white; the expectation at x = 0 relies on texel 0 of the new image
    // reading as black.
    image::setRect(source.get(), 1, 0, 1, 1, 0xFFFFFFFF);
    auto target = makeTarget(16, 1);
    // Scale 8 in x turns the 2-texel row into 16 target pixels; the true after the blend mode
    // turns on filtering.
    drawTransformedImage(target.get(), source.get(), projective(8, 0, 0, 1, 0, 0), 0, 0, 2, 1, 255, 0, true, nullptr);
    // Each grey must be at least the previous one, so the ramp never falls from left to right.
    int previous = -1;
    for (int x = 0; x < 16; ++x) {
        int grey = int(rgbAt(*target, x, 0) & 0xFF);
        EXPECT_GE(grey, previous) << x;
        previous = grey;
    }
    // The outermost pixels must keep the pure end colours, while x = 8 must be a real mix rather
    // than a copy of either texel.
    EXPECT_EQ(rgbAt(*target, 0, 0), 0u);
    EXPECT_EQ(rgbAt(*target, 15, 0), 0xFFFFFFu);
    int middle = int(rgbAt(*target, 8, 0) & 0xFF);
    EXPECT_GT(middle, 64);
    EXPECT_LT(middle, 192);
}

// Opacity and blend mode arrive at the pixel operation: the identity draw equals the blend oracle.
TEST(TransformedImage, OpacityAndBlendModeReachTheSpans)
{
    struct Case {
        int mode;
        int opacity;
    };
    // Each case pairs a blend mode number with an opacity; the draw is the identity, so each
    // target pixel blends exactly one source texel over kBackground.
    for (Case c : { Case { 0, 128 }, Case { 1, 255 }, Case { 2, 255 }, Case { 11, 200 }, Case { 3, 77 } }) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " opacity " << c.opacity);
        auto source = makeSource(4, 3);
        auto target = makeTarget(4, 3);
        Matrix4 identity;
        identity.setIdentity();
        drawTransformedImage(target.get(), source.get(), identity, 0, 0, 4, 3, c.opacity, c.mode, false, nullptr);
        // A fresh 1 x 1 target supplies an untouched background pixel as the oracle's destination.
        auto background = makeTarget(1, 1);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // An opacity of 255 is passed to the oracle as -1 and others as they are; only
                // channels 0 to 2 are compared.
                test::Pixel expected = test::oracleBlend(c.mode, test::readPixel(*background, 0, 0),
                    test::readPixel(*source, x, y), false, false, c.opacity < 255 ? c.opacity : -1);
                test::Pixel actual = test::readPixel(*target, x, y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(actual.c[k], expected.c[k]) << x << "," << y << " channel " << k;
            }
        }
    }
}

TEST(TransformedImage, DepthTestKeepsTheNearerImage)
{
    auto near = makeSource(4, 4);
    auto far = image::createImageBRGB(4, 4);
    image::setRect(far.get(), 0, 0, 4, 4, 0xFFFF0000);
    auto target = makeTarget(8, 8);
    gl::DepthBuffer depth(8, 8);
    depth.clear();
    // The near image sits at offset (2, 2) with z 0.25 and the far one at (3, 3) with z 0.75, so
    // they overlap on target 3..5 in both axes.
    Matrix4 nearMatrix = projective(1, 0, 0, 1, 2, 2);
    nearMatrix(3, 2) = 0.25f;
    Matrix4 farMatrix = projective(1, 0, 0, 1, 3, 3);
    farMatrix(3, 2) = 0.75f;
    drawTransformedImage(target.get(), near.get(), nearMatrix, 0, 0, 4, 4, 255, 0, false, &depth);
    // The far image is drawn second, so only the depth test can keep it behind the near one.
    drawTransformedImage(target.get(), far.get(), farMatrix, 0, 0, 4, 4, 255, 0, false, &depth);
    EXPECT_EQ(rgbAt(*target, 3, 3), texelColor(1, 1) & 0xFFFFFF); // both cover it: the nearer stays
    EXPECT_EQ(rgbAt(*target, 6, 6), 0xFF0000u);                    // only the farther one
    // The buffer is row-major with width 8 and stores z scaled by 2^30, so pixel (3, 3) holds the
    // near image's 0.25 as 268435456.
    EXPECT_EQ(depth.pixels()[3 * 8 + 3], int32_t(0.25f * 1073741824.0f));

    // A depth buffer smaller than the target draws nothing.
    gl::DepthBuffer small(4, 8);
    small.clear();
    auto other = makeTarget(8, 8);
    // The 4 x 8 depth buffer is narrower than the 8 x 8 target, so even pixels it would reach stay
    // background.
    drawTransformedImage(other.get(), near.get(), nearMatrix, 0, 0, 4, 4, 255, 0, false, &small);
    EXPECT_EQ(rgbAt(*other, 3, 3), kBackground & 0xFFFFFF);
}

TEST(TransformedImage, DegenerateInputsDrawNothing)
{
    auto source = makeSource(4, 4);
    auto target = makeTarget(8, 8);
    Matrix4 zero;
    zero.setZero();
    // Each call carries one bad input: an all-zero matrix, a NaN entry, entries of 1e30, a
    // negative width, a null source and a source without raster format; the loop below demands
    // that none of them changed the target.
    drawTransformedImage(target.get(), source.get(), zero, 0, 0, 4, 4, 255, 0, false, nullptr);
    Matrix4 nan = projective(NAN, 0, 0, 1, 0, 0);
    drawTransformedImage(target.get(), source.get(), nan, 0, 0, 4, 4, 255, 0, false, nullptr);
    Matrix4 huge = projective(1e30f, 0, 0, 1e30f, 1e30f, 0);
    drawTransformedImage(target.get(), source.get(), huge, 0, 0, 4, 4, 255, 0, false, nullptr);
    Matrix4 identity;
    identity.setIdentity();
    drawTransformedImage(target.get(), source.get(), identity, 0, 0, -1, 4, 255, 0, false, nullptr);
    drawTransformedImage(target.get(), nullptr, identity, 0, 0, 4, 4, 255, 0, false, nullptr);
    auto grey = image::createImageBS(4, 4); // no raster format
    drawTransformedImage(target.get(), grey.get(), identity, 0, 0, 4, 4, 255, 0, false, nullptr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(rgbAt(*target, x, y), kBackground & 0xFFFFFF) << x << "," << y;
}

// A span function that counts the pixels it is handed.
struct CoverageGrid {
    // The polygons below keep every coordinate under 22, inside this 24 x 24 grid, and the counts
    // start at zero.
    static constexpr int kSize = 24;
    int counts[kSize][kSize] {};
};

void countSpan(const gl::SpanContext* context, int32_t y, int32_t x0, int32_t x1, const gl::ClipVertex*,
    const gl::ClipVertex*)
{
    // The tests store a CoverageGrid address in targetPixels, so this cast gets the grid back; the
    // span covers x0 up to but not including x1 on row y, and the vertex arguments are ignored.
    auto* grid = reinterpret_cast<CoverageGrid*>(context->targetPixels);
    for (int32_t x = x0; x < x1; ++x)
        ++grid->counts[y][x];
}

gl::ClipVertex at(float x, float y) { return { x, y, 0, 1, 0, 0 }; }

// A zero cross product (a point on an edge's line) is skipped, so boundary points count as inside;
// for the square (0,0), (1,0), (1,1), (0,1) the point (0.5, 0.5) gives +0.5 on every edge.
bool insideConvex(const std::vector<gl::ClipVertex>& p, double x, double y)
{
    // Counter-clockwise or clockwise: every cross product has one sign.
    int sign = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const gl::ClipVertex& a = p[i];
        const gl::ClipVertex& b = p[(i + 1) % p.size()];
        double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        int s = c > 0 ? 1 : (c < 0 ? -1 : 0);
        if (s != 0) {
            if (sign != 0 && s != sign)
                return false;
            sign = s;
        }
    }
    return true;
}

TEST(PolygonFill, SharedEdgesAreNeitherDoubledNorLeftOpen)
{
    // A fan of convex pieces tiling an irregular hexagon; the pieces meet along slanted edges.
    std::vector<gl::ClipVertex> hexagon = { at(3.3f, 1.2f), at(14.7f, 2.9f), at(20.1f, 11.4f), at(15.2f, 21.6f),
        at(4.4f, 19.3f), at(1.6f, 9.8f) };
    // Six triangles share this centre and each shares one slanted edge with its neighbour, so
    // pixel centres near shared edges test the fill rule.
    gl::ClipVertex centre = at(10.37f, 10.81f);
    CoverageGrid grid;
    gl::SpanContext context;
    context.targetPixels = reinterpret_cast<uint8_t*>(&grid);
    for (size_t i = 0; i < hexagon.size(); ++i) {
        gl::ClipVertex piece[3] = { centre, hexagon[i], hexagon[(i + 1) % hexagon.size()] };
        fillConvexPolygon(piece, 3, countSpan, &context);
    }
    int covered = 0;
    for (int y = 0; y < CoverageGrid::kSize; ++y) {
        for (int x = 0; x < CoverageGrid::kSize; ++x) {
            // No pixel may be handed out twice, and every pixel whose centre lies in the hexagon
            // must be handed out once; pixels outside are only held to at most one.
            ASSERT_LE(grid.counts[y][x], 1) << x << "," << y;
            if (insideConvex(hexagon, x + 0.5, y + 0.5)) {
                EXPECT_EQ(grid.counts[y][x], 1) << x << "," << y;
                ++covered;
            }
        }
    }
    // The count keeps the check from passing with the hexagon test accepting only a few pixels.
    EXPECT_GT(covered, 200);
}

TEST(PolygonFill, PixelCentreRuleAndHorizontalTop)
{
    // The rectangle [2, 6) x [1, 4) in both windings, with a horizontal top edge.
    for (bool reversed : { false, true }) {
        // The rectangle's integer edges lie between pixel centres, so exactly the 4 x 3 pixels in
        // columns 2..5 and rows 1..3 are filled.
        std::vector<gl::ClipVertex> quad = { at(2, 1), at(6, 1), at(6, 4), at(2, 4) };
        if (reversed)
            std::reverse(quad.begin(), quad.end());
        CoverageGrid grid;
        gl::SpanContext context;
        context.targetPixels = reinterpret_cast<uint8_t*>(&grid);
        // Reversing the vertex order must not change the result.
        fillConvexPolygon(quad.data(), 4, countSpan, &context);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(grid.counts[y][x], (x >= 2 && x < 6 && y >= 1 && y < 4) ? 1 : 0) << x << "," << y;
    }
    // Edges through pixel centres: a centre on the left or top edge is drawn, on the right or bottom not.
    std::vector<gl::ClipVertex> quad = { at(1.5f, 0.5f), at(4.5f, 0.5f), at(4.5f, 2.5f), at(1.5f, 2.5f) };
    CoverageGrid grid;
    gl::SpanContext context;
    context.targetPixels = reinterpret_cast<uint8_t*>(&grid);
    // Centres at x = 1.5, 2.5, 3.5 and y = 0.5, 1.5 lie on the left or top edge or inside and are
    // drawn; x = 4.5 and y = 2.5 lie on the right and bottom edges and are not, leaving columns
    // 1..3 and rows 0..1.
    fillConvexPolygon(quad.data(), 4, countSpan, &context);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(grid.counts[y][x], (x >= 1 && x < 4 && y >= 0 && y < 2) ? 1 : 0) << x << "," << y;
}

TEST(PolygonFill, MakePolygonEdgeOrientsTopToBottom)
{
    // From (1, 1) to (3, 5) the edge already runs down: downward is 1, top is the first vertex,
    // delta.x is 3 - 1 = 2, and firstRow is 1 because row 1's centre 1.5 is the first at or below
    // y = 1.
    PolygonEdge down = makePolygonEdge(at(1, 1), at(3, 5));
    EXPECT_EQ(down.downward, 1);
    EXPECT_EQ(down.top.y, 1);
    EXPECT_EQ(down.delta.x, 2);
    EXPECT_EQ(down.firstRow, 1);
    // Given bottom-first, the edge is flipped: downward is 0, top becomes (1, 1.6), and firstRow
    // is 2 since row 1's centre 1.5 lies above 1.6 and row 2's centre 2.5 below it.
    PolygonEdge up = makePolygonEdge(at(3, 5.6f), at(1, 1.6f));
    EXPECT_EQ(up.downward, 0);
    EXPECT_EQ(up.top.x, 1);
    EXPECT_EQ(up.firstRow, 2);
    PolygonEdge flat = makePolygonEdge(at(1, 2), at(5, 2));
    EXPECT_EQ(flat.top.x, 5); // the second vertex on equal y
}

}
}
