/*
 * Times full-frame 800 x 600 image effects: a box blur on three pixel formats at radii 4 and 16, a
 * dissolve and a masked transition between two frames, an in-place HSL adjustment and a noise
 * blend. Each benchmark first fills its images with seeded pseudo-random bytes from paint, then
 * times the effect alone and reports the 480000 frame pixels per iteration as items processed.
 * BM_CrossFade sets the global useWideKernels for its own run and puts the previous value back
 * afterwards, so the benchmarks that follow run with whatever setting was there before.
 */
#include "image/BlendNoise.h"
#include "image/BoxBlur.h"
#include "image/CpuFeatures.h"
#include "image/ColorAdjust.h"
#include "image/CrossFade.h"
#include "image/ImageFactories.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace ruvo::image;

namespace {

constexpr int32_t Width = 800;
constexpr int32_t Height = 600;
// Kept as int64 so iterations times pixels cannot overflow 32 bits: 480000 per frame reaches the
// int32 limit after about 4474 iterations.
constexpr int64_t FramePixels = int64_t { Width } * Height;

void paint(ImageBitmap& image, uint32_t seed)
{
    // Xorshift with shifts 13, 17 and 5: the same seed always gives the same bytes, and a zero
    // seed would stay zero forever, so callers pass seeds 1 to 5.
    uint32_t state = seed;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.rowAddress(y);
        // Each row is reached through rowAddress and only width times bytesPerPixel bytes are
        // written, so the loop works for any pixel size and leaves whatever lies between rows
        // untouched.
        for (int32_t i = 0; i < image.width() * image.bytesPerPixel(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            p[i] = static_cast<uint8_t>(state);
        }
    }
}

// The box blur filter's call: the source blurred in place and grown by the radius; pixels per
// second of the source frame.
template<typename Make>
void blurFrame(benchmark::State& state, Make make)
{
    int32_t r = static_cast<int32_t>(state.range(0));
    auto src = make();
    auto dst = make();
    paint(*src, 1);
    for (auto _ : state) {
        // The output rectangle starts at -r and is Width + 2r by Height + 2r; for r = 4 that is
        // 808 x 608. The last argument is the pixel count of a (2r + 1) square window: 81 for r =
        // 4, 1089 for r = 16.
        boxBlur(dst.get(), src.get(), -r, -r, Width + 2 * r, Height + 2 * r, 0, 0, Width, Height, -r, -r, r, r,
            (2 * r + 1) * (2 * r + 1));
        benchmark::ClobberMemory();
    }
    // Only the source frame's pixels are counted, not the larger grown area, so rates at both
    // radii compare per source pixel.
    state.SetItemsProcessed(state.iterations() * FramePixels);
}

void BM_BoxBlurArgb(benchmark::State& state)
{
    blurFrame(state, [] { return createImageBARGB(Width, Height, true); });
}
BENCHMARK(BM_BoxBlurArgb)->Arg(4)->Arg(16);

void BM_BoxBlurRgb(benchmark::State& state)
{
    blurFrame(state, [] { return createImageBRGB(Width, Height); });
}
BENCHMARK(BM_BoxBlurRgb)->Arg(4)->Arg(16);

void BM_BoxBlurCoverage(benchmark::State& state)
{
    blurFrame(state, [] { return createImageBS(Width, Height); });
}
BENCHMARK(BM_BoxBlurCoverage)->Arg(4)->Arg(16);

// One step of a full-screen dissolve and of a rule transition between two BRGB frames; the
// dissolve with the SSE2 kernel (range(0) = 0) and with the widest the processor has (1).
void BM_CrossFade(benchmark::State& state)
{
    auto a = createImageBRGB(Width, Height);
    auto b = createImageBRGB(Width, Height);
    auto dst = createImageBRGB(Width, Height);
    paint(*a, 1);
    paint(*b, 2);
    // Saved before the loop and restored after it, because useWideKernels is global and would
    // otherwise stay at this benchmark's argument.
    const uint8_t saved = useWideKernels;
    useWideKernels = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        crossFade(dst.get(), a.get(), b.get(), 0, 0, 0, 0, 0, 0, Width, Height, 100);
        benchmark::ClobberMemory();
    }
    useWideKernels = saved;
    state.SetItemsProcessed(state.iterations() * FramePixels);
    state.SetLabel(state.range(0) ? "wide" : "sse2");
}
BENCHMARK(BM_CrossFade)->Arg(0)->Arg(1);

void BM_CrossFadeMasked(benchmark::State& state)
{
    auto a = createImageBRGB(Width, Height);
    auto b = createImageBRGB(Width, Height);
    auto mask = createImageBS(Width, Height);
    auto dst = createImageBRGB(Width, Height);
    paint(*a, 1);
    paint(*b, 2);
    // A random mask gives every pixel its own weight, so no uniform region of the mask can be
    // passed over quickly.
    paint(*mask, 3);
    for (auto _ : state) {
        crossFadeMasked(dst.get(), a.get(), b.get(), 0, 0, 0, 0, 0, 0, Width, Height, mask.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FramePixels);
}
BENCHMARK(BM_CrossFadeMasked);

// An adjustment layer repainting a full-screen ARGB layer in place.
void BM_AdjustHsl(benchmark::State& state)
{
    auto image = createImageBARGB(Width, Height, true);
    paint(*image, 4);
    for (auto _ : state) {
        adjustHsl(image.get(), image.get(), 0, 0, 0, 0, Width, Height, 300, 300, 20);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FramePixels);
}
BENCHMARK(BM_AdjustHsl);

void BM_BlendNoise(benchmark::State& state)
{
    auto image = createImageBARGB(Width, Height, true);
    paint(*image, 5);
    uint32_t phase = 0;
    for (auto _ : state) {
        // The phase is pre-incremented, so the first call passes 1 and each later call a new
        // value.
        blendNoiseAlpha(image.get(), 0, 0, Width, Height, 0x80FFFFFF, 16, 16, 16, 56, ++phase, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * FramePixels);
}
BENCHMARK(BM_BlendNoise);

}
