#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace ruvo::screen2d {

// A small pool of worker threads that run the bands of one piece of work: run calls band(i) for
// every i from 0 to count - 1, on the workers and on the calling thread, and returns when all have
// returned. The threads start with the pool and wait between runs. Runs from several threads take
// turns. Bands must not throw.
class BandWorkers {
public:
    // threads: how many threads work a run, the calling one included (at least 1; 1 runs every
    // band on the caller).
    explicit BandWorkers(int32_t threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int32_t threads() const { return m_threads; }
    void run(int32_t count, const std::function<void(int32_t)>& band);

    // The process's pool, started on first use with one thread per CPU (at most 8).
    static BandWorkers& shared();

private:
    struct State;
    void work();

    int32_t m_threads;
    std::unique_ptr<State> m_state;
};

}
