#pragma once

#include "input/events/ManagedEvent.h"
#include "input/timers/TimerManager.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <map>
#include <memory>

namespace tyr {

class EventManager;
class NativeFunctionManager;
class VyrReader;

extern const char kTimerEventTypeName[]; // "TIMER_EVENT"

// The firings of one timer: its id and how many firings it stands for (1 or more).
struct TimerEvent final : ManagedEvent {
    TimerEvent(int32_t timerId, int32_t count) : timerId(timerId), count(count)
    {
        if (MakeProbe probe = s_makeProbe)
            probe(timerId, count);
    }
    const char* getTypeName() const override { return kTimerEventTypeName; }
    int32_t getArgument(int index) const override { return index == 0 ? timerId : index == 1 ? count : 0; }

    // Test seam: a probe called as every event is made, inside its construction, so that a test
    // can make the making fail where a failed allocation of the event would. None by default.
    using MakeProbe = void (*)(int32_t timerId, int32_t count);
    static void setMakeProbe(MakeProbe probe) { s_makeProbe = probe; }

    int32_t timerId;
    int32_t count;

private:
    static inline MakeProbe s_makeProbe = nullptr;
};

class TimerEventSource;

class TimerEventHandler final : public ManagedEventHandlerBase {
public:
    TimerEventHandler(int32_t code, int32_t count, int32_t timerId, TimerEventSource* source)
        : ManagedEventHandlerBase(code, count), m_timerId(timerId), m_source(source)
    {
    }
    ~TimerEventHandler() override;

    const char* getTypeName() const override { return kTimerEventTypeName; }
    bool accepts(const ManagedEvent& event) const override;
    int32_t timerId() const { return m_timerId; }

private:
    friend class TimerEventSource;
    int32_t m_timerId;
    TimerEventSource* m_source;
};

// Listens to one timer for the timer events: posts each firing, or counts it while the event
// manager cannot take it now and delivers the count later in one event.
class TimerEventTimer final : public Timer::Listener, public std::enable_shared_from_this<TimerEventTimer> {
public:
    TimerEventTimer(std::shared_ptr<Timer> timer, EventManager* events, int32_t pending = 0);
    ~TimerEventTimer() override;

    void onTimer(int32_t timerId, int64_t latenessNs) override;
    // Posts the pending count (when there is one) and clears it.
    void flush();

    const std::shared_ptr<Timer>& timer() const { return m_timer; }
    int32_t pendingCount() const { return m_pending; }
    void setEventManager(EventManager* events) { m_events = events; }

private:
    // Makes and posts the event of count firings (EventManager::postMadeEvent), clearing the pending
    // count once the event is made.
    void post(int32_t count);

    std::shared_ptr<Timer> m_timer;
    EventManager* m_events;
    int32_t m_pending;
};

// The event type "TIMER_EVENT": handlers per timer id, one TimerEventTimer per timer id with a
// handler, and their pending counts saved as "TEvS".
class TimerEventSource final : public ManagedEventType, public ContextHolder, public TimerManager::Listener {
public:
    // Joins the timer manager's listeners; the event manager comes later (setEventManager).
    TimerEventSource(VyrReader& reader, std::shared_ptr<TimerManager> timers);
    ~TimerEventSource() override;

    void setEventManager(EventManager* events);
    // A handler for an existing timer, or null.
    std::shared_ptr<TimerEventHandler> createHandler(int32_t code, int32_t count, int32_t timerId);
    void removeHandler(TimerEventHandler* handler);
    void onTimerRemoved(int32_t timerId) override;
    const TimerEventTimer* findTimer(int32_t timerId) const;

    const char* getTypeName() const override { return kTimerEventTypeName; }
    void writeEvent(ruvo::io::OutputStream& stream, const ManagedEvent& event) override;
    std::shared_ptr<ManagedEvent> readEvent(ruvo::io::InputStream& stream) override;
    void writeHandler(ruvo::io::OutputStream& stream, const ManagedEventHandler& handler) override;
    std::shared_ptr<ManagedEventHandler> readHandler(ruvo::io::InputStream& stream) override;
    void onManagerStateChanged() override;

    bool reset() override { return true; }
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    VyrReader& m_reader;
    std::shared_ptr<TimerManager> m_timers;
    EventManager* m_events { nullptr };
    std::map<int32_t, std::shared_ptr<TimerEventTimer>> m_timerListeners;
    std::multimap<int32_t, TimerEventHandler*> m_handlers;
};

// Commands 0x1d0 (timer event handler), 0x1d1 (create a timer), 0x1d2 (delete), 0x1d3 (start) and
// 0x1d4 (stop); all complete at once.
class TimerEventCmdExecutor final : public NoBlockCodeCmdExecutorImpl<TimerEventCmdExecutor> {
public:
    TimerEventCmdExecutor(EventManager& events, TimerEventSource& source, TimerManager& timers)
        : m_events(events), m_source(source), m_timers(timers)
    {
    }

    static const CodeCmdTableRow<TimerEventCmdExecutor>* commandTable();

private:
    void addHandler();
    void createTimer();
    void removeTimers();
    void startTimers();
    void stopTimers();
    template<typename One, typename Range, typename All>
    void forTimers(One one, Range range, All all);

    EventManager& m_events;
    TimerEventSource& m_source;
    TimerManager& m_timers;
};

// The native that adds a timer event handler and returns the key used.
void initTimerEventFunctions(NativeFunctionManager& natives, EventManager& events, TimerEventSource& source);

}
