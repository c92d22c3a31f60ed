/*
 * Tests the global timer task manager against a fake clock. Tasks are scheduled through static
 * calls, and each process() pass runs every task that is due, ordered by due time, then priority,
 * then scheduling order. The tests cover the rounding of the wait time, catch-up for fixed-rate
 * tasks, zero-period tasks, queue changes made from inside run(), and tasks that throw. Clock
 * times are nanoseconds, and SetUp runs a pass so that the base time starts at the fake clock's
 * present.
 */
#include "core/GlobalTimerTaskManager.h"
#include "core/TimerTask.h"
#include "tests/support/core/FakeClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using ruvo::core::ClockTime;
using ruvo::core::GlobalTimerTaskManager;
using ruvo::core::InfiniteWaitMs;
using ruvo::core::TimerTask;
using ruvo::test::FakeClock;

namespace {

// Nanoseconds in one millisecond.
constexpr uint64_t Ms = 1000000;

class LoggingTask final : public TimerTask {
public:
    LoggingTask(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void run() override
    {
        m_log.push_back(m_name);
        ++runs;
        // Records the due time this run was scheduled for, which can differ from the clock's
        // current time.
        dues.push_back(getLastDueTime());
        if (body)
            body(*this);
    }

    int runs { 0 };
    std::vector<ClockTime> dues;
    std::function<void(LoggingTask&)> body;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class TimerTaskTest : public testing::Test {
protected:
    void SetUp() override
    {
        FakeClock::install();
        pass(); // base time = now
    }
    void pass() { GlobalTimerTaskManager::getInstance().process(); }
    // Asks how long the loop may sleep as of the fake clock's current time.
    uint32_t waitMs() { return GlobalTimerTaskManager::getInstance().getWaitTimeMs(FakeClock::nowNs()); }

    std::vector<std::string> log;
};

}

TEST_F(TimerTaskTest, DueTimeThenPriorityThenOrderOfScheduling)
{
    // Due at +3 ms: d. Due at +5 ms: a (priority 1), b and c (priority 0). Due at +6 ms: late
    // (priority -5). At an equal due time the lower priority value runs first, and late runs last
    // because of its time alone.
    LoggingTask a("a", log), b("b", log), c("c", log), d("d", log), late("late", log);
    TimerTask::scheduleRepeatAfter(&late, 6, 100, -5);
    TimerTask::scheduleRepeatAfter(&a, 5, 100, 1);
    TimerTask::scheduleRepeatAfter(&b, 5, 100, 0);
    TimerTask::scheduleRepeatAfter(&c, 5, 100, 0);
    TimerTask::scheduleAfter(&d, 3);
    // Rescheduling moves a task: b goes behind c.
    TimerTask::scheduleRepeatAfter(&b, 5, 100, 0);
    EXPECT_EQ(waitMs(), 3u);
    FakeClock::advanceMs(6);
    pass();
    EXPECT_EQ(log, (std::vector<std::string> { "d", "c", "b", "a", "late" }));
    EXPECT_FALSE(d.isScheduled());
    // a repeats, so it stays scheduled, while the one-shot d does not.
    EXPECT_TRUE(a.isScheduled());
}

TEST_F(TimerTaskTest, WaitTimeIsRoundedUpToMilliseconds)
{
    LoggingTask t("t", log);
    EXPECT_EQ(waitMs(), InfiniteWaitMs);
    const struct {
        uint64_t offsetNs;
        uint32_t waitMs;
    } cases[] = { { 0, 0 }, { 1, 1 }, { Ms, 1 }, { Ms + 1, 2 }, { 250 * Ms, 250 } };
    for (auto& c : cases) {
        // The offset is measured from the base time, which SetUp set to the fake clock's present.
        TimerTask::scheduleAtBaseOffsetNs(&t, c.offsetNs);
        EXPECT_EQ(waitMs(), c.waitMs) << c.offsetNs;
    }
    t.cancel();
    EXPECT_EQ(waitMs(), InfiniteWaitMs);
}

TEST_F(TimerTaskTest, LateFixedRateTaskCatchesUpOnEveryMissedPeriod)
{
    LoggingTask t("t", log);
    TimerTask::scheduleFixedRateAfter(&t, 10, 10);
    ClockTime first = t.getDueTime();
    // The clock ends 41 ms past scheduling, so the dues at 10, 20, 30 and 40 ms have all passed.
    // Each is run once, in order, during this pass.
    FakeClock::advanceMs(10 + 3 * 10 + 1);
    pass();
    EXPECT_EQ(t.dues, (std::vector<ClockTime> { first, first + 10 * Ms, first + 20 * Ms, first + 30 * Ms }));
    EXPECT_EQ(t.getLastRunTime(), FakeClock::nowNs());
    EXPECT_EQ(t.getDueTime(), first + 40 * Ms);
    // The next due time is 50 ms, and 50 - 41 leaves 9 ms to wait.
    EXPECT_EQ(waitMs(), 9u);
}

TEST_F(TimerTaskTest, ZeroPeriodsRunOncePerPassAndKeepTheLoopAwake)
{
    const struct {
        const char* name;
        std::function<void(TimerTask*)> schedule;
    } cases[] = {
        { "repeat after run", [](TimerTask* t) { TimerTask::scheduleRepeatAfter(t, 0, 0, 0); } },
        { "fixed rate", [](TimerTask* t) { TimerTask::scheduleFixedRateAfter(t, 0, 0); } },
        { "fixed rate from base", [](TimerTask* t) { TimerTask::scheduleFixedRateAtBaseOffsetNs(t, 0, 0); } },
    };
    // Zero-period tasks run once per pass however late it is, and the wait stays at 0 while they
    // are scheduled.
    for (auto& c : cases) {
        LoggingTask t(c.name, log);
        c.schedule(&t);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(waitMs(), 0u) << c.name;
            FakeClock::advanceMs(50); // a late pass must not catch up
            pass();
            EXPECT_EQ(t.runs, i) << c.name;
        }
        EXPECT_TRUE(t.isScheduled()) << c.name;
    }
}

TEST_F(TimerTaskTest, FixedRatePeriodZeroIsStoredAsOneNanosecond)
{
    LoggingTask t("t", log);
    TimerTask::scheduleFixedRateAfter(&t, 5, 0);
    // A fixed-rate period of 0 is stored as 1 ns, and scheduleEveryFrame sets FramePeriodNs and
    // makes the task due one frame from now.
    EXPECT_EQ(t.getPeriodNs(), 1u);
    TimerTask::scheduleEveryFrame(&t);
    EXPECT_EQ(t.getPeriodNs(), TimerTask::FramePeriodNs);
    EXPECT_EQ(t.getDueTime(), FakeClock::nowNs() + TimerTask::FramePeriodNs);
}

TEST_F(TimerTaskTest, TasksChangeTheQueueFromInsideRun)
{
    LoggingTask again("again", log), cancelsOther("cancels", log), victim("victim", log), selfCancel("self", log),
        adds("adds", log), added("added", log);
    auto* doomed = new LoggingTask("doomed", log);

    // A one-shot task that reschedules itself with delay 0 runs again while the clock stands still.
    again.body = [](LoggingTask& t) {
        if (t.runs < 3)
            TimerTask::scheduleAfter(&t, 0);
    };
    cancelsOther.body = [&](LoggingTask&) { victim.cancel(); };
    selfCancel.body = [](LoggingTask& t) { t.cancel(); };
    adds.body = [&](LoggingTask&) { TimerTask::scheduleAfter(&added, 0); };
    doomed->body = [](LoggingTask& t) { delete &t; };

    TimerTask::scheduleAfter(&again, 1);
    TimerTask::scheduleAfter(&cancelsOther, 1);
    TimerTask::scheduleAfter(&victim, 1);
    TimerTask::scheduleRepeatAfter(&selfCancel, 1, 0, 0);
    TimerTask::scheduleAfter(&adds, 1);
    TimerTask::scheduleRepeatAfter(doomed, 1, 1, 0);
    FakeClock::advanceMs(1);
    pass();
    // Trace: again reschedules itself at the present, behind the tasks already due. cancels
    // removes victim before it can run, self cancels its own repeat, adds queues added, and doomed
    // frees itself and is not touched again. again's second run comes before added, which was
    // queued later, and its third run comes last, all in one pass.
    EXPECT_EQ(log, (std::vector<std::string> { "again", "cancels", "self", "adds", "doomed", "again", "added", "again" }));
    // Nothing is left: victim and self were cancelled, doomed is gone, and again stopped after
    // three runs.
    EXPECT_EQ(waitMs(), InfiniteWaitMs);
    pass();
    EXPECT_EQ(selfCancel.runs, 1);
}

TEST_F(TimerTaskTest, ThrowingTaskLeavesTheQueueConsistent)
{
    LoggingTask thrower("thrower", log), zero("zero", log);
    thrower.body = [](LoggingTask&) { throw std::runtime_error("task failed"); };
    TimerTask::scheduleRepeatAfter(&zero, 0, 0, 0);
    TimerTask::scheduleAfter(&thrower, 1);
    FakeClock::advanceMs(1);
    EXPECT_THROW(pass(), std::runtime_error);
    // The base time moves to the present even though the pass threw.
    EXPECT_EQ(ruvo::core::getTimerBaseTimeNs(), FakeClock::nowNs());
    // The zero-period task came back from the deferred list and still runs once per pass.
    pass();
    EXPECT_EQ(zero.runs, 2);
    // The one-shot task that threw is not scheduled again.
    EXPECT_FALSE(thrower.isScheduled());
}

// A repeating task whose run throws would throw on every pass after: it is left idle instead, the
// error reaches the caller once, and the task due after it runs in the next pass. A task that
// destroys itself and then throws is not touched again (the sanitizer build sees a touch).
TEST_F(TimerTaskTest, ThrowingRepeatingTaskIsNotRunAgain)
{
    LoggingTask fixedRate("fixed", log), repeat("repeat", log), after("after", log);
    fixedRate.body = [](LoggingTask&) { throw std::bad_alloc(); };
    repeat.body = [](LoggingTask& t) {
        TimerTask::scheduleAfter(&t, 0); // rescheduled, then fails
        throw std::logic_error("repeat failed");
    };
    TimerTask::scheduleFixedRateAfter(&fixedRate, 1, 1);
    TimerTask::scheduleRepeatAfter(&repeat, 1, 1, 1);
    TimerTask::scheduleAfter(&after, 2);
    FakeClock::advanceMs(2);
    // First pass: fixed throws and is left idle.
    EXPECT_THROW(pass(), std::bad_alloc);
    EXPECT_FALSE(fixedRate.isScheduled());
    // Second pass: repeat throws after rescheduling itself, and it is still left idle.
    EXPECT_THROW(pass(), std::logic_error);
    EXPECT_FALSE(repeat.isScheduled());
    // Third pass: after runs. The later pass at +5 ms finds nothing left to run.
    pass();
    FakeClock::advanceMs(5);
    pass();
    EXPECT_EQ(log, (std::vector<std::string> { "fixed", "repeat", "after" }));
    EXPECT_EQ(waitMs(), InfiniteWaitMs);

    auto* doomed = new LoggingTask("doomed", log);
    doomed->body = [](LoggingTask& t) {
        delete &t;
        throw std::runtime_error("gone");
    };
    TimerTask::scheduleFixedRateAfter(doomed, 0, 1);
    FakeClock::advanceMs(1);
    // doomed frees itself and then throws. The pass must not touch it, and the queue is left
    // empty.
    EXPECT_THROW(pass(), std::runtime_error);
    EXPECT_EQ(waitMs(), InfiniteWaitMs);
}
