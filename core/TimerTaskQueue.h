#pragma once

#include "core/TimerTask.h"

namespace ruvo::core {

// A task that does nothing: the queue's list ends.
class NullTimerTask final : public TimerTask {
public:
    void run() override {}
};

// The body of the global timer queue: a due list ordered by due time, then priority (smaller
// first), then order of scheduling, and a list of tasks deferred to the next pass. Tasks are
// intrusive nodes, so the queue never allocates. Main thread only.
class TimerTaskQueue {
public:
    explicit TimerTaskQueue(ClockTime now);
    TimerTaskQueue(const TimerTaskQueue&) = delete;
    TimerTaskQueue& operator=(const TimerTaskQueue&) = delete;

    ClockTime getBaseTime() const { return m_baseTime; }
    ClockTime getPassTime() const { return m_passTime; }

    // Unlinks the task if it is scheduled, stores mode, due time, period and priority, and links it
    // into the due list. oncePerPass marks a fixed-rate task that must not catch up.
    void schedule(TimerTask& task, TimerTask::Mode mode, ClockTime due, uint64_t periodNs, int priority,
        bool oncePerPass = false);

    // Milliseconds until the first task is due, rounded up; 0 when it is due; InfiniteWaitMs when
    // the queue is empty.
    uint32_t getWaitTimeMs(ClockTime now) const;

    // Runs every task due at now (see the .cpp for the order and the re-linking rules). A task
    // whose run throws is made idle, so that it does not run again, and the exception ends the
    // pass: it is thrown on once, and the tasks still due run in the next pass.
    void runPass(ClockTime now);

    // Called by a task's destructor: a task destroyed inside its own run is not touched again.
    static void forgetRunningTask(const TimerTask* task);

    bool isEmpty() const;

private:
    int64_t key(const TimerTask& task) const { return static_cast<int64_t>(task.m_due - m_baseTime); }
    void insert(TimerTask& task);
    void appendDeferred(TimerTask& task);
    TimerTask* firstDue(ClockTime now) const;
    void finishPass(ClockTime now);

    ClockTime m_passTime;
    ClockTime m_baseTime;
    NullTimerTask m_head;
    NullTimerTask m_tail;
    NullTimerTask m_deferredHead;
    NullTimerTask m_deferredTail;
};

}
