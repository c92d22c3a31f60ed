/*
 * Checks the render state and whole-triangle drawing: texture lookup by name, the SpanContext
 * built from a state and a texture, culling, clipping to the clip rectangle and the near plane,
 * depth order, translucency with depth, perspective-correct texel choice, refusal of undrawable
 * input, and that rows drawn in parallel bands give the same bytes and depths as rows drawn on one
 * thread. stateFor connects a target and an optional DepthBuffer to an R3MRenderState, vertex
 * builds clip-space vertices from screen positions, and drawQuad sends a rectangle through
 * drawTriangle as two triangles.
 */
#include "raster3d/TriangleDrawing.h"

#include "image/RowBands.h"
#include "raster3d/Canvas.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/R3MRenderState.h"

#include "tests/support/raster3d/RasterFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace ruvo::gl;
using namespace ruvo::test;
using ruvo::gl::r3m::R3MRenderState;

namespace {

// Copies the buffer's pixels, stride and size into the state and turns the depth test on; without
// a buffer the state keeps its defaults, in which the depth test is off.
R3MRenderState stateFor(Image& target, DepthBuffer* depth = nullptr)
{
    R3MRenderState state(Matrix4 {}.setIdentity());
    state.target = &target;
    if (depth) {
        state.depthPixels = depth->pixels();
        state.depthStride = depth->stride();
        state.depthWidth = depth->width();
        state.depthHeight = depth->height();
        state.depthTest = true;
    }
    return state;
}

// A clip-space vertex at screen (x, y) with depth z/w = z, seen at w.
ClipVertex vertex(float x, float y, float u, float v, float z = 0.5f, float w = 1.0f)
{
    // Multiplying x, y and z by w cancels the later division by w, so the vertex lands at screen
    // (x, y) with depth z for any w, while w itself changes how u and v are weighted.
    return { x * w, y * w, z * w, w, u, v };
}

// A screen-aligned quad from (x0, y0) to (x1, y1), drawn as two clockwise triangles.
void drawQuad(const R3MRenderState& state, const Image& texture, float x0, float y0, float x1, float y1, float z)
{
    // a, b, c and d go clockwise on screen, with u and v running 0 to 1, so the texture covers the
    // quad once; both triangles share the diagonal from a to c.
    ClipVertex a = vertex(x0, y0, 0, 0, z), b = vertex(x1, y0, 1, 0, z), c = vertex(x1, y1, 1, 1, z),
               d = vertex(x0, y1, 0, 1, z);
    drawTriangle(state, texture, a, b, c);
    drawTriangle(state, texture, a, c, d);
}

// A 2x2 image of one colour, so every fetch, nearest or bilinear, gives that colour.
std::shared_ptr<Image> solid(Format format, uint32_t colour)
{
    auto image = makeImage(format, 2, 2);
    fill(*image, colour);
    return image;
}

// Counts exact matches only, so on an ARGB target the alpha byte must match too.
int countPixels(const Image& image, uint32_t colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += pixel(image, x, y) == colour;
    }
    return n;
}

}

// After checking the defaults of a new state: a second add under the same name keeps the first
// image, names match exactly in case and spacing, and a name added with null, or never added,
// finds null.
TEST(RenderState, TexturesByExactName)
{
    R3MRenderState state(Matrix4 {}.setIdentity());
    EXPECT_EQ(state.opacity, 255);
    EXPECT_FALSE(state.depthTest);
    EXPECT_FALSE(state.filter);
    EXPECT_EQ(state.target, nullptr);
    auto first = solid(Format::Rgb, 1), second = solid(Format::Rgb, 2);
    state.addTexture("a.png", first);
    state.addTexture("a.png", second);
    state.addTexture("empty.png", nullptr);
    EXPECT_EQ(state.findTexture("a.png"), first.get());
    EXPECT_EQ(state.findTexture("A.png"), nullptr);
    EXPECT_EQ(state.findTexture("a.png "), nullptr);
    EXPECT_EQ(state.findTexture("empty.png"), nullptr);
    EXPECT_EQ(state.findTexture("missing"), nullptr);
}

TEST(RenderState, SpanContextFields)
{
    auto target = makeImage(Format::Rgb, 5, 3, true); // bottom-up: negative stride
    auto texture = makeImage(Format::Argb, 4, 2);
    DepthBuffer depth(5, 3);
    R3MRenderState state = stateFor(*target, &depth);
    state.opacity = 77;
    SpanContext c = ruvo::gl::r3m::makeSpanContext(state, *texture);
    EXPECT_EQ(c.targetPixels, target->pixelAddress(0, 0));
    // The bottom-up target's stride is -16: 5 RGB pixels of 3 bytes take 15 bytes, rounded up to
    // 16, and it is negative because the rows run backwards in memory.
    EXPECT_EQ(c.targetStride, -16);
    EXPECT_EQ(c.targetWidth, 5);
    EXPECT_EQ(c.targetHeight, 3);
    EXPECT_EQ(c.texturePixels, texture->pixelAddress(0, 0));
    EXPECT_EQ(c.textureStride, 16);
    EXPECT_EQ(c.textureWidth, 4);
    EXPECT_EQ(c.textureHeight, 2);
    EXPECT_EQ(c.depthPixels, reinterpret_cast<uint8_t*>(depth.pixels()));
    // The depth stride is 20 bytes, five int32 cells.
    EXPECT_EQ(c.depthStride, 20);
    EXPECT_EQ(c.depthWidth, 5);
    EXPECT_EQ(c.depthHeight, 3);
    EXPECT_EQ(c.opacity, 77);
    // The state's blend mode starts at 0.
    EXPECT_EQ(c.blendMode, 0);

    R3MRenderState noDepth = stateFor(*target);
    SpanContext d = ruvo::gl::r3m::makeSpanContext(noDepth, *texture);
    // Without a depth buffer the context gets a null pointer and a size of 0.
    EXPECT_EQ(d.depthPixels, nullptr);
    EXPECT_EQ(d.depthWidth, 0);
}

TEST(TriangleDrawing, ClockwiseTrianglesAreDrawnOthersCulled)
{
    auto target = makeImage(Format::Rgb, 16, 16);
    auto texture = solid(Format::Rgb, 0xFF0000);
    R3MRenderState state = stateFor(*target);
    // With y pointing down, (0, 0), (10, 10), (10, 0) is counter-clockwise on screen and is
    // culled; the same corners in the other order draw.
    drawTriangle(state, *texture, vertex(0, 0, 0, 0), vertex(10, 10, 1, 1), vertex(10, 0, 1, 0));
    EXPECT_EQ(countPixels(*target, 0xFF0000), 0);
    drawTriangle(state, *texture, vertex(0, 0, 0, 0), vertex(10, 0, 1, 0), vertex(10, 10, 1, 1));
    EXPECT_EQ(countPixels(*target, 0xFF0000), 55); // rows 0..9 with 10 - y pixels each
    EXPECT_EQ(pixel(*target, 9, 0), 0xFF0000u);
    // Pixel (9, 0) lies inside the triangle; (0, 1) is below the diagonal edge and stays clear.
    EXPECT_EQ(pixel(*target, 0, 1), 0u);
}

TEST(TriangleDrawing, ClipsToTheClipRectangleAndNearPlane)
{
    auto target = makeImage(Format::Argb, 16, 16);
    // The clip rectangle {4, 4, 8, 8} covers 8 x 8 = 64 pixels from (4, 4), and the huge quad must
    // fill exactly those.
    target->setClipRect({ 4, 4, 8, 8 });
    auto texture = solid(Format::Rgb, 0x00FF00);
    R3MRenderState state = stateFor(*target);
    drawQuad(state, *texture, -100, -100, 100, 100, 0.5f);
    // On an ARGB target the opaque RGB texel is written with alpha 0xFF.
    EXPECT_EQ(countPixels(*target, 0xFF00FF00), 64);
    EXPECT_EQ(pixel(*target, 3, 4), 0u);
    EXPECT_EQ(pixel(*target, 4, 4), 0xFF00FF00u);

    // A triangle partly behind the near plane becomes a quadrilateral, drawn as two fan triangles.
    fill(*target, 0);
    target->setClipRect(target->bounds());
    drawTriangle(state, *texture, vertex(0, 0, 0, 0, -1), vertex(16, 0, 1, 0, 1), vertex(16, 16, 1, 1, 1));
    int drawn = countPixels(*target, 0xFF00FF00);
    EXPECT_GT(drawn, 40);
    // Unclipped, the triangle would cover 136 pixels (16 + 15 + ... + 1), so a count between 40
    // and 136 shows part was cut away and the rest drawn.
    EXPECT_LT(drawn, 136);

    // An empty clip rectangle draws nothing.
    fill(*target, 0);
    // A width of 0 leaves nothing to draw, so all 256 pixels stay 0.
    target->setClipRect({ 4, 4, 0, 8 });
    drawQuad(state, *texture, 0, 0, 16, 16, 0.5f);
    EXPECT_EQ(countPixels(*target, 0), 256);
}

TEST(TriangleDrawing, DepthOrderIndependentOfDrawOrder)
{
    auto red = solid(Format::Rgb, 0xFF0000), blue = solid(Format::Rgb, 0x0000FF);
    for (bool redFirst : { true, false }) {
        for (bool depthTest : { true, false }) {
            SCOPED_TRACE(testing::Message() << (redFirst ? "red first" : "blue first") << (depthTest ? ", depth" : ""));
            std::shared_ptr<Image> target = makeImage(Format::Rgb, 32, 32);
            ruvo::screen2d::Canvas canvas(target);
            // clearDepthBufferOnce readies the canvas's buffer, which stateFor then connects; each
            // case then overrides the depth flag.
            canvas.clearDepthBufferOnce();
            R3MRenderState state = stateFor(*target, canvas.getDepthBuffer());
            state.depthTest = depthTest;
            // Red at z 0.2 is nearer than blue at 0.8; the two quads overlap over 12 to 20.
            auto drawRed = [&] { drawQuad(state, *red, 4, 4, 20, 20, 0.2f); };
            auto drawBlue = [&] { drawQuad(state, *blue, 12, 12, 28, 28, 0.8f); };
            if (redFirst) {
                drawRed();
                drawBlue();
            } else {
                drawBlue();
                drawRed();
            }
            // With the depth test red wins the overlap in either order; without it the quad drawn
            // last wins.
            bool redWins = depthTest || !redFirst;
            EXPECT_EQ(pixel(*target, 15, 15), redWins ? 0xFF0000u : 0x0000FFu);
            EXPECT_EQ(pixel(*target, 5, 5), 0xFF0000u);
            EXPECT_EQ(pixel(*target, 25, 25), 0x0000FFu);
        }
    }
}

TEST(TriangleDrawing, TranslucentWithDepthBlendsAndRecordsDepth)
{
    auto target = makeImage(Format::Rgb, 8, 8);
    DepthBuffer depth(8, 8);
    depth.clear();
    auto white = solid(Format::Rgb, 0xFFFFFF);
    R3MRenderState state = stateFor(*target, &depth);
    state.opacity = 128;
    drawQuad(state, *white, 0, 0, 8, 8, 0.5f);
    // Opacity 128 over black gives 0x7F, and z 0.5 is stored as 536870912 (0.5 * 2^30).
    EXPECT_EQ(pixel(*target, 3, 3), 0x7F7F7Fu);
    EXPECT_EQ(depth.pixels()[3 * 8 + 3], 536870912);

    state.depthTest = false; // without the flag the buffer is neither tested nor written
    depth.clear();
    drawQuad(state, *white, 0, 0, 8, 8, 0.5f);
    // The second pass blends onto 0x7F again: 127 + (255 - 127) / 2 = 191, which is 0xBF, while
    // the cleared cell stays at kClearedDepth.
    EXPECT_EQ(pixel(*target, 3, 3), 0xBFBFBFu);
    EXPECT_EQ(depth.pixels()[3 * 8 + 3], DepthBuffer::kClearedDepth);
}

TEST(TriangleDrawing, PerspectiveCorrectTexturing)
{
    // A quad whose right side lies four times as far as its left, textured with coded texels. Each pixel
    // centre must show the texel that the exact projective mapping (in double) gives, give or take one texel
    // where that mapping lies within a small distance of a texel boundary.
    const int size = 64, texels = 8;
    auto target = makeImage(Format::Argb, size, size);
    auto texture = makeCodedTexture(Format::Argb, texels, texels);
    R3MRenderState state = stateFor(*target);
    struct Corner {
        double x, y, w, u, v;
    } corners[4] = { { 4, 4, 1, 0, 0 }, { 60, 10, 4, 1, 0 }, { 60, 54, 4, 1, 1 }, { 4, 60, 1, 0, 1 } };
    auto clip = [](const Corner& c) { return vertex(float(c.x), float(c.y), float(c.u), float(c.v), 0.5f, float(c.w)); };
    drawTriangle(state, *texture, clip(corners[0]), clip(corners[1]), clip(corners[2]));
    drawTriangle(state, *texture, clip(corners[0]), clip(corners[2]), clip(corners[3]));

    int checked = 0;
    for (const auto& tri : { std::array<int, 3> { 0, 1, 2 }, std::array<int, 3> { 0, 2, 3 } }) {
        const Corner &a = corners[tri[0]], &b = corners[tri[1]], &c = corners[tri[2]];
        // Twice the signed area, used to turn each pixel centre's edge functions into the
        // barycentric weights l0, l1 and l2.
        double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        for (int py = 0; py < size; ++py) {
            for (int px = 0; px < size; ++px) {
                double x = px + 0.5, y = py + 0.5;
                double l1 = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / area;
                double l2 = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / area;
                double l0 = 1 - l1 - l2;
                const double margin = 0.02;
                if (l0 < margin || l1 < margin || l2 < margin)
                    continue; // near an edge the covering rule, not the mapping, decides
                // Perspective-correct mapping: each weight is divided by its corner's w, and u and
                // v are the sums weighted the same way, divided by q.
                double q = l0 / a.w + l1 / b.w + l2 / c.w;
                double u = (l0 * a.u / a.w + l1 * b.u / b.w + l2 * c.u / c.w) / q * texels;
                double v = (l0 * a.v / a.w + l1 * b.v / b.w + l2 * c.v / c.w) / q * texels;
                uint32_t p = pixel(*target, px, py);
                ASSERT_EQ(p >> 24, 0xFFu) << px << "," << py;
                int col = int((p & 0xFF) - 1) / 8, row = int(((p >> 8) & 0xFF) - 2) / 8;
                // At a texel boundary n either neighbour (n - 1 or n) is right.
                auto matches = [](int got, double t) {
                    double n = std::round(t);
                    // Within 0.01 of an integer n, either n or n - 1 is accepted; anywhere else
                    // the floor must match exactly.
                    if (std::fabs(t - n) < 0.01)
                        return got == int(n) || got == int(n) - 1;
                    return got == int(std::floor(t));
                };
                EXPECT_TRUE(matches(col, u)) << px << "," << py << " col " << col << " u " << u;
                EXPECT_TRUE(matches(row, v)) << px << "," << py << " row " << row << " v " << v;
                ++checked;
            }
        }
    }
    // Makes sure the edge margin did not skip nearly every pixel, so more than 1500 centres were
    // really compared.
    EXPECT_GT(checked, 1500);
}

TEST(TriangleDrawing, UndrawableInputDrawsNothing)
{
    auto target = makeImage(Format::Rgb, 16, 16);
    fill(*target, 0x123456);
    R3MRenderState state = stateFor(*target);
    auto texture = solid(Format::Rgb, 0xFFFFFF);

    // A texture 0 wide, and one cropped to 0 tall, must both draw nothing.
    auto empty = makeImage(Format::Rgb, 0, 4);
    drawQuad(state, *empty, 0, 0, 16, 16, 0.5f);
    auto cropped = makeImage(Format::Argb, 4, 4);
    cropped->crop({ 0, 0, 4, 0 });
    drawQuad(state, *cropped, 0, 0, 16, 16, 0.5f);

    // (0, 0, 0, 0) lies inside every clip plane but cannot be projected.
    drawTriangle(state, *texture, ClipVertex { 0, 0, 0, 0, 0, 0 }, vertex(16, 0, 1, 0), vertex(16, 16, 1, 1));
    float nan = std::nanf("");
    // A NaN x or y in one vertex must not produce pixels either.
    drawTriangle(state, *texture, vertex(0, 0, 0, 0), vertex(nan, 0, 1, 0), vertex(16, 16, 1, 1));
    drawTriangle(state, *texture, vertex(0, 0, 0, 0), vertex(16, nan, 1, 0), vertex(16, 16, 1, 1));

    // A state with no target draws nothing and cannot reach the target under test.
    R3MRenderState noTarget(Matrix4 {}.setIdentity());
    drawQuad(noTarget, *texture, 0, 0, 16, 16, 0.5f);

    // The final count shows that none of the calls above wrote to the target.
    EXPECT_EQ(countPixels(*target, 0x123456), 256);
}

namespace {

// Runs every band of a run on a thread of its own, in reverse order of starting.
class ThreadPerBand final : public ruvo::image::RowBandRunner {
public:
    // Reports 4 threads to the caller; run still starts one thread per band, however many bands it
    // is asked for.
    int32_t threads() const override { return 4; }
    void run(int32_t count, const std::function<void(int32_t)>& band) override
    {
        // runs counts calls, so the test can prove the drawing went through this runner.
        ++runs;
        std::vector<std::thread> threads;
        // Bands start last first, so the result cannot depend on band order; band and i are
        // captured by the lambda, and band stays valid because every thread is joined before run
        // returns.
        for (int32_t i = count - 1; i >= 0; --i)
            threads.emplace_back([&band, i] { band(i); });
        for (std::thread& t : threads)
            t.join();
    }
    int runs { 0 };
};

// Holds the final target and a row-major copy of the depth cells, so two runs can be compared.
struct DrawnScene {
    std::shared_ptr<Image> target;
    std::vector<int32_t> depth;
};

// Random overlapping triangles, large and small, with random depths and perspective, drawn with the
// given runner installed (null: every row on this thread).
DrawnScene drawRandomScene(Format targetFormat, Format textureFormat, bool filter, int32_t opacity,
    ruvo::image::RowBandRunner* runner)
{
    // The fixed seed makes both runs draw the same texture and the same triangles.
    std::mt19937 random(11);
    auto texture = makeImage(textureFormat, 37, 29);
    for (int y = 0; y < texture->height(); ++y) {
        for (int x = 0; x < texture->width(); ++x)
            setPixel(*texture, x, y, uint32_t(random()));
    }
    // The target starts at 0x80402010, so translucent triangles blend onto a known colour.
    DrawnScene scene { makeImage(targetFormat, 300, 260), {} };
    fill(*scene.target, 0x80402010);
    DepthBuffer depth(300, 260);
    depth.clear();
    R3MRenderState state = stateFor(*scene.target, &depth);
    state.filter = filter;
    state.opacity = opacity;
    // Coordinates from -40 to 340 reach past the 300x260 target, so clipping is exercised, and w
    // between 1 and 2 adds perspective.
    std::uniform_real_distribution<float> coordinate(-40, 340), z(0.1f, 0.9f), w(1.0f, 2.0f), uv(-0.2f, 1.2f);
    // The runner is installed before drawing and reset to null afterwards, so later tests draw on
    // one thread.
    ruvo::image::setRowBandRunner(runner);
    for (int i = 0; i < 24; ++i) {
        ClipVertex v[3];
        for (ClipVertex& p : v)
            p = vertex(coordinate(random), coordinate(random), uv(random), uv(random), z(random), w(random));
        drawTriangle(state, *texture, v[0], v[1], v[2]);
        // Each triangle goes in both windings; culling lets only the clockwise one of each pair
        // draw.
        drawTriangle(state, *texture, v[0], v[2], v[1]);
    }
    ruvo::image::setRowBandRunner(nullptr);
    for (int y = 0; y < depth.height(); ++y) {
        for (int x = 0; x < depth.width(); ++x)
            scene.depth.push_back(depth.pixels()[size_t(y) * depth.stride() / 4 + size_t(x)]);
    }
    return scene;
}

}

TEST(TriangleDrawing, RowsDrawnInBandsGiveTheSameBytesAndDepths)
{
    struct Case {
        Format target, texture;
        bool filter;
        int32_t opacity;
    } cases[] = {
        { Format::Rgb, Format::Argb, true, 255 },
        { Format::Rgb, Format::Rgb, false, 255 },
        { Format::Argb, Format::Argb, true, 160 },
        { Format::Argb, Format::Rgb, false, 90 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", opacity " << c.opacity);
        DrawnScene alone = drawRandomScene(c.target, c.texture, c.filter, c.opacity, nullptr);
        ThreadPerBand runner;
        DrawnScene banded = drawRandomScene(c.target, c.texture, c.filter, c.opacity, &runner);
        // runs > 0 shows that drawTriangle really used the installed runner.
        EXPECT_GT(runner.runs, 0);
        // Depth cells and every pixel must match the single-thread run exactly.
        EXPECT_EQ(banded.depth, alone.depth);
        for (int y = 0; y < alone.target->height(); ++y) {
            for (int x = 0; x < alone.target->width(); ++x)
                ASSERT_EQ(pixel(*banded.target, x, y), pixel(*alone.target, x, y)) << x << ", " << y;
        }
    }
}
