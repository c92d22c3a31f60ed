// Costs of saving a game at 800 x 600: a snapshot at a save point with 100 image layers and a full
// message history (time and blob size, beside a 60 Hz frame and a plain copy of the same bytes), a
// save with its thumbnail, a load, and the summaries of one page of the save window (8 slots with
// thumbnails).
#include "app/context/ContextManager.h"
#include "bench/support/BenchGame.h"
#include "core/ByteArrayOutputStream.h"
#include "core/AnimationTargetElement.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "message/MessageHistoryBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace tyr;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// A game with 100 image layers and a full history, its save files in a temporary folder.
struct Game : bench::BenchGame {
    Game()
        : BenchGame("save-bench")
    {
        for (int i = 0; i < 100; ++i) {
            std::shared_ptr<ManagedLayer> layer = c.layerManager->createLayer("ImageLayer");
            c.layerManager->addLayer(100 + i, layer);
            c.layerManager->attachToLayer(layer->getComponent(), -3);
            ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget();
            target->set(0, 1);
            target->set(1, (i % 10) * 80);
            target->set(2, (i / 10) * 60);
            target->apply();
        }
        // The history ring full: older text drops out as new text comes.
        for (int i = 0; i < 2000; ++i)
            c.messageHistory->appendText(u"The quick brown fox jumps over the lazy dog. ");
        c.contextManager->setMaxSnapshots(10);
        if (!c.contextManager->takeSnapshot(false))
            std::abort();
    }
};

Game& game()
{
    static Game instance;
    return instance;
}

void frameShare(benchmark::State& state)
{
    state.counters["share_of_60Hz_frame"]
        = benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TakeSnapshot(benchmark::State& state)
{
    ContextManager& manager = *game().c.contextManager;
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.takeSnapshot(true));
    state.counters["blob_bytes"] = double(manager.currentSnapshot()->length());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(manager.currentSnapshot()->length()));
    frameShare(state);
}
BENCHMARK(BM_TakeSnapshot)->Unit(benchmark::kMicrosecond);

// The same number of bytes copied once: the floor of any snapshot.
void BM_MemcpySnapshotBytes(benchmark::State& state)
{
    ContextManager& manager = *game().c.contextManager;
    size_t n = manager.currentSnapshot()->length();
    std::vector<uint8_t> target(n);
    for (auto _ : state) {
        std::memcpy(target.data(), manager.currentSnapshot()->data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_MemcpySnapshotBytes)->Unit(benchmark::kMicrosecond);

void BM_SaveWithThumbnail(benchmark::State& state)
{
    ContextManager& manager = *game().c.contextManager;
    std::u16string path = game().path("slot001.sdt");
    for (auto _ : state) {
        if (!manager.save(path))
            state.SkipWithError("save failed");
    }
    state.counters["file_bytes"] = double(std::filesystem::file_size(std::string(path.begin(), path.end())));
}
BENCHMARK(BM_SaveWithThumbnail)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    ContextManager& manager = *game().c.contextManager;
    std::u16string path = game().path("load.sdt");
    manager.save(path);
    for (auto _ : state) {
        if (!manager.load(path))
            state.SkipWithError("load failed");
    }
    frameShare(state);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// One page of the save window: 8 slots, every item including the thumbnails.
void BM_SummariesOfEightSlots(benchmark::State& state)
{
    ContextManager& manager = *game().c.contextManager;
    for (int slot = 1; slot <= 8; ++slot)
        manager.save(manager.getSlotFilePath(slot));
    for (auto _ : state) {
        for (int slot = 1; slot <= 8; ++slot)
            benchmark::DoNotOptimize(manager.readSlotSummary(slot));
    }
    frameShare(state);
}
BENCHMARK(BM_SummariesOfEightSlots)->Unit(benchmark::kMillisecond);

}
