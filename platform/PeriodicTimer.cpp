/*
 * Two timers share one interface: a process-wide one that gives each timer a detached thread
 * sleeping to absolute deadlines, and a test one whose callbacks run only inside fire. The
 * threaded one keeps a shared state per live id in a map under m_mutex. kill flags that state, and
 * after its last callback the thread erases the entry and marks the state ended for hasEnded and
 * waitEnded.
 */
#include "platform/PeriodicTimer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace ruvo::platform {

PeriodicTimer::~PeriodicTimer() = default;

namespace {

struct TimerThreadState {
    std::mutex mutex;
    std::condition_variable condition;
    bool killed { false };
    bool ended { false };
    std::thread::id threadId;
};

class ThreadPeriodicTimer final : public PeriodicTimer, public std::enable_shared_from_this<ThreadPeriodicTimer> {
public:
    uint32_t start(uint32_t periodMs, Callback callback) override
    {
        auto state = std::make_shared<TimerThreadState>();
        uint32_t id;
        {
            std::lock_guard lock(m_mutex);
            id = m_nextId++;
            // Ids wrap past 2^32 - 1 back to 1, so 0 stays free to mean failure.
            if (m_nextId == 0)
                m_nextId = 1;
            m_timers[id] = state;
        }
        try {
            std::unique_lock stateLock(state->mutex);
            // The thread holds the timer through shared_from_this and its own copy of the state,
            // so both outlive the map entry it erases at the end.
            std::thread thread([self = shared_from_this(), state, id, periodMs, callback = std::move(callback)] {
                self->run(*state, id, periodMs, callback);
            });
            state->threadId = thread.get_id();
            thread.detach();
        } catch (const std::system_error&) {
            std::lock_guard lock(m_mutex);
            m_timers.erase(id);
            return 0;
        }
        return id;
    }

    void kill(uint32_t id) override
    {
        std::shared_ptr<TimerThreadState> state = find(id);
        if (!state)
            return;
        {
            std::lock_guard lock(state->mutex);
            state->killed = true;
        }
        state->condition.notify_all();
    }

    void waitEnded(uint32_t id) override
    {
        std::shared_ptr<TimerThreadState> state = find(id);
        if (!state)
            return;
        std::unique_lock lock(state->mutex);
        // Waiting on its own thread, as from inside the callback, would never end, since ended is
        // set only after the callback returns.
        if (state->threadId == std::this_thread::get_id())
            return;
        state->condition.wait(lock, [&] { return state->ended; });
    }

    // The thread drops its entry after its last callback returned.
    bool hasEnded(uint32_t id) override { return !find(id); }

private:
    std::shared_ptr<TimerThreadState> find(uint32_t id)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        return it == m_timers.end() ? nullptr : it->second;
    }

    void run(TimerThreadState& state, uint32_t id, uint32_t periodMs, const Callback& callback)
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
        auto due = Clock::now() + period;
        for (;;) {
            {
                std::unique_lock lock(state.mutex);
                // Waiting on the start lock also makes sure threadId is stored before the first call.
                if (state.condition.wait_until(lock, due, [&] { return state.killed; }))
                    break;
            }
            callback(id);
            // Deadlines step by whole periods, so an overrun is caught up: with 10 ms, a callback
            // running from 10 to 35 ms is followed at once by those due at 20 and 30, then the
            // next waits for 40.
            due += period;
            // After a long stall (a suspended machine) start afresh rather than catching up.
            const auto now = Clock::now();
            if (now > due + 8 * period)
                due = now + period;
        }
        {
            // The entry goes before ended is set, so once hasEnded is true no callback of that id
            // is still running.
            std::lock_guard lock(m_mutex);
            m_timers.erase(id);
        }
        {
            std::lock_guard lock(state.mutex);
            state.ended = true;
        }
        state.condition.notify_all();
    }

    std::mutex m_mutex;
    std::map<uint32_t, std::shared_ptr<TimerThreadState>> m_timers;
    uint32_t m_nextId { 1 };
};

}

std::shared_ptr<PeriodicTimer> threadPeriodicTimer()
{
    static const std::shared_ptr<ThreadPeriodicTimer> timer = std::make_shared<ThreadPeriodicTimer>();
    return timer;
}

uint32_t VirtualPeriodicTimer::start(uint32_t, Callback callback)
{
    if (m_failing)
        return 0;
    const uint32_t id = m_nextId++;
    m_live.push_back({ id, std::move(callback) });
    return id;
}

void VirtualPeriodicTimer::kill(uint32_t id)
{
    std::erase_if(m_live, [id](const Entry& e) { return e.id == id; });
}

void VirtualPeriodicTimer::fire()
{
    // Ids are taken before any callback runs, so timers started during the round wait for the next
    // fire.
    std::vector<uint32_t> ids;
    for (const Entry& e : m_live)
        ids.push_back(e.id);
    for (uint32_t id : ids) {
        auto it = std::find_if(m_live.begin(), m_live.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_live.end())
            continue;
        Callback callback = it->callback; // the callback may kill its own timer
        callback(id);
    }
}

bool VirtualPeriodicTimer::hasEnded(uint32_t id)
{
    return std::none_of(m_live.begin(), m_live.end(), [id](const Entry& e) { return e.id == id; });
}

size_t VirtualPeriodicTimer::liveCount() const
{
    return m_live.size();
}

}
