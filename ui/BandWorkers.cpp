#include "ui/BandWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvo::screen2d {

namespace {

// Set while this thread runs a band: a run started there goes on this thread, since the pool's
// other threads may all be waiting for the band to end.
thread_local bool t_inBand = false;

struct BandScope {
    bool saved = t_inBand;
    BandScope() { t_inBand = true; }
    ~BandScope() { t_inBand = saved; }
};

std::mutex g_blitPoolMutex;
int32_t g_blitPoolUsers = 0;

// Waking a sleeping thread costs tens of microseconds (far more on some virtual machines), about what a
// band of a frame takes. So a worker that ran out of bands watches for the next run for a while before it
// sleeps (a frame's runs come back to back: repaint blits, 3D triangles, presentation), and the thread
// that started a run watches for its last bands to end before it sleeps.
constexpr auto kWorkerWatch = std::chrono::microseconds(300);
constexpr auto kCallerWatch = std::chrono::milliseconds(2);

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Calls done() until it returns true or the time is up; true when it did.
template<class Done>
bool watch(std::chrono::steady_clock::duration limit, Done&& done)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
    }
}

}

struct BandWorkers::State {
    std::mutex runMutex; // one run at a time
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int32_t)>* band { nullptr };
    int32_t count { 0 };
    int32_t next { 0 };
    std::atomic<int32_t> pending { 0 };
    // Changed under the mutex; read without it while watching.
    std::atomic<uint64_t> generation { 0 };
    std::atomic<bool> stop { false };
    std::vector<std::thread> workers;

    // Takes and runs bands of the current run until none is left; the lock is held on entry and
    // on return.
    void drain(std::unique_lock<std::mutex>& lock)
    {
        while (band && next < count) {
            int32_t i = next++;
            const auto* f = band;
            lock.unlock();
            {
                BandScope scope;
                (*f)(i);
            }
            lock.lock();
            if (--pending == 0)
                done.notify_all();
        }
    }
};

BandWorkers::BandWorkers(int32_t threads)
    : m_threads(std::max<int32_t>(1, threads))
    , m_state(std::make_unique<State>())
{
    m_state->workers.reserve(static_cast<size_t>(m_threads - 1));
    for (int32_t i = 1; i < m_threads; ++i)
        m_state->workers.emplace_back([this] { work(); });
}

BandWorkers::~BandWorkers()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    for (std::thread& t : m_state->workers)
        t.join();
}

void BandWorkers::work()
{
    State& s = *m_state;
    uint64_t seen = 0;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (!s.stop && s.generation == seen) {
            lock.unlock();
            watch(kWorkerWatch, [&] { return s.stop || s.generation.load(std::memory_order_relaxed) != seen; });
            lock.lock();
        }
        s.wake.wait(lock, [&] { return s.stop || s.generation != seen; });
        if (s.stop)
            return;
        seen = s.generation;
        s.drain(lock);
    }
}

void BandWorkers::run(int32_t count, const std::function<void(int32_t)>& band)
{
    if (count <= 0)
        return;
    if (m_threads == 1 || count == 1 || t_inBand) {
        for (int32_t i = 0; i < count; ++i)
            band(i);
        return;
    }
    State& s = *m_state;
    std::lock_guard turn(s.runMutex);
    std::unique_lock lock(s.mutex);
    s.band = &band;
    s.count = count;
    s.next = 0;
    s.pending = count;
    ++s.generation;
    s.wake.notify_all();
    s.drain(lock);
    if (s.pending != 0) {
        lock.unlock();
        watch(kCallerWatch, [&] { return s.pending.load(std::memory_order_relaxed) == 0; });
        lock.lock();
    }
    s.done.wait(lock, [&] { return s.pending == 0; });
    s.band = nullptr;
    s.count = 0;
}

BandWorkers& BandWorkers::shared()
{
    static BandWorkers pool([] {
        unsigned cpus = std::thread::hardware_concurrency();
        return static_cast<int32_t>(std::clamp(cpus, 1u, 8u));
    }());
    return pool;
}

SharedPoolForBlits::SharedPoolForBlits()
{
    std::lock_guard lock(g_blitPoolMutex);
    if (g_blitPoolUsers++ == 0)
        image::setRowBandRunner(&BandWorkers::shared());
}

SharedPoolForBlits::~SharedPoolForBlits()
{
    std::lock_guard lock(g_blitPoolMutex);
    if (--g_blitPoolUsers == 0)
        image::setRowBandRunner(nullptr);
}

}
