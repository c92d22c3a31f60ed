/*
 * Measures full-frame 800 x 600 pixel work beside plain memcpy baselines of the same byte counts:
 * copy blits between like formats, alpha blending ARGB onto RGB, source-over between two ARGB
 * images, and full-frame fills in several blend modes. Images are filled with xorshift noise, and
 * ARGB sources take one of three alpha patterns so that costs under drawn-sprite, fully random and
 * fully opaque alpha can be compared. countPixels turns each run into a pixels-per-second rate,
 * and the registrations at the end spell out the argument grids.
 */
#include "image/Blit.h"
#include "image/FillRectBlendMode.h"
#include "image/ImageFactories.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace ruvo::image;

namespace {

constexpr int32_t Width = 800;
constexpr int32_t Height = 600;
constexpr int64_t FramePixels = int64_t { Width } * Height;

// Advances the caller's state in place and returns it; a zero state would stay zero, so every seed
// used here is nonzero.
uint32_t nextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The order matters: benchmarks cast state.range values straight to this enum, so 0 is Sprite, 1
// Random and 2 Opaque.
enum class AlphaKind { Sprite, Random, Opaque };

// A sprite: blocks of transparent, opaque and soft-edged pixels, as drawn pictures have; or every
// pixel with a random alpha (the worst case); or every pixel opaque.
void paintArgb(ImageBitmap& image, AlphaKind kind, uint32_t seed)
{
    uint32_t state = seed;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.rowAddress(y);
        // Stepping p by 4 bytes means this is only meant for 4-byte-per-pixel ARGB images.
        for (int32_t x = 0; x < image.width(); ++x, p += 4) {
            uint32_t r = nextRandom(state);
            // Three bytes of the random word fill the colour channels; the alpha cases below take
            // its top byte, r >> 24.
            std::memcpy(p, &r, 3);
            // 16 x 16 tiles numbered (x / 16 + (y / 16) * 7) % 5: values 0 and 1 are clear, 2 and
            // 3 opaque, 4 soft. For x = 40, y = 20 that is (2 + 7) % 5 = 4, a soft tile.
            uint32_t block = static_cast<uint32_t>((x / 16 + y / 16 * 7) % 5);
            switch (kind) {
            case AlphaKind::Sprite:
                p[3] = block < 2 ? 0 : block < 4 ? 255 : static_cast<uint8_t>(r >> 24);
                break;
            case AlphaKind::Random:
                p[3] = static_cast<uint8_t>(r >> 24);
                break;
            case AlphaKind::Opaque:
                p[3] = 255;
                break;
            }
        }
    }
}

void paintBytes(ImageBitmap& image, uint32_t seed)
{
    uint32_t state = seed;
    for (int32_t y = 0; y < image.height(); ++y) {
        uint8_t* p = image.rowAddress(y);
        for (int32_t i = 0; i < image.width() * image.bytesPerPixel(); ++i)
            p[i] = static_cast<uint8_t>(nextRandom(state));
    }
}

void countPixels(benchmark::State& state)
{
    // kIsRate divides the count by elapsed time, giving pixels per second.
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations() * FramePixels),
        benchmark::Counter::kIsRate);
}

void BM_MemcpyRgbFrame(benchmark::State& state)
{
    // Three bytes per pixel, 1440000 bytes; the source is filled with ones and the destination
    // with zeros.
    std::vector<uint8_t> a(FramePixels * 3), b(FramePixels * 3, 1);
    for (auto _ : state) {
        std::memcpy(a.data(), b.data(), a.size());
        benchmark::DoNotOptimize(a.data());
    }
    countPixels(state);
}

void BM_MemcpyArgbFrame(benchmark::State& state)
{
    std::vector<uint8_t> a(FramePixels * 4), b(FramePixels * 4, 1);
    for (auto _ : state) {
        std::memcpy(a.data(), b.data(), a.size());
        benchmark::DoNotOptimize(a.data());
    }
    countPixels(state);
}

void BM_CopyBlitRgbFromRgb(benchmark::State& state)
{
    auto dst = createImageBRGB(Width, Height, 1, false);
    auto src = createImageBRGB(Width, Height, 1, false);
    paintBytes(*src, 1);
    for (auto _ : state) {
        blit(dst.get(), src.get(), 0, 0, 0, 0, Width, Height);
        benchmark::DoNotOptimize(dst->firstRow());
    }
    countPixels(state);
}

void BM_CopyRectArgbFromArgb(benchmark::State& state)
{
    auto dst = createImageBARGB(Width, Height, true);
    auto src = createImageBARGB(Width, Height, true);
    paintBytes(*src, 2);
    for (auto _ : state) {
        copyRect(dst.get(), src.get(), 0, 0, 0, 0, Width, Height);
        benchmark::DoNotOptimize(dst->firstRow());
    }
    countPixels(state);
}

// ARGB onto the RGB screen, at opacity state.range(0), with the alpha kind state.range(1).
void BM_BlendRgbFromArgb(benchmark::State& state)
{
    auto dst = createImageBRGB(Width, Height, 4, false);
    auto src = createImageBARGB(Width, Height, false);
    paintBytes(*dst, 3);
    paintArgb(*src, static_cast<AlphaKind>(state.range(1)), 4);
    int32_t opacity = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        blitAlpha(dst.get(), src.get(), 0, 0, 0, 0, Width, Height, opacity);
        benchmark::DoNotOptimize(dst->firstRow());
    }
    countPixels(state);
}

// ARGB over ARGB; the destination is opaque (state.range(1) = 0) or has random alpha (1).
void BM_SourceOverArgbFromArgb(benchmark::State& state)
{
    auto dst = createImageBARGB(Width, Height, false);
    auto src = createImageBARGB(Width, Height, false);
    auto target = createImageBARGB(Width, Height, false);
    // range(1) selects the target's alpha: 0 fully opaque, 1 random.
    paintArgb(*target, state.range(1) == 0 ? AlphaKind::Opaque : AlphaKind::Random, 5);
    paintArgb(*src, static_cast<AlphaKind>(state.range(0)), 6);
    size_t bytes = static_cast<size_t>(FramePixels) * 4;
    for (auto _ : state) {
        state.PauseTiming();
        // Restoring the destination from the target each iteration, outside timing, makes every
        // blit composite onto the same pixels instead of onto the previous result.
        std::memcpy(dst->firstRow(), target->firstRow(), bytes);
        state.ResumeTiming();
        blit(dst.get(), src.get(), 0, 0, 0, 0, Width, Height);
        benchmark::DoNotOptimize(dst->firstRow());
    }
    countPixels(state);
}

// A full-frame fill in blend mode state.range(0), on RGB (state.range(1) = 0) or ARGB (1), with an
// opaque or a translucent colour (state.range(2)).
void BM_FillBlendMode(benchmark::State& state)
{
    std::unique_ptr<Image> dst;
    if (state.range(1) == 0)
        dst = createImageBRGB(Width, Height, 4, false);
    else
        dst = createImageBARGB(Width, Height, false);
    // paintBytes needs an ImageBitmap, so this cast relies on both factories returning one.
    paintBytes(static_cast<ImageBitmap&>(*dst), 7);
    // The two colours differ only in the top byte, 0xFF against 0x80.
    uint32_t color = state.range(2) == 0 ? 0xFF4080C0 : 0x804080C0;
    int32_t mode = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        fillRectBlendMode(dst.get(), 0, 0, Width, Height, color, mode);
        benchmark::DoNotOptimize(dst->firstRow());
    }
    countPixels(state);
}

}

BENCHMARK(BM_MemcpyRgbFrame);
BENCHMARK(BM_MemcpyArgbFrame);
BENCHMARK(BM_CopyBlitRgbFromRgb);
BENCHMARK(BM_CopyRectArgbFromArgb);
// Four runs: opacity 255 or 128 against Sprite (0) or Random (1) alpha.
BENCHMARK(BM_BlendRgbFromArgb)->ArgNames({ "opacity", "alpha" })->ArgsProduct({ { 255, 128 }, { 0, 1 } });
// Four runs: Sprite or Random source alpha over an opaque or random-alpha target.
BENCHMARK(BM_SourceOverArgbFromArgb)->ArgNames({ "alpha", "target" })->ArgsProduct({ { 0, 1 }, { 0, 1 } });
// Sixteen runs: four mode numbers passed unchanged to fillRectBlendMode, on RGB or ARGB, with an
// opaque or translucent colour.
BENCHMARK(BM_FillBlendMode)->ArgNames({ "mode", "argb", "translucent" })->ArgsProduct({ { 0, 3, 5, 12 }, { 0, 1 }, { 0, 1 } });
