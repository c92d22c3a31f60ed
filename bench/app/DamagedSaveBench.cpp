// Memory of a failed load at 800 x 600: a save whose message window record was damaged and cut
// short (its text rectangle read as 16384 x 16384 pixels, the largest a record can give, the bytes
// ending in its text), loaded from its file, and the new game that follows a failed load; beside
// it the same save whole. The figure is the peak of the bytes allocated while the load and reset
// run, above what was allocated before: a failed load should stay within a few MB, like a good one.
//
// Every allocation of the program is counted (malloc and its kin are wrapped), so the figures are
// only taken in a build without the sanitizers, which wrap them themselves.
#include "app/context/ContextManager.h"
#include "bench/support/BenchGame.h"
#include "core/ByteArrayOutputStream.h"
#include "core/Log.h"
#include "message/TextAreaLayer.h"
#include "platform/Utf.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/core/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define TYR5_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TYR5_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TYR5_COUNT_ALLOCATIONS
#define TYR5_COUNT_ALLOCATIONS 1
#endif

namespace {

std::atomic<int64_t> g_allocated { 0 };
std::atomic<int64_t> g_peak { 0 };

}

#if TYR5_COUNT_ALLOCATIONS
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

void* counted(void* block)
{
    if (block) {
        int64_t now = g_allocated.fetch_add(int64_t(malloc_usable_size(block))) + int64_t(malloc_usable_size(block));
        int64_t peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) { }
    }
    return block;
}

void uncount(void* block)
{
    if (block)
        g_allocated.fetch_sub(int64_t(malloc_usable_size(block)));
}

}

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void* realloc(void* block, size_t size)
{
    uncount(block);
    void* moved = __libc_realloc(block, size);
    if (!moved && size != 0) {
        counted(block); // the old block stays
        return nullptr;
    }
    return counted(moved);
}
void free(void* block)
{
    uncount(block);
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** block, size_t alignment, size_t size)
{
    void* made = __libc_memalign(alignment, size);
    if (!made)
        return 12; // ENOMEM
    *block = counted(made);
    return 0;
}
}
#endif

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
    if (!TYR5_COUNT_ALLOCATIONS) {
        state.SkipWithError("allocations are counted only in a build without the sanitizers");
        return;
    }
    ContextManager& manager = *game().c.contextManager;
    const std::u16string path = game().path(file);
    // Each failed load is logged: quiet while they run.
    ruvo::core::setLogOutputLevel(u"DebugString", 0);
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = g_allocated.load();
        g_peak.store(before);
        if (manager.load(path) != loads)
            state.SkipWithError(loads ? "the whole save did not load" : "the damaged save loaded");
        if (!loads)
            manager.reset(true);
        peak = std::max(peak, g_peak.load() - before);
    }
    ruvo::core::setLogOutputLevel(u"DebugString", 3);
    state.counters["peak_bytes"] = double(peak);
}

void BM_FailedLoadOfACutMessageWindow(benchmark::State& state) { loadAndMeasure(state, "damaged.sdt", false); }
BENCHMARK(BM_FailedLoadOfACutMessageWindow)->Unit(benchmark::kMillisecond);

void BM_LoadOfTheSameSaveWhole(benchmark::State& state) { loadAndMeasure(state, "whole.sdt", true); }
BENCHMARK(BM_LoadOfTheSameSaveWhole)->Unit(benchmark::kMillisecond);

}
