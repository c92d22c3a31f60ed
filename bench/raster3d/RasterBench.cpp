#include "bench/raster3d/RasterBenchImages.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/RowBands.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/Matrix4.h"
#include "raster3d/R3MRenderState.h"
#include "raster3d/SpanEntryTables.h"
#include "raster3d/SpanFillerTables.h"
#include "raster3d/TriangleDrawing.h"
#include "ui/BandWorkers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace ruvo::gl;
using ruvo::gl::r3m::R3MRenderState;
using ruvo::bench::randomImage;
using ruvo::image::Image;

namespace ruvo::bench {

std::shared_ptr<image::Image> randomImage(bool argb, int width, int height, std::mt19937& random)
{
    std::shared_ptr<Image> image;
    if (argb)
        image = image::createImageBARGB(width, height, true);
    else
        image = image::createImageBRGB(width, height, 4, false);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image->pixelAddress(0, y);
        for (int i = 0; i < width * image->bytesPerPixel(); ++i)
            row[i] = uint8_t(random());
    }
    return image;
}

}

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;


// A clip-space vertex at screen (x, y), depth z, seen at w.
ClipVertex vertex(float x, float y, float z, float w, float u, float v) { return { x * w, y * w, z * w, w, u, v }; }

struct TriangleScene {
    std::shared_ptr<Image> target;
    std::shared_ptr<Image> texture;
    DepthBuffer depth { kWidth, kHeight };
    std::vector<ClipVertex> vertices;
    long pixels { 0 }; // covered pixels per pass, roughly (half of each quad's box)
};

// Clockwise right triangles with legs of `leg` pixels at random places, random depths and a little
// perspective, textured with a 256 x 256 ARGB image.
void buildScene(TriangleScene& scene, int count, float leg)
{
    std::mt19937 random(1);
    scene.target = randomImage(false, kWidth, kHeight, random);
    scene.texture = randomImage(true, 256, 256, random);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x)
            scene.texture->pixelAddress(x, y)[3] = 255; // opaque texels, like a typical model texture
    }
    std::uniform_real_distribution<float> px(0, kWidth - leg), py(0, kHeight - leg), z(0.1f, 0.9f), w(1.0f, 1.5f);
    for (int i = 0; i < count; ++i) {
        float x = px(random), y = py(random), depth = z(random);
        scene.vertices.push_back(vertex(x, y, depth, w(random), 0, 0));
        scene.vertices.push_back(vertex(x + leg, y, depth, w(random), 1, 0));
        scene.vertices.push_back(vertex(x, y + leg, depth, w(random), 0, 1));
    }
    scene.pixels = long(count * leg * leg / 2);
}

void drawScene(benchmark::State& state, int count, float leg, bool depthTest, bool filter, int threads = 1)
{
    // With more than one thread, the rows of large triangles are drawn in bands on a worker pool, as while
    // a screen lives.
    std::unique_ptr<ruvo::screen2d::BandWorkers> pool;
    if (threads > 1)
        pool = std::make_unique<ruvo::screen2d::BandWorkers>(threads);
    ruvo::image::setRowBandRunner(pool.get());
    TriangleScene scene;
    buildScene(scene, count, leg);
    R3MRenderState renderState(Matrix4 {}.setIdentity());
    renderState.target = scene.target.get();
    renderState.depthPixels = scene.depth.pixels();
    renderState.depthStride = scene.depth.stride();
    renderState.depthWidth = kWidth;
    renderState.depthHeight = kHeight;
    renderState.depthTest = depthTest;
    renderState.filter = filter;
    for (auto _ : state) {
        scene.depth.clear();
        for (size_t i = 0; i < scene.vertices.size(); i += 3)
            drawTriangle(renderState, *scene.texture, scene.vertices[i], scene.vertices[i + 1], scene.vertices[i + 2]);
        benchmark::ClobberMemory();
    }
    ruvo::image::setRowBandRunner(nullptr);
    state.counters["triangles/s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pixels/s"] = benchmark::Counter(double(scene.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

// Textured triangles into an 800 x 600 RGB back buffer: many small (about 50 pixels) or few large.
void BM_SmallTriangles(benchmark::State& state) { drawScene(state, 5000, 10, state.range(0), state.range(1)); }
void BM_LargeTriangles(benchmark::State& state)
{
    drawScene(state, 8, 400, state.range(0), state.range(1), state.range(2));
}

// The span function of variant k in one loop form: a plain loop or, when simd is set, a SIMD filler (null
// where the processor has none).
SpanFunction spanFunction(int k, bool depth, SpanLoopForm form, bool simd)
{
    return simd ? spanfillers::simdLoop(k, depth, form) : spanloops::spanLoop(k, depth, form);
}

// Full 800 x 600 passes of one span variant and loop form: (k, depth, form, simd).
void BM_Spans(benchmark::State& state)
{
    int k = int(state.range(0));
    bool depth = state.range(1) != 0;
    auto form = SpanLoopForm(state.range(2));
    SpanFunction span = spanFunction(k, depth, form, state.range(3) != 0);
    if (!span) {
        state.SkipWithError("no SIMD fillers on this processor");
        return;
    }
    std::mt19937 random(2);
    auto target = randomImage(k & 2, kWidth, kHeight, random);
    auto texture = randomImage(k & 1, 1024, 1024, random);
    DepthBuffer depthBuffer(kWidth, kHeight);
    depthBuffer.clear();
    SpanContext context(target->pixelAddress(0, 0), target->stride(), kWidth, kHeight, texture->pixelAddress(0, 0),
        texture->stride(), 1024, 1024, reinterpret_cast<uint8_t*>(depthBuffer.pixels()), depthBuffer.stride(), kWidth,
        kHeight, 200, 3);
    // A slightly scaled mapping (u runs 1.1 texels per pixel); the perspective form gets a q slope.
    float qRight = form == SpanLoopForm::Perspective ? 1.25f : 1.0f;
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            float v = form == SpanLoopForm::SingleRow ? y * 1.1f + 0.5f : y * 1.1f;
            float v1 = form == SpanLoopForm::SingleRow ? v : v + 30.0f;
            ClipVertex left { 0, 0, 0.5f, 1, 3.0f, v };
            ClipVertex right { float(kWidth), 0, 0.5f, qRight, (kWidth * 1.1f + 3.0f) * qRight, v1 * qRight };
            span(&context, y, 0, kWidth, &left, &right);
        }
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(double(kWidth * kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

void spanArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "k", "depth", "form", "simd" });
    // ARGB onto RGB and onto ARGB, nearest and bilinear, opaque and translucent, plain and SIMD side by side;
    // and the ARGB-onto-RGB blend-mode family, which has plain loops only.
    for (int k : { 0, 1, 5, 3, 7, 8, 9, 11, 17, 21 }) {
        for (int depth : { 0, 1 }) {
            for (int form : { 0, 1, 2 }) {
                for (int simd : { 0, 1 }) {
                    if (k < 16 || simd == 0)
                        b->Args({ k, depth, form, simd });
                }
            }
        }
    }
}

// Full 800 x 600 passes of an image drawn at one texel per pixel (the single-row loop; the SIMD fillers take
// their block paths): (k, simd).
void BM_OneToOne(benchmark::State& state)
{
    int k = int(state.range(0));
    SpanFunction span = spanFunction(k, false, SpanLoopForm::SingleRow, state.range(1) != 0);
    if (!span) {
        state.SkipWithError("no SIMD fillers on this processor");
        return;
    }
    std::mt19937 random(3);
    auto target = randomImage(k & 2, kWidth, kHeight, random);
    auto texture = randomImage(k & 1, kWidth, kHeight, random);
    SpanContext context(target->pixelAddress(0, 0), target->stride(), kWidth, kHeight, texture->pixelAddress(0, 0),
        texture->stride(), kWidth, kHeight, nullptr, 0, 0, 0, 160, 0);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            ClipVertex left { 0, 0, 0, 1, 0, y + 0.5f };
            ClipVertex right { float(kWidth), 0, 0, 1, float(kWidth), y + 0.5f };
            span(&context, y, 0, kWidth, &left, &right);
        }
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] = benchmark::Counter(double(kWidth * kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

}

BENCHMARK(BM_SmallTriangles)->ArgNames({ "depth", "filter" })->Args({ 1, 0 })->Args({ 1, 1 })->Args({ 0, 0 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeTriangles)->ArgNames({ "depth", "filter", "threads" })->ArgsProduct({ { 1 }, { 0, 1 }, { 1, 2, 4, 8 } })
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spans)->Apply(spanArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneToOne)->ArgNames({ "k", "simd" })->ArgsProduct({ { 0, 1, 3, 4, 8, 12 }, { 0, 1 } })->Unit(benchmark::kMillisecond);
