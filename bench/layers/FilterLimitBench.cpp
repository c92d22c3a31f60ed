// Memory of a filter whose size comes from a script or a saved game, on the message window of an
// 800 x 600 game showing a page of text in 664 x 110 pixels. Each round gives the window one box
// blur of the row's width, as command 0x18a does (or loads a record of the window with that blur),
// applies it and paints the screen; peak_bytes is the largest rise of the allocated bytes in one
// round. Widths whose filtered image would pass the largest image are drawn without the blur, so the
// worst rows (1e6 and more) cost no more than a plain window; 32000 is the widest that is made.
//
// Every allocation of the program is counted (bench/support/CountedAllocations.h), so the figures
// are only taken in a build without the sanitizers.
#include "bench/support/BenchGame.h"
#include "bench/support/CountedAllocations.h"
#include "core/ByteArrayOutputStream.h"
#include "core/Log.h"
#include "core/MemoryInputStream.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "layers/ScreenArea.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/LayerFilters.h"
#include "message/TextAreaLayer.h"
#include "raster3d/Canvas.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

using namespace tyr;

namespace {

struct Game : bench::BenchGame {
    Game()
        : BenchGame("filter-limit-bench")
    {
        textarealayer::TextAreaLayer& window = *c.messageWindowLayer;
        window.setTextArea(28, 22, 664, 110);
        window.addText(u"春の午後、星の庭には風がやわらかく吹いていた。\n「また来たのね」と、花の向こうで誰かが笑った。");
        window.showAll();
        window.applyValues();
    }

    void paint()
    {
        ruvo::screen2d::Canvas canvas(screen);
        c.screenArea->paintTree(canvas);
    }

    std::shared_ptr<ruvo::image::Image> screen { ruvo::image::createImageBRGB(800, 600) };
};

Game& game()
{
    static Game instance;
    return instance;
}

void blur(textarealayer::TextAreaLayer& window, int32_t width)
{
    window.addFilter("BOX_BLUR_FILTER", 0, 0, imagefilter::FilterSequence::FirstParameterIndex);
    imagefilter::filterSequenceOf(window)->setFilterParameter(0, 0, width);
    window.applyValues();
}

void clearFilters(textarealayer::TextAreaLayer& window)
{
    imagefilter::filterSequenceOf(window)->clearFilters();
    window.applyValues();
}

void report(benchmark::State& state, int64_t peak)
{
    state.counters["peak_bytes"] = double(peak);
}

void BM_MessageWindowBlurByCommand(benchmark::State& state)
{
    if (!bench::countsAllocations()) {
        state.SkipWithError("allocations are counted only in a build without the sanitizers");
        return;
    }
    Game& g = game();
    textarealayer::TextAreaLayer& window = *g.c.messageWindowLayer;
    const int32_t width = static_cast<int32_t>(state.range(0));
    // Each refused blur is logged: quiet while they run.
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    int64_t peak = 0;
    for (auto _ : state) {
        bench::resetAllocationPeak();
        blur(window, width);
        g.paint();
        peak = std::max(peak, bench::peakBytesSinceReset());
        clearFilters(window);
    }
    ruvo::core::setLogOutputLevel(u"DebugString", 3);
    report(state, peak);
}
BENCHMARK(BM_MessageWindowBlurByCommand)
    ->Arg(0)
    ->Arg(2)
    ->Arg(32000)
    ->Arg(1000000)
    ->Arg(100000000)
    ->Arg(INT32_MAX)
    ->Unit(benchmark::kMillisecond);

void BM_MessageWindowBlurFromASave(benchmark::State& state)
{
    if (!bench::countsAllocations()) {
        state.SkipWithError("allocations are counted only in a build without the sanitizers");
        return;
    }
    Game& g = game();
    textarealayer::TextAreaLayer& window = *g.c.messageWindowLayer;
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    blur(window, static_cast<int32_t>(state.range(0)));
    ruvo::io::ByteArrayOutputStream out;
    window.save(out);
    const std::vector<uint8_t> record(out.data(), out.data() + out.length());
    clearFilters(window);
    int64_t peak = 0;
    for (auto _ : state) {
        bench::resetAllocationPeak();
        ruvo::io::MemoryInputStream in(record.data(), record.data() + record.size());
        if (!window.load(in))
            state.SkipWithError("the record did not load");
        g.paint();
        peak = std::max(peak, bench::peakBytesSinceReset());
    }
    clearFilters(window);
    ruvo::core::setLogOutputLevel(u"DebugString", 3);
    report(state, peak);
}
BENCHMARK(BM_MessageWindowBlurFromASave)->Arg(2)->Arg(100000000)->Unit(benchmark::kMillisecond);

}
