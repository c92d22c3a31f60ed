#pragma once

#include "core/TimerTask.h"
#include "scenario/ContextHolder.h"
#include "scenario/PauseState.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tyr {

class NativeFunctionManager;

// A numbered script timer on the global timer queue: it fires once after its delay, or repeatedly
// at its interval (at a fixed rate, or counted from each run), and calls its listeners. It only
// keeps time; the timer events and the functional timer handlers listen. A listener that throws
// is told of (the first time to the player, MainLoop::reportHandledError; later to the log) and
// the firing goes on to the other listeners: the timer keeps running. Main thread only.
class Timer final : public ruvo::core::TimerTask, public std::enable_shared_from_this<Timer> {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // The lateness is how long after its due time the run came, in nanoseconds (0 or more).
        virtual void onTimer(int32_t timerId, int64_t latenessNs) = 0;
    };

    // A negative delay becomes 0; an interval below 1 makes a one-shot timer. Created stopped.
    Timer(int32_t id, int32_t delayMs, int32_t intervalMs, bool fixedRate);
    ~Timer() override;

    // Appends unless present; listeners are not owned.
    void addListener(Listener* listener);
    // Also keeps a listener that is being called right now from being called afterwards.
    void removeListener(Listener* listener);

    // Schedules from the queue's base time (the due time of the task being run); nothing when running.
    void start();
    void stop();
    // Keeps the time left and leaves the queue; resume schedules the rest.
    void pause();
    void resume();
    // Puts a running timer back on the queue with the time left, as a load does.
    void startWithRemaining(int64_t remainingNs);

    void run() override;

    int32_t id() const { return m_id; }
    int32_t delay() const { return m_delay; }
    int32_t interval() const { return m_interval; }
    bool isFixedRate() const { return m_fixedRate; }
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    // Time left until the next due time, from the queue's base time now (kept while paused).
    int64_t remainingNs() const;

private:
    void schedule(uint64_t firstNs);
    void listenerFailed(const std::string& what);
    uint64_t periodNs() const { return uint64_t(uint32_t(m_interval)) * 1000000u; }

    int32_t m_id;
    int32_t m_delay;
    int32_t m_interval;
    bool m_fixedRate;
    bool m_running { false };
    bool m_paused { false };
    int64_t m_remaining { 0 };
    std::vector<Listener*> m_listeners;
    // The copy being called by run, or null.
    std::vector<Listener*>* m_calling { nullptr };
    bool m_failureTold { false };
};

// Owns the script timers by id, stands them still while the game is paused, tells its listeners
// when a timer goes, and saves the timers with the game ("TIMM").
class TimerManager final : public PauseListener, public ContextHolder {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // After the timer left the map (deleted, replaced or cleared).
        virtual void onTimerRemoved(int32_t timerId) = 0;
    };

    TimerManager();
    ~TimerManager() override;

    std::shared_ptr<Timer> find(int32_t id) const;
    // Replaces a timer of the same id (its listeners are told) by a new, stopped one.
    void create(int32_t id, int32_t delayMs, int32_t intervalMs, bool fixedRate);
    void remove(int32_t id);
    void removeRange(int32_t first, int32_t last);
    void removeAll();
    void start(int32_t id);
    void startRange(int32_t first, int32_t last);
    void startAll();
    void stop(int32_t id);
    void stopRange(int32_t first, int32_t last);
    void stopAll();
    size_t timerCount() const { return m_timers.size(); }

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    void onPause(const PauseEvent& event) override;
    void onResume(const PauseEvent& event) override;

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    void eraseAndTell(int32_t id);
    template<typename Action>
    void forRange(int32_t first, int32_t last, Action action);

    std::map<int32_t, std::shared_ptr<Timer>> m_timers;
    std::vector<Listener*> m_listeners;
};

// The four timer natives: create, remove, start and stop.
void initTimerFunctions(NativeFunctionManager& natives, TimerManager& manager);

}
