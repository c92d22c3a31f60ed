#include "core/TimerTaskQueue.h"

#include "core/MainLoopTimeWaitObject.h"

namespace ruvo::core {

namespace {

// The task each pass is running, innermost pass first (a task's run may run a pass of its own,
// as a modal loop does). The destructor of a task clears its entry, so that a pass whose task
// destroyed itself and then threw does not touch it.
struct RunningTask {
    TimerTask* task;
    RunningTask* outer;
};
RunningTask* s_running = nullptr;

class RunningTaskEntry {
public:
    explicit RunningTaskEntry(TimerTask* task)
        : m_entry { task, s_running }
    {
        s_running = &m_entry;
    }
    ~RunningTaskEntry() { s_running = m_entry.outer; }
    RunningTaskEntry(const RunningTaskEntry&) = delete;
    RunningTaskEntry& operator=(const RunningTaskEntry&) = delete;

    TimerTask* task() const { return m_entry.task; }

private:
    RunningTask m_entry;
};

}

void TimerTaskQueue::forgetRunningTask(const TimerTask* task)
{
    for (RunningTask* entry = s_running; entry; entry = entry->outer) {
        if (entry->task == task)
            entry->task = nullptr;
    }
}

TimerTaskQueue::TimerTaskQueue(ClockTime now)
    : m_passTime(now)
    , m_baseTime(now)
{
    m_head.m_next = &m_tail;
    m_tail.m_prev = &m_head;
    m_deferredHead.m_next = &m_deferredTail;
    m_deferredTail.m_prev = &m_deferredHead;
}

bool TimerTaskQueue::isEmpty() const
{
    return m_head.m_next == &m_tail && m_deferredHead.m_next == &m_deferredTail;
}

void TimerTaskQueue::schedule(TimerTask& task, TimerTask::Mode mode, ClockTime due, uint64_t periodNs,
    int priority, bool oncePerPass)
{
    if (task.m_mode != TimerTask::Mode::Idle)
        task.unlink();
    task.m_mode = mode;
    task.m_priority = priority;
    task.m_due = due;
    task.m_period = periodNs;
    task.m_oncePerPass = oncePerPass;
    insert(task);
}

// Before the first task that is due later, or at the same time with a larger priority value: so
// equal keys keep the order of scheduling.
void TimerTaskQueue::insert(TimerTask& task)
{
    int64_t k = key(task);
    TimerTask* p = m_head.m_next;
    while (p != &m_tail) {
        int64_t pk = key(*p);
        if (pk > k || (pk == k && p->m_priority > task.m_priority))
            break;
        p = p->m_next;
    }
    task.m_next = p;
    task.m_prev = p->m_prev;
    p->m_prev->m_next = &task;
    p->m_prev = &task;
}

void TimerTaskQueue::appendDeferred(TimerTask& task)
{
    TimerTask* last = m_deferredTail.m_prev;
    task.m_prev = last;
    task.m_next = &m_deferredTail;
    last->m_next = &task;
    m_deferredTail.m_prev = &task;
}

TimerTask* TimerTaskQueue::firstDue(ClockTime now) const
{
    TimerTask* first = m_head.m_next;
    if (first == &m_tail)
        return nullptr;
    if (key(*first) > static_cast<int64_t>(now - m_baseTime))
        return nullptr;
    return first;
}

uint32_t TimerTaskQueue::getWaitTimeMs(ClockTime now) const
{
    TimerTask* first = m_head.m_next;
    if (first == &m_tail)
        return InfiniteWaitMs;
    int64_t d = static_cast<int64_t>(first->m_due - now);
    if (d <= 0)
        return 0;
    return static_cast<uint32_t>((static_cast<uint64_t>(d) + 999999u) / 1000000u);
}

// Runs every task due at now, earliest first. Each task is re-linked for its mode before it
// runs, so run may reschedule, cancel or destroy it. A fixed-rate task that is still due after
// advancing runs again in the same pass (catch-up); repeat-after-run tasks with period 0 and
// fixed-rate tasks asked for with period 0 wait in the deferred list until the pass ends, so
// they run once per pass. A run that throws ends the pass (see the header).
void TimerTaskQueue::runPass(ClockTime now)
{
    if (static_cast<int64_t>(now - m_baseTime) < 0)
        return;
    m_passTime = now;

    // Whatever run throws, the pass still ends: the base time moves on and the deferred tasks
    // return to the due list.
    struct PassEnd {
        TimerTaskQueue& queue;
        ClockTime now;
        ~PassEnd() { queue.finishPass(now); }
    } passEnd { *this, now };

    while (TimerTask* task = firstDue(now)) {
        task->m_lastRun = m_passTime;
        task->m_lastDue = task->m_due;
        if (static_cast<int64_t>(task->m_due - m_baseTime) > 0)
            m_baseTime = task->m_due;
        switch (task->m_mode) {
        case TimerTask::Mode::FixedRate:
            task->unlink();
            task->m_due += task->m_period;
            if (task->m_oncePerPass)
                appendDeferred(*task);
            else
                insert(*task);
            break;
        case TimerTask::Mode::RepeatAfterRun:
            task->unlink();
            task->m_due = m_passTime + task->m_period;
            if (task->m_period != 0)
                insert(*task);
            else
                appendDeferred(*task);
            break;
        case TimerTask::Mode::Idle:
            break;
        default:
            task->m_mode = TimerTask::Mode::Idle;
            task->unlink();
            break;
        }
        RunningTaskEntry running(task);
        try {
            task->run();
        } catch (...) {
            // Whatever state the task was left in, it would only throw again: it stays idle until
            // its owner schedules it anew.
            if (TimerTask* alive = running.task())
                alive->cancel();
            throw;
        }
    }
}

void TimerTaskQueue::finishPass(ClockTime now)
{
    m_baseTime = now;
    while (m_deferredHead.m_next != &m_deferredTail) {
        TimerTask* task = m_deferredHead.m_next;
        task->unlink();
        insert(*task);
    }
}

}
