/*
 * Tests TimerManager and Timer against a fake clock driven by the global timer task manager.
 * Recorder logs each firing's time since its construction, its lateness and its timer id, and can
 * run extra work inside the call; the fixture's advance moves the clock in steps with a pass after
 * each, so firings are seen only at step ends. The tests cover when a timer fires for a delay and
 * interval, fixed-rate versus repeat-after-run timing, replacing, starting, stopping and removing
 * timers with removal notices, pausing through PauseState, save and load, listeners that change
 * the timer while called, and listeners that throw.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MainLoop.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "input/timers/TimerManager.h"
#include "scenario/PauseState.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <new>
#include <stdexcept>

using namespace tyr;
using ruvo::test::FakeClock;

namespace {

// Records the firings: the clock time in ms relative to the test's start, and the lateness in ms.
struct Recorder final : Timer::Listener {
    // Lateness comes in nanoseconds and is kept as whole milliseconds, truncated. then runs after
    // the firing is recorded.
    void onTimer(int32_t id, int64_t latenessNs) override
    {
        fired.push_back(int32_t(FakeClock::milliseconds() - start));
        lateness.push_back(int32_t(latenessNs / 1000000));
        ids.push_back(id);
        if (then)
            then();
    }
    // Times in fired count from the recorder's construction, not from the timer's start: build it
    // at the moment the test measures from.
    uint32_t start { FakeClock::milliseconds() };
    std::vector<int32_t> fired;
    std::vector<int32_t> lateness;
    std::vector<int32_t> ids;
    std::function<void()> then;
};

struct Removed final : TimerManager::Listener {
    void onTimerRemoved(int32_t id) override { ids.push_back(id); }
    std::vector<int32_t> ids;
};

class TimerManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FakeClock::install(); }
    // A pass at the current time, so that timers started now count from now.
    void SetUp() override { pass(); }

    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
    // Moves the clock in steps, with a pass after each.
    static void advance(uint32_t ms, uint32_t step = 10)
    {
        for (uint32_t done = 0; done < ms; done += step) {
            FakeClock::advanceMs(std::min(step, ms - done));
            pass();
        }
    }
    // The timer must already exist; find's result is dereferenced unchecked.
    Timer& listen(int32_t id, Recorder& recorder)
    {
        Timer& timer = *timers.find(id);
        timer.addListener(&recorder);
        return timer;
    }

    TimerManager timers;
};

}

// Each case uses a fresh manager. Only timers with a positive interval are still running after
// 1100 ms, because one-shots stop after firing.
TEST_F(TimerManagerTest, DelayAndIntervalDecideWhenATimerFires)
{
    struct Case {
        int32_t delay;
        int32_t interval;
        std::vector<int32_t> fired; // within 1100 ms
    };
    const Case cases[] = {
        { 0, 500, { 500, 1000 } },     // no delay: the interval first
        { 200, 500, { 200, 700 } },
        { 300, 0, { 300 } },           // one-shot
        { 0, 0, { 10 } },              // at the queue's next pass
        { -50, -20, { 10 } },          // negative delay acts as 0, negative interval is one-shot
    };
    for (const Case& c : cases) {
        TimerManager manager;
        manager.create(1, c.delay, c.interval, false);
        Recorder recorder;
        manager.find(1)->addListener(&recorder);
        manager.start(1);
        advance(1100);
        EXPECT_EQ(recorder.fired, c.fired) << c.delay << " " << c.interval;
        EXPECT_EQ(manager.find(1)->isRunning(), c.interval > 0) << c.delay << " " << c.interval;
    }
}

TEST_F(TimerManagerTest, FixedRateKeepsItsRhythmUnderLatenessWhileRepeatAfterRunDrifts)
{
    // The fourth argument is true for the timer the test treats as fixed rate (timer 1) and false
    // for the one that drifts (timer 2).
    timers.create(1, 0, 100, true);
    timers.create(2, 0, 100, false);
    Recorder fixed, drifting;
    listen(1, fixed);
    listen(2, drifting);
    timers.startAll();
    // A single pass at 250 ms: the fixed-rate timer makes up both missed firings, due at 100 and
    // 200, so lateness 150 and 50, while the other fires once, 150 ms late.
    advance(250, 250); // one late pass
    EXPECT_EQ(fixed.fired, (std::vector<int32_t> { 250, 250 }));
    EXPECT_EQ(fixed.lateness, (std::vector<int32_t> { 150, 50 }));
    EXPECT_EQ(drifting.fired, (std::vector<int32_t> { 250 }));
    EXPECT_EQ(drifting.lateness, (std::vector<int32_t> { 150 }));
    // The fixed-rate timer keeps its 100 ms grid (300, 400); the other counts from its late run,
    // so 250 + 100 = 350.
    advance(150);
    EXPECT_EQ(fixed.fired, (std::vector<int32_t> { 250, 250, 300, 400 }));
    EXPECT_EQ(drifting.fired, (std::vector<int32_t> { 250, 350 }));
}

TEST_F(TimerManagerTest, ReplacingStartingAndStopping)
{
    Removed removed;
    timers.addListener(&removed);
    timers.create(3, 100, 0, false);
    timers.start(3);
    timers.create(3, 200, 0, false); // replaces the running one, told as removed; the new one is stopped
    EXPECT_EQ(removed.ids, std::vector<int32_t> { 3 });
    EXPECT_FALSE(timers.find(3)->isRunning());
    Recorder recorder;
    listen(3, recorder);
    timers.start(3);
    // Started at 0 with a 200 ms delay; the start at 150 is ignored, so it still fires at 200.
    advance(150);
    timers.start(3); // running: changes nothing
    advance(100);
    EXPECT_EQ(recorder.fired, std::vector<int32_t> { 200 });

    timers.create(4, 100, 0, false);
    Recorder other;
    listen(4, other);
    timers.start(4);
    advance(80);
    timers.stop(4);
    timers.start(4); // the delay starts over
    advance(80);
    EXPECT_TRUE(other.fired.empty());
    advance(40);
    EXPECT_EQ(other.fired, std::vector<int32_t> { 180 }); // 80 + 100 after the restart

    timers.create(5, 0, 10, false);
    timers.create(9, 0, 10, false);
    // Removes timers 4 and 5 in the range and keeps 9; removeAll then reports 3 and 9 in ascending
    // order.
    timers.removeRange(4, 8);
    EXPECT_EQ(removed.ids, (std::vector<int32_t> { 3, 4, 5 }));
    timers.removeAll();
    EXPECT_EQ(removed.ids, (std::vector<int32_t> { 3, 4, 5, 3, 9 }));
    timers.remove(42); // absent: nothing
    EXPECT_EQ(timers.timerCount(), 0u);
}

// Timer 1 is paused at 100 ms with 200 ms left, stands still through the pause, and fires 200 ms
// after the resume: 100 + 500 + 60 + 200 = 860.
TEST_F(TimerManagerTest, PausedGameStandsTimersStill)
{
    PauseState pause;
    pause.addListener(&timers);
    timers.create(1, 300, 0, false);
    Recorder recorder;
    listen(1, recorder);
    timers.start(1);
    advance(100);
    pause.pause();
    // The pause reaches the timers only once the message pump is processed; the same holds for the
    // resume below.
    ruvo::core::MessagePump::getInstance().process();
    advance(500);
    EXPECT_TRUE(recorder.fired.empty());
    EXPECT_TRUE(timers.find(1)->isPaused());

    // Started while paused: runs at once and is not paused.
    timers.create(2, 50, 0, false);
    Recorder during;
    listen(2, during);
    timers.start(2);
    advance(60);
    EXPECT_EQ(during.fired.size(), 1u);

    pause.resume();
    ruvo::core::MessagePump::getInstance().process();
    advance(190);
    EXPECT_TRUE(recorder.fired.empty());
    advance(10);
    EXPECT_EQ(recorder.fired, std::vector<int32_t> { 100 + 500 + 60 + 200 });
}

TEST_F(TimerManagerTest, RunningTimersContinueAfterSaveAndLoad)
{
    timers.create(1, 1000, 0, false);
    timers.create(2, 0, 250, true);
    timers.create(7, 40, 60, false); // stopped: keeps its settings
    // Starts timers 1 and 2 only; timer 7 stays stopped.
    timers.startRange(1, 2);
    advance(700);
    ruvo::io::ByteArrayOutputStream out;
    // At 700 ms, timer 1 has 300 ms left, and timer 2 has fired at 250 and 500 with 50 ms left to
    // 750.
    timers.save(out);
    const std::vector<uint8_t> saved(out.data(), out.data() + out.length());
    // Moves the clock after the save, so the loaded timers count their remaining time from the
    // load, not from the save.
    advance(100);

    timers.reset();
    EXPECT_EQ(timers.timerCount(), 0u);
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    ASSERT_TRUE(timers.load(in));
    Recorder one, two;
    listen(1, one);
    listen(2, two);
    // The recorders were made after the load, so their times count from it: timer 2 fires at 50
    // and then every 250, at 300.
    advance(290);
    EXPECT_TRUE(one.fired.empty());
    advance(10);
    EXPECT_EQ(one.fired, std::vector<int32_t> { 300 }); // the 300 ms it had left
    EXPECT_EQ(two.fired, (std::vector<int32_t> { 50, 300 }));
    const std::shared_ptr<Timer> stopped = timers.find(7);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->isRunning());
    EXPECT_EQ(stopped->delay(), 40);
    EXPECT_EQ(stopped->interval(), 60);

    std::vector<uint8_t> badTag = saved;
    // A wrong first byte makes load refuse and return false, while a record cut short by 3 bytes
    // makes it throw.
    badTag[0] = 'X';
    ruvo::io::MemoryInputStream tagIn(badTag.data(), badTag.data() + badTag.size());
    timers.reset();
    EXPECT_FALSE(timers.load(tagIn));
    ruvo::io::MemoryInputStream shortIn(saved.data(), saved.data() + saved.size() - 3);
    timers.reset();
    EXPECT_THROW(timers.load(shortIn), ruvo::io::IOFormatException);
}

TEST_F(TimerManagerTest, ListenersMayRemoveListenersAndDeleteTheTimerWhileCalled)
{
    timers.create(1, 0, 100, false);
    Recorder first, second, third;
    listen(1, first);
    listen(1, second);
    listen(1, third);
    // Listeners are called in the order they were added: first removes second before second's
    // turn, so second never hears a firing, and third deletes the timer during its first firing.
    first.then = [&] { timers.find(1)->removeListener(&second); };
    third.then = [&] { timers.remove(1); };
    timers.start(1);
    advance(300);
    EXPECT_EQ(first.fired.size(), 1u);
    EXPECT_TRUE(second.fired.empty());
    EXPECT_EQ(third.fired.size(), 1u);
    EXPECT_EQ(timers.timerCount(), 0u);
}

// A listener whose work throws on every firing is told of once (the later failures reach the log),
// and it stops neither the timer nor the listeners after it: what they feed is still fed. Nothing
// of the failed run is left behind: a listener removed afterwards is removed from the timer alone.
TEST_F(TimerManagerTest, AListenerThatThrowsIsToldOnceAndTheTimerGoesOn)
{
    struct Thrower final : Timer::Listener {
        void onTimer(int32_t, int64_t) override
        {
            ++calls;
            std::rethrow_exception(error);
        }
        std::exception_ptr error;
        int calls { 0 };
    };
    std::vector<std::string> reports;
    // The reporter takes a lambda with no captures, so it reaches the local vector through a
    // static pointer.
    static std::vector<std::string>* s_reports = &reports;
    ruvo::core::MainLoop::setHandledErrorReporter([](const char* what) { s_reports->push_back(what); });
    const std::pair<std::exception_ptr, std::string> errors[] = {
        { std::make_exception_ptr(std::bad_alloc()), std::bad_alloc().what() },
        { std::make_exception_ptr(std::logic_error("no such layer kind")), "no such layer kind" },
    };
    // Each error kind gets a fresh timer 1; timers.remove(1) at the end of the loop makes room for
    // the next create.
    for (const auto& [error, what] : errors) {
        SCOPED_TRACE(what);
        reports.clear();
        tyr::testsupport::LogCapture logged(3);
        timers.create(1, 0, 100, false);
        Recorder before, after;
        Thrower thrower;
        thrower.error = error;
        listen(1, before);
        timers.find(1)->addListener(&thrower);
        listen(1, after);
        timers.start(1);
        // Three firings in 300 ms; each time the thrower fails, and the listener after it is still
        // called.
        EXPECT_NO_THROW(advance(300));
        EXPECT_EQ(thrower.calls, 3);
        EXPECT_EQ(before.fired.size(), 3u);
        EXPECT_EQ(after.fired.size(), 3u);
        EXPECT_TRUE(timers.find(1)->isScheduled());
        EXPECT_EQ(reports, std::vector<std::string> { what });
        // The first failure goes to the reporter; the two later ones are only logged.
        EXPECT_EQ(logged.count(u"The work of a script timer failed again"), 2u) << logged.text();

        // After both listeners are removed, the next firing reaches only before: 4 firings for it,
        // still 3 for after.
        timers.find(1)->removeListener(&after);
        timers.find(1)->removeListener(&thrower);
        EXPECT_NO_THROW(advance(100));
        EXPECT_EQ(before.fired.size(), 4u);
        EXPECT_EQ(after.fired.size(), 3u);
        timers.remove(1);
    }
    // Clears the reporter before reports goes out of scope.
    ruvo::core::MainLoop::setHandledErrorReporter({});
}
