// Decoding speed of the image files: LZ blocks of image-like data (MB/s of output, next to zlib's
// inflate on the same data when zlib is there), loading an 800 x 600 ARGB IAR entry from memory,
// loading a screen-sized layered entry, and refusing the costliest damaged layered archive.
#include "image/IarReader.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/LzDecompressor.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/image/LzCompressor.h"

#include <benchmark/benchmark.h>

#ifdef TYR5_BENCH_ZLIB
#include <zlib.h>
#endif

#include <random>
#include <vector>

using namespace ruvo;

namespace {

// ARGB rows of a picture: soft gradients with a little noise, flat areas and a repeated sprite,
// roughly what game art compresses like.
std::vector<uint8_t> imageLikePixels(int width, int height)
{
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            bool flat = (x / 128 + y / 96) % 3 == 0;
            bool sprite = (x % 200) < 48 && (y % 150) < 48;
            int noise = flat ? 0 : static_cast<int>(random() % 5) - 2;
            if (sprite) {
                p[0] = static_cast<uint8_t>((x % 200) * 5);
                p[1] = static_cast<uint8_t>((y % 150) * 5);
                p[2] = static_cast<uint8_t>((x % 200) ^ (y % 150));
                p[3] = 255;
            } else {
                p[0] = static_cast<uint8_t>(flat ? 40 : x / 8 + noise);
                p[1] = static_cast<uint8_t>(flat ? 90 : y / 6 + noise);
                p[2] = static_cast<uint8_t>(flat ? 160 : (x + y) / 12 + noise);
                p[3] = flat ? 255 : static_cast<uint8_t>(200 + (x + y) % 56);
            }
        }
    }
    return pixels;
}

const std::vector<uint8_t>& eightMegabytes()
{
    static const std::vector<uint8_t> data = imageLikePixels(1024, 2048);
    return data;
}

void BM_LzDecompress8MB(benchmark::State& state)
{
    const std::vector<uint8_t>& data = eightMegabytes();
    static const std::vector<uint8_t> block = test::compressLz(data);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        image::LzResult r = image::decompressLz(block.data(), block.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r);
        if (!r.success || r.produced != data.size())
            state.SkipWithError("bad block");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(data.size()) / block.size();
}
BENCHMARK(BM_LzDecompress8MB)->Unit(benchmark::kMillisecond);

#ifdef TYR5_BENCH_ZLIB
void BM_ZlibInflate8MB(benchmark::State& state)
{
    const std::vector<uint8_t>& data = eightMegabytes();
    static const std::vector<uint8_t> block = [&] {
        uLongf size = compressBound(data.size());
        std::vector<uint8_t> packed(size);
        compress2(packed.data(), &size, data.data(), data.size(), 6);
        packed.resize(size);
        return packed;
    }();
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        uLongf size = out.size();
        int rc = uncompress(out.data(), &size, block.data(), block.size());
        benchmark::DoNotOptimize(rc);
        if (rc != Z_OK || size != data.size())
            state.SkipWithError("bad stream");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(data.size()) / block.size();
}
BENCHMARK(BM_ZlibInflate8MB)->Unit(benchmark::kMillisecond);
#endif

void BM_LoadIarArgb800x600(benchmark::State& state)
{
    bool compressed = state.range(0) != 0;
    std::vector<uint8_t> pixels = imageLikePixels(800, 600);
    auto picture = image::createImageBARGB(800, 600, false);
    std::copy(pixels.begin(), pixels.end(), picture->firstRow());
    test::IarArchive archive;
    archive.entries = { test::makePlainEntry(*picture, compressed) };
    std::vector<uint8_t> bytes = test::writeIar(archive);
    for (auto _ : state) {
        auto loaded = image::loadIarFromMemory(bytes.data(), bytes.size(), 0, true);
        if (!loaded)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(loaded.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels.size()));
}
BENCHMARK(BM_LoadIarArgb800x600)->Arg(0)->Arg(1)->ArgNames({ "lz" })->Unit(benchmark::kMillisecond);

// A screen-sized layered entry (1920 x 1080 ARGB) drawn from `layers` full-screen parts (one
// LZ-compressed picture drawn again and again: each draw loads its part anew), as a game ships a
// picture and its variations. Fifteen such layers are the most one load may do.
void BM_LoadIarLayered1080p(benchmark::State& state)
{
    std::vector<uint8_t> pixels = imageLikePixels(1920, 1080);
    auto picture = image::createImageBARGB(1920, 1080, false);
    std::copy(pixels.begin(), pixels.end(), picture->firstRow());
    test::LayerCommands commands;
    for (int64_t i = 0; i < state.range(0); ++i)
        commands.draw(1);
    test::IarArchive archive;
    archive.entries = { test::makeLayeredEntry(true, 1920, 1080, commands), test::makePlainEntry(*picture, true) };
    std::vector<uint8_t> bytes = test::writeIar(archive);
    for (auto _ : state) {
        auto loaded = image::loadIarFromMemory(bytes.data(), bytes.size(), 0, false);
        if (!loaded)
            state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(loaded.get());
    }
}
BENCHMARK(BM_LoadIarLayered1080p)->Arg(4)->Arg(15)->ArgNames({ "layers" })->Unit(benchmark::kMillisecond);

// Damaged archives of a few hundred bytes that ask a load for the most work, all refused by the
// work budget. shape 0: layered 2048 x 2048 entries, each drawing the next, nested to the limit,
// loaded from the top; 1: the same loaded from entry 3, whose lower levels finish and draw before
// the budget runs out; 2: one such entry drawing and masking an empty one of its size 40 times.
void BM_RefuseIarOverBudget(benchmark::State& state)
{
    test::IarArchive archive;
    int32_t index = 0;
    if (state.range(0) < 2) {
        for (uint32_t k = 0; k < 16; ++k)
            archive.entries.push_back(test::makeLayeredEntry(true, 2048, 2048, test::LayerCommands().draw(k + 1)));
        index = state.range(0) == 0 ? 0 : 3;
    } else {
        test::LayerCommands commands;
        for (int i = 0; i < 40; ++i)
            commands.draw(1).mask(1);
        archive.entries.push_back(test::makeLayeredEntry(true, 2048, 2048, commands));
    }
    archive.entries.push_back(test::makeLayeredEntry(true, 2048, 2048, test::LayerCommands()));
    std::vector<uint8_t> bytes = test::writeIar(archive);
    for (auto _ : state) {
        auto loaded = image::loadIarFromMemory(bytes.data(), bytes.size(), index, false);
        if (loaded)
            state.SkipWithError("loaded");
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_RefuseIarOverBudget)->DenseRange(0, 2)->ArgNames({ "shape" })->Unit(benchmark::kMillisecond);

}
