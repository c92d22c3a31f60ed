#include "image/CpuFeatures.h"
#include "image/ImageFactories.h"
#include "image/StretchBlit.h"
#include "image/SubpixelStretch.h"
#include "image/TransformBlit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#if defined(TYR5_BENCH_PIXMAN)
#include <pixman.h>
#endif

using namespace ruvo::image;

namespace {

template<class ImagePtr>
void fillPattern(ImagePtr& image)
{
    uint32_t state = 12345;
    for (int32_t y = 0; y < image->height(); ++y) {
        uint8_t* row = image->pixelAddress(0, y);
        for (int32_t i = 0; i < image->width() * image->bytesPerPixel(); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = static_cast<uint8_t>(state >> 24);
        }
    }
}

void setPixelsProcessed(benchmark::State& state, int64_t pixelsPerIteration)
{
    state.counters["dst_px/s"]
        = benchmark::Counter(static_cast<double>(state.iterations() * pixelsPerIteration), benchmark::Counter::kIsRate);
}

// The screen presentation: the 800 x 600 back buffer scaled into the window, bilinear and opaque.
// Arguments: destination width, height, SIMD kernels on or off.
void BM_SubpixelStretchRgb(benchmark::State& state)
{
    int32_t width = static_cast<int32_t>(state.range(0));
    int32_t height = static_cast<int32_t>(state.range(1));
    useMmxKernels = state.range(2) ? 1 : 0;
    auto src = createImageBRGB(800, 600, 4, true);
    fillPattern(src);
    auto dst = createImageBRGB(width, height, 4, true);
    for (auto _ : state) {
        stretchBlitSubpixel(dst.get(), src.get(), 0, 0, width, height, 0, 0, 800, 600, 255);
        benchmark::ClobberMemory();
    }
    useMmxKernels = 1;
    setPixelsProcessed(state, int64_t { width } * height);
}
BENCHMARK(BM_SubpixelStretchRgb)
    ->Args({ 1280, 960, 1 })
    ->Args({ 1920, 1080, 1 })
    ->Args({ 1920, 1080, 0 })
    ->Args({ 3840, 2160, 1 })
    ->Unit(benchmark::kMillisecond);

#if defined(TYR5_BENCH_PIXMAN)
// The library yardstick for the presentation: pixman's bilinear upscale of an 800 x 600 frame
// (32-bit pixels, its fast path) to the window size, one thread.
void BM_PixmanBilinearUpscale(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<uint32_t> source(800 * 600);
    uint32_t seed = 12345;
    for (uint32_t& p : source) {
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    std::vector<uint32_t> target(static_cast<size_t>(width) * height);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, source.data(), 800 * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, target.data(), width * 4);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(800.0 / width), pixman_double_to_fixed(600.0 / height));
    pixman_image_set_transform(src, &scale);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, width, height);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
    setPixelsProcessed(state, int64_t { width } * height);
}
BENCHMARK(BM_PixmanBilinearUpscale)->Args({ 1920, 1080 })->Args({ 3840, 2160 })->Unit(benchmark::kMillisecond);
#endif

// A translucent ARGB picture scaled onto an RGB image (album and message-window backgrounds).
void BM_SubpixelStretchArgbOverRgb(benchmark::State& state)
{
    useMmxKernels = state.range(0) ? 1 : 0;
    auto src = createImageBARGB(800, 600, false);
    fillPattern(src);
    auto dst = createImageBRGB(1280, 960);
    for (auto _ : state) {
        stretchBlitSubpixel(dst.get(), src.get(), 0, 0, 1280, 960, 0, 0, 800, 600, 200);
        benchmark::ClobberMemory();
    }
    useMmxKernels = 1;
    setPixelsProcessed(state, 1280 * 960);
}
BENCHMARK(BM_SubpixelStretchArgbOverRgb)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Nearest-neighbour stretches of the 800 x 600 frame to 1280 x 960: the opaque RGB copy and the
// compositing ARGB stretch.
void BM_StretchBlitNearestRgb(benchmark::State& state)
{
    auto src = createImageBRGB(800, 600, 4, true);
    fillPattern(src);
    auto dst = createImageBRGB(1280, 960);
    for (auto _ : state) {
        stretchBlit(dst.get(), src.get(), 0, 0, 1280, 960, 0, 0, 800, 600);
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, 1280 * 960);
}
BENCHMARK(BM_StretchBlitNearestRgb)->Unit(benchmark::kMillisecond);

void BM_StretchBlitAlphaArgbOverRgb(benchmark::State& state)
{
    auto src = createImageBARGB(800, 600, false);
    fillPattern(src);
    auto dst = createImageBRGB(1280, 960);
    for (auto _ : state) {
        stretchBlitAlpha(dst.get(), src.get(), 0, 0, 1280, 960, 0, 0, 800, 600, 255);
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, 1280 * 960);
}
BENCHMARK(BM_StretchBlitAlphaArgbOverRgb)->Unit(benchmark::kMillisecond);

// The 800 x 600 frame rotated by 30 degrees about its centre onto a 1280 x 960 image. The counter
// is the pixels of the area the rotated frame covers.
void BM_TransformBlitRotated(benchmark::State& state)
{
    auto src = createImageBARGB(800, 600, false);
    fillPattern(src);
    auto dst = createImageBRGB(1280, 960);
    double angle = 30 * 3.14159265358979 / 180;
    float c = static_cast<float>(std::cos(angle));
    float s = static_cast<float>(std::sin(angle));
    // Rotate about the source centre (400, 300), then move it to the destination centre (640, 480).
    float tx = 640 - (400 * c - 300 * s);
    float ty = 480 - (400 * s + 300 * c);
    ruvo::imagecompo::Matrix3 matrix { { c, s, 0, -s, c, 0, tx, ty, 1 } };
    for (auto _ : state) {
        transformBlit(dst.get(), src.get(), matrix, 0, 0, 800, 600, 255);
        benchmark::ClobberMemory();
    }
    setPixelsProcessed(state, 800 * 600);
}
BENCHMARK(BM_TransformBlitRotated)->Unit(benchmark::kMillisecond);

}
