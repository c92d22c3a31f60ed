/*
 * Times text drawing with a 24-pixel font: drawing glyphs that are already cached, one cache hit
 * on glyph selection, and rasterizing glyphs into an empty cache. The first two warm the cache
 * with the 100 code points from FirstIdeograph before timing, so every timed lookup finds an
 * existing entry; the third builds a new GlyphCache and Font inside each iteration, so all 2000
 * glyphs are misses. Each benchmark stops with an error when the font cannot be selected.
 */
#include "image/Font.h"
#include "image/FontDescription.h"
#include "image/GlyphCache.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "platform/GlyphSource.h"

#include <benchmark/benchmark.h>

using namespace ruvo::image;

namespace {

// Code points are counted up from here: 100 of them in the cached benchmarks, 2000 in the uncached
// one.
constexpr uint32_t FirstIdeograph = 0x4E00;

FontDescription gothic24()
{
    FontDescription description;
    description.face = u"MS Gothic";
    description.height = 24;
    return description;
}

// 1000 glyphs from a set of 100 ideographs, already in the cache, drawn as 25 lines of 40 onto an
// 800 x 600 RGB frame.
void BM_DrawCachedGlyphs(benchmark::State& state)
{
    TextRasterizer text;
    if (!text.setFont(gothic24())) {
        state.SkipWithError("no font");
        return;
    }
    text.setBodyColor(0xFFFFFFFF);
    auto frame = createImageBRGB(800, 600);
    for (uint32_t i = 0; i < 100; ++i)
        text.drawGlyph(frame.get(), 0, 24, FirstIdeograph + i);
    for (auto _ : state) {
        for (int32_t line = 0; line < 25; ++line) {
            for (int32_t column = 0; column < 40; ++column) {
                uint32_t c = FirstIdeograph + static_cast<uint32_t>((line * 40 + column) % 100);
                text.drawGlyph(frame.get(), column * 20, 20 + line * 24, c);
            }
        }
        benchmark::DoNotOptimize(frame->firstRow());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrawCachedGlyphs)->Unit(benchmark::kMicrosecond);

// Selecting a cached glyph: the lookup every laid-out character costs on a hit.
void BM_SelectCachedGlyph(benchmark::State& state)
{
    Font font;
    if (!font.selectFont(gothic24())) {
        state.SkipWithError("no font");
        return;
    }
    for (uint32_t i = 0; i < 100; ++i)
        font.selectGlyph(FirstIdeograph + i);
    uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(font.selectGlyph(FirstIdeograph + i));
        // Wrapping at 100 keeps every selection on a warmed entry.
        i = (i + 1) % 100;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectCachedGlyph);

// 2000 distinct ideographs through FreeType into fresh cache entries with their coverage images.
void BM_RasterizeUncachedGlyphs(benchmark::State& state)
{
    for (auto _ : state) {
        GlyphCache cache;
        Font font(ruvo::platform::systemGlyphSource(), cache);
        if (!font.selectFont(gothic24())) {
            state.SkipWithError("no font");
            return;
        }
        for (uint32_t i = 0; i < 2000; ++i) {
            // Only selected glyphs fetch their image, yet items processed counts all 2000 per
            // iteration.
            if (font.selectGlyph(FirstIdeograph + i))
                benchmark::DoNotOptimize(font.getGlyphImage());
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RasterizeUncachedGlyphs)->Unit(benchmark::kMillisecond);

}
