#include "ui/BandWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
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

// The thread that started a run watches its last bands end for a short while before it sleeps:
// they are under way on the workers, and waking the caller would cost about as much. Workers never
// watch: between runs (and between frames) they sleep.
constexpr auto kCallerWatch = std::chrono::microseconds(50);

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
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    const std::function<void(int32_t)>* band { nullptr };
    int32_t count { 0 };
    int32_t next { 0 };
    std::atomic<int32_t> pending { 0 };
    uint64_t generation { 0 };
    bool stop { false };
    // One slot per worker; a worker that ended for want of work marks its slot, and the next run
    // joins that thread and starts a new one there.
    struct Slot {
        std::thread thread;
        bool live { false };
    };
    std::vector<Slot> slots;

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

BandWorkers::BandWorkers(int32_t threads, int32_t idleMs)
    : m_threads(std::max<int32_t>(1, threads))
    , m_idleMs(std::max<int32_t>(0, idleMs))
    , m_state(std::make_unique<State>())
{
    m_state->slots.resize(static_cast<size_t>(m_threads - 1));
}

BandWorkers::~BandWorkers()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stop = true;
    }
    m_state->wake.notify_all();
    for (State::Slot& slot : m_state->slots) {
        if (slot.thread.joinable())
            slot.thread.join();
    }
}

int32_t BandWorkers::liveWorkers() const
{
    std::lock_guard lock(m_state->mutex);
    return static_cast<int32_t>(std::count_if(m_state->slots.begin(), m_state->slots.end(),
        [](const State::Slot& slot) { return slot.live; }));
}

void BandWorkers::work(size_t slot, uint64_t seen)
{
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    for (;;) {
        bool woken = s.wake.wait_for(lock, std::chrono::milliseconds(m_idleMs),
            [&] { return s.stop || s.generation != seen; });
        if (s.stop)
            break;
        if (!woken)
            break; // nothing to do for a while: end, the next run starts the thread again
        seen = s.generation;
        s.drain(lock);
    }
    s.slots[slot].live = false;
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
    // Workers for at most count - 1 bands beside the caller's.
    const size_t wanted = std::min(s.slots.size(), static_cast<size_t>(count - 1));
    for (size_t i = 0; i < wanted; ++i) {
        State::Slot& slot = s.slots[i];
        if (slot.live)
            continue;
        if (slot.thread.joinable())
            slot.thread.join(); // it has ended, or is just returning from work
        try {
            slot.thread = std::thread([this, i, seen = s.generation] { work(i, seen); });
            slot.live = true;
        } catch (const std::system_error&) {
            break; // no more threads: the caller and the live workers take every band
        }
    }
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
