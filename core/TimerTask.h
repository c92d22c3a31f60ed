#pragma once

#include "core/Clock.h"

#include <cstdint>

namespace ruvo::core {

class TimerTaskQueue;

// A node of the global timer queue, run on the main thread when due. A task is linked into the
// queue exactly while its mode is not Idle; scheduling an already scheduled task moves it, and
// destroying a task takes it out of the queue.
//
// Inside run the task may reschedule or cancel itself (or any other task), or destroy itself:
// the queue has already re-linked it for its mode before calling run and does not touch it after.
// A run that throws leaves the task idle (it is not run again until it is scheduled anew), and the
// exception reaches the one who runs the queue.
class TimerTask {
public:
    enum class Mode : int {
        Idle = 0,
        OneShot = 1,
        FixedRate = 2,      // the due time advances by the period before each run
        RepeatAfterRun = 3, // the next due time is the pass time of the run plus the period
    };

    TimerTask() = default;
    virtual ~TimerTask();
    TimerTask(const TimerTask&) = delete;
    TimerTask& operator=(const TimerTask&) = delete;

    virtual void run() = 0;

    // The scheduling forms. A null task schedules nothing. "Clock" is a fresh getClockTimeNs
    // reading, "base" the queue's base time (see getTimerBaseTimeNs).
    // Once at clock + delay; a delay of 0 runs the task on the next pass of the queue.
    static void scheduleAfter(TimerTask* task, uint32_t delayMs);
    static void scheduleAfterNs(TimerTask* task, uint64_t delayNs);
    // First at clock + delay, then period after each run; tasks due together run by priority.
    // A period of 0 runs the task once per pass.
    static void scheduleRepeatAfter(TimerTask* task, uint32_t delayMs, uint32_t periodMs, int priority);
    // First at clock + delay, then every period counted from the previous due time; a queue that runs
    // late catches up on every missed period. A period of 0 runs the task once per pass.
    static void scheduleFixedRateAfter(TimerTask* task, uint32_t delayMs, uint32_t periodMs);
    static void scheduleAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs);
    static void scheduleRepeatAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs, uint64_t periodNs);
    static void scheduleFixedRateAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs, uint64_t periodNs);
    // Fixed rate at 60 per second, the first run one frame from now.
    static void scheduleEveryFrame(TimerTask* task);

    static constexpr uint64_t FramePeriodNs = 16666667;

    // Makes the task idle and takes it out of the queue; an idle task is left alone.
    void cancel();

    Mode getMode() const { return m_mode; }
    bool isScheduled() const { return m_mode != Mode::Idle; }
    int getPriority() const { return m_priority; }
    ClockTime getDueTime() const { return m_due; }
    uint64_t getPeriodNs() const { return m_period; }
    // The due time of the current or latest run, and the pass time at which it ran; their
    // difference is how far the queue runs behind.
    ClockTime getLastDueTime() const { return m_lastDue; }
    ClockTime getLastRunTime() const { return m_lastRun; }

private:
    friend class TimerTaskQueue;

    void unlink();

    Mode m_mode { Mode::Idle };
    int m_priority { 0 };
    ClockTime m_due { 0 };
    uint64_t m_period { 1000 };
    TimerTask* m_next { nullptr };
    TimerTask* m_prev { nullptr };
    ClockTime m_lastDue { 0 };
    ClockTime m_lastRun { 0 };
    // A fixed-rate task asked for with period 0: runs at most once per pass instead of catching up
    // in 1 ns steps.
    bool m_oncePerPass { false };
};

// The queue's base time: during a pass the due time of the task being run (when later than the
// previous base), otherwise the clock time of the latest pass. Creates the queue on first use.
ClockTime getTimerBaseTimeNs();
// The clock time at which the latest pass of the queue began.
ClockTime getTimerPassTimeNs();

}
