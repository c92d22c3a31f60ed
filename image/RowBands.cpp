#include "image/RowBands.h"

#include <algorithm>
#include <atomic>

namespace ruvo::image {

namespace {

std::atomic<RowBandRunner*> g_runner { nullptr };

// Below this many pixels a blit takes about as long as waking the threads.
constexpr int64_t MinPixels = 64 * 1024;
constexpr int32_t MinBandRows = 16;
// Two bands per thread balance a pool whose threads share the processors with other work.
constexpr int64_t BandsPerThread = 2;

}

void setRowBandRunner(RowBandRunner* runner)
{
    g_runner.store(runner, std::memory_order_release);
}

RowBandRunner* rowBandRunner()
{
    return g_runner.load(std::memory_order_acquire);
}

void runRowBands(int32_t width, int32_t height, const std::function<void(int32_t first, int32_t end)>& rows)
{
    if (width <= 0 || height <= 0)
        return;
    RowBandRunner* runner = rowBandRunner();
    const int64_t bands = runner && int64_t { width } * height >= MinPixels
        ? std::min<int64_t>(int64_t { runner->threads() } * BandsPerThread, height / MinBandRows)
        : 1;
    if (bands <= 1) {
        rows(0, height);
        return;
    }
    runner->run(static_cast<int32_t>(bands), [&rows, height, bands](int32_t i) {
        rows(static_cast<int32_t>(height * i / bands), static_cast<int32_t>(height * (i + 1) / bands));
    });
}

}
