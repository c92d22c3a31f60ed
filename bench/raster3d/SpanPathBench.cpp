#include "bench/raster3d/RasterBenchImages.h"
#include "image/CpuFeatures.h"
#include "image/ImageBARGB.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/SpanContext.h"
#include "raster3d/ClipVertex.h"
#include "raster3d/DepthBuffer.h"
#include "raster3d/SpanFillerTables.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace ruvo::gl;
using ruvo::image::CpuFeatures;
using ruvo::bench::randomImage;
using ruvo::image::Image;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kTextureSize = 1024;

// The SIMD loops a filler runs: 0 SSE2 (one pixel at a time), 1 AVX2 (eight), 2 AVX-512 (sixteen).
bool selectPath(int path)
{
    const uint32_t usable = ruvo::image::cpuFeatures().usable;
    if ((path == 1 && !(usable & CpuFeatures::Avx2)) || (path == 2 && (usable & CpuFeatures::Avx512) != CpuFeatures::Avx512))
        return false;
    ruvo::image::useWideKernels = path > 0 ? 1 : 0;
    ruvo::image::useAvx512Kernels = path > 1 ? 1 : 0;
    return true;
}

// Full 800 x 600 passes of the perspective loop of one filler on each SIMD path: (k, depth, scale, path),
// scale the texels per 100 pixels along a row (60 magnifies, as a model seen close; 110 reads a few more
// texels than pixels; 300 shrinks a texture to a third, where the sixteen-pixel loop gathers) and per 100
// rows.
void BM_SpanPaths(benchmark::State& state)
{
    const int k = int(state.range(0));
    const bool depth = state.range(1) != 0;
    const float scale = float(state.range(2)) / 100.0f;
    SpanFunction span = spanfillers::simdLoop(k, depth, SpanLoopForm::Perspective);
    if (!span || !selectPath(int(state.range(3)))) {
        state.SkipWithError("no such SIMD loops on this processor");
        return;
    }
    std::mt19937 random(4);
    auto target = randomImage(k & 2, kWidth, kHeight, random);
    auto texture = randomImage(k & 1, kTextureSize, kTextureSize, random);
    DepthBuffer depthBuffer(kWidth, kHeight);
    SpanContext context(target->pixelAddress(0, 0), target->stride(), kWidth, kHeight, texture->pixelAddress(0, 0),
        texture->stride(), kTextureSize, kTextureSize, reinterpret_cast<uint8_t*>(depthBuffer.pixels()), depthBuffer.stride(),
        kWidth, kHeight, 200, 3);
    for (auto _ : state) {
        depthBuffer.clear();
        for (int y = 0; y < kHeight; ++y) {
            const float v = y * scale + 2.0f, qRight = 1.25f;
            ClipVertex left { 0, 0, 0.5f, 1, 3.0f, v };
            ClipVertex right { float(kWidth), 0, 0.5f, qRight, (kWidth * scale + 3.0f) * qRight, (v + 5.0f) * qRight };
            span(&context, y, 0, kWidth, &left, &right);
        }
        benchmark::ClobberMemory();
    }
    ruvo::image::useWideKernels = 1;
    ruvo::image::useAvx512Kernels = 1;
    state.counters["px/s"] = benchmark::Counter(double(kWidth * kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

}

// Bilinear ARGB onto RGB (the common model case) and onto ARGB, RGB onto RGB, and nearest ARGB onto RGB.
BENCHMARK(BM_SpanPaths)
    ->ArgNames({ "k", "depth", "scale", "path" })
    ->ArgsProduct({ { 5, 7, 4, 1 }, { 0, 1 }, { 60, 110, 300 }, { 0, 1, 2 } })
    ->Unit(benchmark::kMillisecond);
