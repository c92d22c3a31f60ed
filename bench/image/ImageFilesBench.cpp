// Decoding speed of the image files: LZ blocks of image-like data (MB/s of output, next to zlib's
// inflate on the same data when zlib is there) and loading an 800 x 600 ARGB IAR entry from memory.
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

}
