#pragma once

#include "image/RowBands.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::screen2d {

// A small pool of worker threads that run the bands of one piece of work: run calls band(i) for
// every i from 0 to count - 1, on the workers and on the calling thread, and returns when all have
// returned. The threads start with the first run that needs them and sleep between runs; one that
// had nothing to do for idleMs ends, and the next run starts it again, so a game waiting for the
// player keeps no idle workers. Runs from several threads take turns; a run started inside a band
// (of any pool) runs on the calling thread. Bands must not throw.
class BandWorkers final : public image::RowBandRunner {
public:
    static constexpr int32_t DefaultIdleMs = 500;

    // threads: how many threads work a run, the calling one included (at least 1; 1 runs every
    // band on the caller).
    explicit BandWorkers(int32_t threads, int32_t idleMs = DefaultIdleMs);
    ~BandWorkers() override;
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int32_t threads() const override { return m_threads; }
    void run(int32_t count, const std::function<void(int32_t)>& band) override;
    // Worker threads that exist now (not counting callers).
    int32_t liveWorkers() const;

    // The process's pool, started on first use with one thread per CPU (at most 8).
    static BandWorkers& shared();

private:
    struct State;
    void work(size_t slot, uint64_t seen);

    int32_t m_threads;
    int32_t m_idleMs;
    std::unique_ptr<State> m_state;
};

// While at least one of these lives, the image library's large blits run in bands on the shared
// pool (the screen holds one, so that the repaint of its back buffer uses every processor).
class SharedPoolForBlits {
public:
    SharedPoolForBlits();
    ~SharedPoolForBlits();
    SharedPoolForBlits(const SharedPoolForBlits&) = delete;
    SharedPoolForBlits& operator=(const SharedPoolForBlits&) = delete;
};

}
