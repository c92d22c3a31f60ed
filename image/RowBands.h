#pragma once

#include <cstdint>
#include <functional>

namespace ruvo::image {

// Runs the bands of one piece of work at once on several threads. While one is installed, the
// large blits split their rows into bands on it; each row gets the bytes it gets in one pass.
class RowBandRunner {
public:
    virtual ~RowBandRunner() = default;
    // How many threads work a run, the calling one included.
    virtual int32_t threads() const = 0;
    // Calls band(i) for every i from 0 to count - 1 and returns when all have returned. A run
    // started from inside a band runs its bands on the calling thread.
    virtual void run(int32_t count, const std::function<void(int32_t)>& band) = 0;
};

// The runner the blits use; null (the default) draws every row on the calling thread. Install it
// while no drawing runs.
void setRowBandRunner(RowBandRunner* runner);
RowBandRunner* rowBandRunner();

// Calls rows(first, end) over the rows 0 to height - 1 of a width x height piece of work: once on
// the calling thread, or in bands of at least 16 rows on the installed runner when the piece is
// large enough to pay for waking it. The bands cover every row once.
void runRowBands(int32_t width, int32_t height, const std::function<void(int32_t first, int32_t end)>& rows);

}
