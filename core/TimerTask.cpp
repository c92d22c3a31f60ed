/*
 * Front-end scheduling calls for timer tasks. Each form turns its arguments into an absolute due
 * time in nanoseconds, measured from either a fresh clock reading or the global queue's base time.
 * It then hands mode, period and priority to that queue, which links the task and runs it.
 * Millisecond forms are widened to nanoseconds first.
 */
#include "core/TimerTask.h"

#include "core/GlobalTimerTaskManager.h"

namespace ruvo::core {

namespace {

TimerTaskQueue& globalQueue()
{
    return GlobalTimerTaskManager::getInstance().queue();
}

void scheduleFromClock(TimerTask* task, TimerTask::Mode mode, uint64_t delayNs, uint64_t periodNs,
    int priority, bool oncePerPass = false)
{
    // A null task is ignored before the queue is touched.
    if (!task)
        return;
    TimerTaskQueue& queue = globalQueue();
    queue.schedule(*task, mode, getClockTimeNs() + delayNs, periodNs, priority, oncePerPass);
}

void scheduleFromBase(TimerTask* task, TimerTask::Mode mode, uint64_t offsetNs, uint64_t periodNs,
    bool oncePerPass = false)
{
    if (!task)
        return;
    TimerTaskQueue& queue = globalQueue();
    // The base-time forms always use priority 0.
    queue.schedule(*task, mode, queue.getBaseTime() + offsetNs, periodNs, 0, oncePerPass);
}

uint64_t msToNs(uint32_t ms)
{
    // Widened before the multiply: 5000 ms gives 5,000,000,000 ns, which would overflow 32 bits.
    return static_cast<uint64_t>(ms) * 1000000u;
}

}

TimerTask::~TimerTask()
{
    // Unlinking first keeps the queue from pointing at a dead node. Forgetting the running entry
    // then stops a pass still inside this task's run from cancelling it after a throw.
    cancel();
    TimerTaskQueue::forgetRunningTask(this);
}

void TimerTask::unlink()
{
    // Needs both neighbours. Callers reach this only for a scheduled task, which always sits
    // between list nodes, the queue's head and tail at the least.
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
    m_next = nullptr;
    m_prev = nullptr;
}

void TimerTask::cancel()
{
    if (m_mode == Mode::Idle)
        return;
    m_mode = Mode::Idle;
    unlink();
}

void TimerTask::scheduleAfter(TimerTask* task, uint32_t delayMs)
{
    scheduleFromClock(task, Mode::OneShot, msToNs(delayMs), 0, 0);
}

void TimerTask::scheduleAfterNs(TimerTask* task, uint64_t delayNs)
{
    scheduleFromClock(task, Mode::OneShot, delayNs, 0, 0);
}

void TimerTask::scheduleRepeatAfter(TimerTask* task, uint32_t delayMs, uint32_t periodMs, int priority)
{
    scheduleFromClock(task, Mode::RepeatAfterRun, msToNs(delayMs), msToNs(periodMs), priority);
}

// A period of 0 is stored as 1 ns; the task then runs once per pass rather than catching up a
// million times per millisecond of lateness.
void TimerTask::scheduleFixedRateAfter(TimerTask* task, uint32_t delayMs, uint32_t periodMs)
{
    bool zero = periodMs == 0;
    scheduleFromClock(task, Mode::FixedRate, msToNs(delayMs), zero ? 1 : msToNs(periodMs), 0, zero);
}

void TimerTask::scheduleAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs)
{
    scheduleFromBase(task, Mode::OneShot, offsetNs, 0);
}

void TimerTask::scheduleRepeatAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs, uint64_t periodNs)
{
    scheduleFromBase(task, Mode::RepeatAfterRun, offsetNs, periodNs);
}

void TimerTask::scheduleFixedRateAtBaseOffsetNs(TimerTask* task, uint64_t offsetNs, uint64_t periodNs)
{
    bool zero = periodNs == 0;
    scheduleFromBase(task, Mode::FixedRate, offsetNs, zero ? 1 : periodNs, zero);
}

void TimerTask::scheduleEveryFrame(TimerTask* task)
{
    // Delay and period are both one frame, so the first run is one frame from now and a late queue
    // catches up frame by frame.
    scheduleFromClock(task, Mode::FixedRate, FramePeriodNs, FramePeriodNs, 0);
}

ClockTime getTimerBaseTimeNs()
{
    return globalQueue().getBaseTime();
}

ClockTime getTimerPassTimeNs()
{
    return globalQueue().getPassTime();
}

}
