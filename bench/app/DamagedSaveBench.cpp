// Memory of a failed load at 800 x 600: a save whose message window record was damaged and cut
// short (its text rectangle read as 16384 x 16384 pixels, the largest a record can give, the bytes
// ending in its text), loaded from its file, and the new game that follows a failed load; beside
// it the same save whole. The figure is the peak of the bytes allocated while the load and reset
// run, above what was allocated before: a failed load should stay within a few MB, like a good one.
//
// Every allocation of the program is counted (bench/support/CountedAllocations.h), so the figures
// are only taken in a build without the sanitizers, which wrap them themselves.
#include "app/context/ContextManager.h"
#include "bench/support/BenchGame.h"
#include "bench/support/CountedAllocations.h"
#include "core/ByteArrayOutputStream.h"
#include "core/Log.h"
#include "message/TextAreaLayer.h"
#include "platform/Utf.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/core/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tyr;

namespace {

std::string recordOf(textarealayer::TextAreaLayer& window, bool stateOnly)
{
    ruvo::io::ByteArrayOutputStream out;
    stateOnly ? window.writeState(out) : window.save(out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

// A game whose message window holds a page in a 664 x 110 rectangle, saved whole and damaged.
struct Game : bench::BenchGame {
    Game()
        : BenchGame("damaged-save-bench")
    {
        textarealayer::TextAreaLayer& window = *c.messageWindowLayer;
        window.setTextArea(28, 22, 664, 110);
        window.addText(u"春の午後、星の庭には風がやわらかく吹いていた。\n「また来たのね」と、花の向こうで誰かが笑った。");
        window.showAll();
        if (!c.contextManager->takeSnapshot(false) || !c.contextManager->save(path("whole.sdt")))
            std::abort();
        const std::string file = testsupport::readWholeFile(utf8(path("whole.sdt")));
        const std::string record = recordOf(window, false);
        const size_t state = record.size() - recordOf(window, true).size();
        std::string damaged = record.substr(0, state + 4 * 8 + 1 + 4 + 100);
        damaged.replace(state + 8, 8, test::u32le(0x7FFFFFFF) + test::u32le(0x7FFFFFFF));
        const std::string cut = test::cutInRecord(file, c.contextManager->currentSnapshot()->length(), record, damaged);
        if (cut.empty())
            std::abort();
        testsupport::writeWholeFile(utf8(path("damaged.sdt")), cut);
    }

    static std::string utf8(const std::u16string& path) { return ruvo::platform::utf16ToUtf8(path); }
};

Game& game()
{
    static Game instance;
    return instance;
}

// Loads the file (expecting it to load or not), then starts a new game when it did not, as every
// caller of a failed load does; peak_bytes is the largest rise of the allocated bytes in one round.
void loadAndMeasure(benchmark::State& state, const char* file, bool loads)
{
    if (!bench::countsAllocations()) {
        state.SkipWithError("allocations are counted only in a build without the sanitizers");
        return;
    }
    ContextManager& manager = *game().c.contextManager;
    const std::u16string path = game().path(file);
    // Each failed load is logged: quiet while they run.
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    int64_t peak = 0;
    for (auto _ : state) {
        bench::resetAllocationPeak();
        if (manager.load(path) != loads)
            state.SkipWithError(loads ? "the whole save did not load" : "the damaged save loaded");
        if (!loads)
            manager.reset(true);
        peak = std::max(peak, bench::peakBytesSinceReset());
    }
    ruvo::core::setLogOutputLevel(u"DebugString", 3);
    state.counters["peak_bytes"] = double(peak);
}

void BM_FailedLoadOfACutMessageWindow(benchmark::State& state) { loadAndMeasure(state, "damaged.sdt", false); }
BENCHMARK(BM_FailedLoadOfACutMessageWindow)->Unit(benchmark::kMillisecond);

void BM_LoadOfTheSameSaveWhole(benchmark::State& state) { loadAndMeasure(state, "whole.sdt", true); }
BENCHMARK(BM_LoadOfTheSameSaveWhole)->Unit(benchmark::kMillisecond);

}
