#include "core/AnimationListener.h"
#include "core/AnimationManager.h"
#include "core/AnimationTargetElement.h"
#include "core/AnimationTask.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MainLoop.h"
#include "core/MessagePump.h"
#include "core/TimerTask.h"
#include "tests/support/core/FakeClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ruvo::animation;
using ruvo::core::GlobalTimerTaskManager;
using ruvo::core::MessagePump;
using ruvo::test::FakeClock;

namespace {

constexpr int64_t Ms = 1000000;

// Records every set and apply.
class Target final : public AnimationTargetElement {
public:
    double get(int property) override { return values[property]; }
    void set(int property, double value) override
    {
        values[property] = value;
        sets.push_back(value);
    }
    void apply() override { ++applies; }

    std::map<int, double> values;
    std::vector<double> sets;
    int applies { 0 };
};

AnimationTaskParams linear(AnimationTargetElement* target, std::vector<double> values, int64_t duration, int64_t delay = 0)
{
    AnimationTaskParams p;
    p.target = target;
    p.kind = AnimationTaskParams::Linear;
    p.keyValues = std::move(values);
    p.duration = duration;
    p.delay = delay;
    p.fillEvenKeyTimes();
    return p;
}

}

TEST(AnimationFunc, CurvesThroughTheirKeys)
{
    AnimationFuncLinear line;
    line.keyValues() = { 0, 100 };
    line.keyTimes() = { 0, 1000 * Ms };
    AnimationFuncDiscrete steps;
    steps.keyValues() = { 1, 2, 3 };
    steps.keyTimes() = { 0, 10, 20 };
    AnimationFuncSpline straight; // control points on the diagonal: the straight line
    straight.keyValues() = { 10, 30 };
    straight.keyTimes() = { 0, 100 };
    straight.controls() = { { 0, 0, 1, 1 } };

    const struct {
        AnimationFunc* func;
        int64_t t;
        double value;
    } cases[] = {
        { &line, 250 * Ms, 25 }, { &line, -1, 0 }, { &line, 2000 * Ms, 100 }, { &line, 500 * Ms, 50 },
        { &steps, 5, 1 }, { &steps, 25, 3 }, { &steps, 10, 2 }, { &steps, -5, 1 }, { &steps, 19, 2 },
        { &straight, 0, 10 }, { &straight, 25, 15 }, { &straight, 50, 20 }, { &straight, 90, 28 },
        { &straight, 100, 30 }, { &straight, 10, 12 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.func->valueAt(c.t), c.value, 1e-6) << c.t;

    AnimationFuncLinear empty;
    EXPECT_EQ(empty.valueAt(5), 0);

    // Key times at the ends of the 64-bit range (a saved task may hold any): the spans have no
    // 64-bit difference and are taken in double.
    AnimationFuncLinear wide;
    wide.keyValues() = { 0, 100 };
    wide.keyTimes() = { INT64_MIN, INT64_MAX };
    AnimationFuncSpline wideCurve;
    wideCurve.keyValues() = { 0, 100 };
    wideCurve.keyTimes() = { INT64_MIN, INT64_MAX };
    wideCurve.controls() = { { 0, 0, 1, 1 } };
    for (AnimationFunc* func : { static_cast<AnimationFunc*>(&wide), static_cast<AnimationFunc*>(&wideCurve) }) {
        EXPECT_NEAR(func->valueAt(0), 50, 1e-6);
        EXPECT_NEAR(func->valueAt(INT64_MIN / 2), 25, 1e-6);
    }
}

TEST(AnimationFunc, EaseInSplineStartsSlowAndStaysInsideItsKeys)
{
    AnimationFuncSpline ease;
    ease.keyValues() = { 0, 1, 0 };
    ease.keyTimes() = { 0, 1000, 2000 };
    ease.controls() = { { 0.42, 0, 1, 1 }, { 0, 0, 0.58, 1 } };
    double previous = -1;
    for (int64_t t = 0; t <= 1000; t += 50) {
        double v = ease.valueAt(t);
        EXPECT_GE(v, previous) << t;
        EXPECT_LE(v, 1 + 1e-9) << t;
        previous = v;
    }
    EXPECT_LT(ease.valueAt(100), 0.1 / 2);
    // Going back in time searches downwards.
    EXPECT_NEAR(ease.valueAt(0), 0, 1e-9);
    EXPECT_LT(ease.valueAt(1900), ease.valueAt(1100));
    EXPECT_EQ(ease.valueAt(5000), 0);

    // Without a control record for the interval the curve jumps to its last value.
    AnimationFuncSpline bare;
    bare.keyValues() = { 0, 7 };
    bare.keyTimes() = { 0, 10 };
    EXPECT_EQ(bare.valueAt(5), 7);
}

TEST(AnimationTaskParams, EvenKeyTimes)
{
    const struct {
        int kind;
        size_t values;
        std::vector<int64_t> times;
    } cases[] = {
        { AnimationTaskParams::Linear, 3, { 0, 450 * Ms, 900 * Ms } },
        { AnimationTaskParams::Spline, 3, { 0, 450 * Ms, 900 * Ms } },
        { AnimationTaskParams::Discrete, 3, { 0, 300 * Ms, 600 * Ms } },
        { AnimationTaskParams::Linear, 1, { 900 * Ms } },
        { AnimationTaskParams::Discrete, 1, { 0 } },
        { AnimationTaskParams::Linear, 0, {} },
    };
    for (const auto& c : cases) {
        AnimationTaskParams p;
        p.kind = c.kind;
        p.duration = 900 * Ms;
        p.keyValues.assign(c.values, 1.0);
        p.keyTimes = { 5, 6 };
        p.fillEvenKeyTimes();
        EXPECT_EQ(p.keyTimes, c.times) << c.kind << " " << c.values;
    }
    AnimationTaskParams kept;
    kept.keyValues = { 1, 2 };
    kept.keyTimes = { 3, 4 };
    kept.fillEvenKeyTimes();
    EXPECT_EQ(kept.keyTimes, (std::vector<int64_t> { 3, 4 }));

    AnimationTaskParams huge;
    huge.duration = INT64_MAX;
    huge.keyValues = { 0, 1, 2 };
    huge.fillEvenKeyTimes();
    EXPECT_EQ(huge.keyTimes[1], INT64_MAX / 2);
}

TEST(AnimationTask, StartValueEndModeAndRelativeValues)
{
    Target target;
    target.values[0] = 5;

    // One key value: from whatever the property holds when the delay has passed.
    AnimationTask toTen(linear(&target, { 10 }, 100, 50));
    toTen.startWaiting(1000);
    toTen.step(1049);
    EXPECT_EQ(toTen.getState(), AnimationTask::Waiting);
    target.values[0] = 6;
    toTen.step(1050);
    EXPECT_EQ(toTen.getStartValue(), 6);
    toTen.applyAt(1100);
    EXPECT_EQ(target.values[0], 8);

    const struct {
        int endMode;
        double end;
    } cases[] = { { 0, 15 }, { 1, 5 } };
    for (const auto& c : cases) {
        target.values[0] = 5;
        AnimationTaskParams p = linear(&target, {}, 100);
        p.setBy(10);
        p.fillEvenKeyTimes();
        p.endMode = c.endMode;
        AnimationTask by(p);
        by.startWaiting(0);
        by.step(0);
        by.applyAt(50);
        EXPECT_EQ(target.values[0], 10);
        EXPECT_TRUE(by.step(100));
        EXPECT_EQ(target.values[0], c.end) << c.endMode;
        EXPECT_EQ(by.getRunCount(), 1);
        EXPECT_EQ(by.getState(), AnimationTask::Stopped);
    }

    // A run count restored at the top of its range stays there when the task ends again.
    AnimationTask saved(linear(&target, { 1 }, 100));
    saved.setRunCount(std::numeric_limits<int>::max());
    saved.startWaiting(0);
    saved.stop(10, true, false);
    EXPECT_EQ(saved.getRunCount(), std::numeric_limits<int>::max());
}

TEST(AnimationTaskManager, ZeroDurationWritesItsEndValueOnceAndTargetsApplyOncePerFrame)
{
    Target a, b;
    AnimationTaskManager manager;
    manager.addTask(1, linear(&a, { 0, 40 }, 0));
    AnimationTaskParams p = linear(&a, { 1, 2 }, 100);
    p.property = 1;
    manager.addTask(2, p);
    manager.addTask(3, linear(&b, { 7, 8 }, 100));
    for (int id : { 1, 2, 3 })
        manager.restartTask(id);
    int64_t start = manager.getTask(1)->getStartTime();

    manager.stepTasks(start, true);
    EXPECT_EQ(manager.getTask(1)->getState(), AnimationTask::Stopped);
    EXPECT_EQ(a.values[0], 40);
    EXPECT_EQ(a.values[1], 1);
    EXPECT_EQ(a.applies, 1);
    EXPECT_EQ(b.applies, 1);
    manager.stepTasks(start + 50, true);
    EXPECT_EQ(a.sets, (std::vector<double> { 40, 1, 1.5 }));
    EXPECT_EQ(a.applies, 2);

    // A late frame only moves the states on.
    manager.stepTasks(start + 60, false);
    EXPECT_EQ(a.values[1], 1.5);
    EXPECT_EQ(b.applies, 2);
}

TEST(AnimationTaskManager, ChainsStopsAndSavedStates)
{
    Target t;
    AnimationTaskManager manager;
    manager.addTask(1, linear(&t, { 0, 10 }, 100));
    manager.addTask(2, linear(&t, { 20, 30 }, 100));
    manager.addTask(3, linear(&t, { 50 }, 100));
    auto first = manager.getTask(1);
    EXPECT_EQ(first->addNextTask(manager.getTask(2)), 0);
    EXPECT_EQ(first->addNextTask(manager.getTask(3)), 1);
    EXPECT_EQ(first->addNextTask(manager.getTask(2)), 0);
    manager.unchainTask(1, 3);
    manager.unchainTask(1, 99);
    EXPECT_EQ(first->getNextTasks().size(), 1u);

    first->startWaiting(0);
    manager.stepTasks(130, true);
    // The follow-up started at the exact end, 30 ns before this frame, and (stepped after its
    // predecessor) began in the same frame, from the value the first task left.
    auto second = manager.getTask(2);
    EXPECT_EQ(second->getState(), AnimationTask::Running);
    EXPECT_EQ(second->getStartTime(), 100);
    manager.stepTasks(150, true);
    EXPECT_EQ(t.values[0], 25);

    // Saved states: ids in order, follow-up ids, flags.
    std::vector<AnimationTaskManager::TaskState> states;
    for (auto it = manager.getTasks().begin(); it != manager.getTasks().end();) {
        states.emplace_back();
        manager.getTaskState(it, states.back());
    }
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].nextIds, std::vector<int> { 2 });
    EXPECT_EQ(states[0].runCount, 1);
    EXPECT_TRUE(states[1].running);
    EXPECT_EQ(states[1].startValue, 10);
    EXPECT_FALSE(states[2].waiting || states[2].running);

    // Stopping with a jump applies the end value at once.
    int applies = t.applies;
    manager.stopTask(2, 160, true, false);
    EXPECT_EQ(t.values[0], 30);
    EXPECT_EQ(t.applies, applies + 1);

    // Restoring: a running task writes its value on the next frame, from the saved start value for
    // a task that starts from the current value.
    manager.restoreTaskState(3, false, true, 200, 40);
    manager.restoreTaskState(2, false, false, 0, 0);
    EXPECT_EQ(second->getState(), AnimationTask::Stopped);
    manager.stepTasks(250, true);
    EXPECT_EQ(t.values[0], 45);
    EXPECT_EQ(manager.getTask(3)->getRunCount(), 0);
}

namespace {

class EndListener final : public AnimationListener {
public:
    void onAnimationEvent(const AnimationEvent& e) override { events.push_back(e); }
    void onAnimationEventLost(const AnimationEvent& e, std::exception_ptr) noexcept override { lost.push_back(e); }
    std::vector<AnimationEvent> events;
    std::vector<AnimationEvent> lost;
};

class AnimationManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        FakeClock::install();
        // restartTask starts tasks at the latest pass time: make that now.
        GlobalTimerTaskManager::getInstance().process();
    }
    // Moves the clock to the next frame (less than a millisecond late) and runs the timer queue.
    void frame()
    {
        ruvo::core::ClockTime due = manager.getNextFrameTime();
        ruvo::core::ClockTime now = FakeClock::nowNs();
        if (due > now)
            FakeClock::advanceMs(static_cast<uint32_t>((due - now + Ms - 1) / Ms));
        GlobalTimerTaskManager::getInstance().process();
    }

    AnimationManager manager;
};

}

TEST_F(AnimationManagerTest, TaskChainedToItselfRepeatsAndEveryEndIsPosted)
{
    Target t;
    EndListener listener;
    manager.addListener(&listener);
    manager.addListener(&listener);
    manager.addListener(nullptr);
    int64_t period = 2 * 16666667;
    manager.addTask(4, linear(&t, { 0, 1 }, period));
    auto task = manager.getTask(4);
    task->addNextTask(task);
    manager.restartTask(4);
    int64_t start = task->getStartTime();
    EXPECT_TRUE(manager.isFrameTimerActive());

    for (int i = 0; i < 7; ++i)
        frame();
    EXPECT_EQ(task->getRunCount(), 3);
    EXPECT_EQ(task->getStartTime(), start + 3 * period);
    MessagePump::getInstance().process();
    ASSERT_EQ(listener.events.size(), 3u);
    EXPECT_EQ(listener.events[2].source, &manager);
    EXPECT_EQ(listener.events[2].taskId, 4);
    EXPECT_EQ(listener.events[2].runCount, 3);

    // A listener that dies with events pending gets none of them.
    {
        EndListener shortLived;
        manager.addListener(&shortLived);
        for (int i = 0; i < 2; ++i)
            frame();
        manager.removeListener(&shortLived);
    }
    MessagePump::getInstance().process();
    EXPECT_EQ(listener.events.size(), 4u);
}

TEST_F(AnimationManagerTest, FrameTimerRunsExactlyWhileTasksExist)
{
    Target t;
    EXPECT_FALSE(manager.isFrameTimerActive());
    manager.addTask(1, linear(&t, { 0, 1 }, 1000 * Ms));
    manager.addTask(2, linear(&t, { 0, 1 }, 1000 * Ms));
    EXPECT_TRUE(manager.isFrameTimerActive());
    EXPECT_EQ(GlobalTimerTaskManager::getInstance().getWaitTimeMs(FakeClock::nowNs()), 17u);
    manager.removeTask(1);
    EXPECT_TRUE(manager.isFrameTimerActive());
    manager.removeTask(2);
    EXPECT_FALSE(manager.isFrameTimerActive());
    EXPECT_EQ(GlobalTimerTaskManager::getInstance().getWaitTimeMs(FakeClock::nowNs()), ruvo::core::InfiniteWaitMs);
    manager.addTask(1, linear(&t, { 0, 1 }, 1000 * Ms));
    manager.clear();
    EXPECT_FALSE(manager.isFrameTimerActive());
}

TEST_F(AnimationManagerTest, LateFramesCatchUpWithoutWriting)
{
    Target t;
    manager.addTask(1, linear(&t, { 0, 100 }, 1000 * Ms));
    manager.restartTask(1);
    frame();
    EXPECT_EQ(t.applies, 1);
    EXPECT_EQ(t.sets.size(), 1u);
    // Three frames late: the catch-up runs only step; the last one, less than a frame late, writes.
    FakeClock::advanceMs(3 * 17);
    ruvo::core::ClockTime lastDue = manager.getNextFrameTime() + 2 * ruvo::core::TimerTask::FramePeriodNs;
    frame();
    EXPECT_EQ(manager.getTask(1)->getLastStepTime(), static_cast<int64_t>(lastDue));
    EXPECT_EQ(t.applies, 2);
    EXPECT_EQ(t.sets.size(), 2u);
}

namespace {

// Throws from the step named (get: when the task begins; set: when it writes; apply: once a frame).
class FaultyTarget final : public AnimationTargetElement {
public:
    explicit FaultyTarget(std::string where) : m_where(std::move(where)) {}
    double get(int) override { return fault("get"), 0.0; }
    void set(int, double) override { fault("set"); }
    void apply() override { fault("apply"); }

private:
    void fault(const char* at) const
    {
        if (m_where == at)
            throw std::runtime_error(m_where + " failed");
    }
    std::string m_where;
};

std::vector<std::string> g_reports;

}

// A task whose work throws stops alone where it stands: the error is reported once (not once a
// frame), a waiter hears that the task stopped, and every other task goes on.
TEST_F(AnimationManagerTest, FailingTaskStopsAloneAndIsReportedOnce)
{
    g_reports.clear();
    ruvo::core::MainLoop::setErrorReporter([](const char* what, ruvo::core::MainLoopError kind) {
        g_reports.push_back(std::string(what) + (kind == ruvo::core::MainLoopError::Shown ? "" : " (not shown)"));
    });
    Target good;
    FaultyTarget getFails("get"), setFails("set"), applyFails("apply");
    EndListener listener;
    manager.addListener(&listener);
    manager.addTask(1, linear(&good, { 0, 100 }, 1000 * Ms));
    manager.addTask(2, linear(&getFails, { 5 }, 1000 * Ms)); // from the current value: get when it begins
    manager.addTask(3, linear(&setFails, { 0, 100 }, 1000 * Ms));
    manager.addTask(4, linear(&applyFails, { 0, 100 }, 1000 * Ms));
    manager.addTask(5, linear(&applyFails, { 0, 50 }, 1000 * Ms));
    manager.addTask(6, linear(&good, { 0, 1 }, 1000 * Ms));
    manager.getTask(5)->addNextTask(manager.getTask(6));
    for (int id = 1; id <= 5; ++id)
        manager.restartTask(id);
    for (int i = 0; i < 5; ++i)
        frame();
    ruvo::core::MainLoop::setErrorReporter(nullptr);
    MessagePump::getInstance().process();

    EXPECT_EQ(g_reports, (std::vector<std::string> { "get failed", "set failed", "apply failed" }));
    std::vector<std::pair<int, int>> events;
    for (const AnimationEvent& e : listener.events)
        events.emplace_back(e.kind, e.taskId);
    EXPECT_EQ(events, (std::vector<std::pair<int, int>> { { AnimationEvent::Failed, 2 }, { AnimationEvent::Failed, 3 },
                          { AnimationEvent::Failed, 4 }, { AnimationEvent::Failed, 5 } }));
    for (int id = 2; id <= 6; ++id) {
        EXPECT_EQ(manager.getTask(id)->getState(), AnimationTask::Stopped) << id; // no follow-ups started
        EXPECT_EQ(manager.getTask(id)->getRunCount(), 0) << id;
    }
    EXPECT_EQ(manager.getTask(1)->getState(), AnimationTask::Running);
    EXPECT_EQ(good.applies, 5);
    EXPECT_GT(good.values[0], 0);
    EXPECT_TRUE(manager.isFrameTimerActive());
}

// Whether a wait for a task's runs may still end by them: the task waits or runs, or the script or
// something before it in its chains may still start it. Tasks 1 to 5 on one target, stopped unless
// the case starts or fails them; task 6 may be chained, started or failed too, and then leaves the
// manager while it lives on.
TEST(AnimationTaskManager, ATaskCanStillRunUnlessOnlyAFailedTaskWouldStartIt)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> chains;
        std::vector<int> failed;
        std::vector<int> started;
        std::vector<int> canRun;
    };
    const Case cases[] = {
        { "alone", {}, { 2 }, { 3 }, { 1, 3, 4, 5 } },
        { "follow-ups of a stopped task", { { 1, 2 }, { 2, 3 } }, {}, {}, { 1, 2, 3, 4, 5 } },
        { "follow-ups of a failed task, at any depth", { { 1, 2 }, { 2, 3 }, { 3, 4 } }, { 1 }, {}, { 5 } },
        { "a loop behind a failed task", { { 1, 2 }, { 2, 3 }, { 3, 2 }, { 3, 3 } }, { 1 }, {}, { 4, 5 } },
        { "a loop of stopped tasks", { { 2, 3 }, { 3, 2 }, { 3, 4 } }, {}, {}, { 1, 2, 3, 4, 5 } },
        { "a loop whose member failed", { { 2, 3 }, { 3, 2 }, { 3, 4 } }, { 2 }, {}, { 1, 5 } },
        { "another way in", { { 1, 3 }, { 2, 3 }, { 3, 4 } }, { 1 }, {}, { 2, 3, 4, 5 } },
        { "a failed task after a running one", { { 1, 2 }, { 2, 3 } }, { 2 }, { 1 }, { 1, 3, 4, 5 } },
        { "a failed task that repeats itself", { { 1, 1 }, { 1, 2 } }, { 1 }, {}, { 3, 4, 5 } },
        { "a loop within a loop", { { 1, 2 }, { 2, 3 }, { 3, 1 }, { 3, 2 }, { 3, 4 } }, {}, {}, { 1, 2, 3, 4, 5 } },
        { "a loop within a loop, one failed outside it", { { 1, 2 }, { 2, 3 }, { 3, 1 }, { 3, 2 }, { 3, 4 } }, { 1 }, {},
            { 5 } },
        { "a loop after a loop whose member failed", { { 1, 2 }, { 2, 1 }, { 2, 3 }, { 3, 4 }, { 4, 3 } }, { 1 }, {},
            { 5 } },
        { "a loop after a loop whose member failed and whose other member runs",
            { { 1, 2 }, { 2, 1 }, { 2, 3 }, { 3, 4 }, { 4, 3 } }, { 1 }, { 2 }, { 2, 3, 4, 5 } },
        { "a follow-up that left", { { 1, 6 }, { 6, 2 }, { 4, 2 } }, { 4 }, { 1, 6 }, { 1, 3, 5 } },
    };
    Target t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationTaskManager manager;
        for (int id = 1; id <= 6; ++id)
            manager.addTask(id, linear(&t, { 0, 1 }, 100));
        for (auto [from, to] : c.chains)
            manager.getTask(from)->addNextTask(manager.getTask(to));
        for (int id : c.failed)
            manager.getTask(id)->setFailed();
        for (int id : c.started)
            manager.restartTask(id);
        const std::shared_ptr<AnimationTask> left = manager.getTask(6);
        manager.removeTask(6);
        std::vector<int> canRun;
        for (int id = 0; id <= 6; ++id)
            if (manager.canStillRun(id))
                canRun.push_back(id);
        EXPECT_EQ(canRun, c.canRun);
    }
}

// The answers follow every change of the chains, however it is made (through the manager, on a
// task directly as the controller and a load do, or by stepping): each step is one change, and it
// changes the answers that the step before it gave. Task 1 starts chained before task 2.
TEST(AnimationTaskManager, CanStillRunFollowsEveryChangeOfTheChains)
{
    Target t;
    AnimationTaskManager manager;
    for (int id = 1; id <= 4; ++id)
        manager.addTask(id, linear(&t, { 0, 1 }, 100));
    auto task = [&manager](int id) { return manager.getTask(id); };
    task(1)->addNextTask(task(2));
    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<int> canRun;
    };
    const Step steps[] = {
        { "none yet", [] {}, { 1, 2, 3, 4 } },
        { "the first task fails", [&] { task(1)->setFailed(); }, { 3, 4 } },
        { "it is started again", [&] { manager.restartTask(1); }, { 1, 2, 3, 4 } },
        { "a failed task chained before it",
            [&] {
                task(3)->setFailed();
                task(3)->addNextTask(task(1));
            },
            { 1, 2, 4 } },
        { "the first task and its follow-up run to their ends",
            [&] { manager.stepTasks(static_cast<int64_t>(ruvo::core::getTimerPassTimeNs()) + 1000 * Ms, false); }, { 4 } },
        { "the failed task removed", [&] { manager.removeTask(3); }, { 1, 2, 4 } },
        { "the last task fails", [&] { task(4)->setFailed(); }, { 1, 2 } },
        { "it is chained before the first", [&] { task(4)->addNextTask(task(1)); }, {} },
        { "unchained", [&] { manager.unchainTask(4, 1); }, { 1, 2 } },
        { "chained again", [&] { task(4)->addNextTask(task(1)); }, {} },
        { "replaced", [&] { manager.addTask(4, linear(&t, { 0, 1 }, 100)); }, { 1, 2, 4 } },
        { "a stopped task added under a new id", [&] { manager.addTask(5, linear(&t, { 0, 1 }, 100)); }, { 1, 2, 4, 5 } },
        { "all removed", [&] { manager.clear(); }, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        std::vector<int> canRun;
        for (int id = 1; id <= 5; ++id)
            if (manager.canStillRun(id))
                canRun.push_back(id);
        EXPECT_EQ(canRun, step.canRun);
    }
}

// No message can carry an event to one listener (no memory): that listener is told at once that
// the event is lost, the others still get it, and the frames go on.
TEST_F(AnimationManagerTest, AnEventNoMessageCanCarryIsToldAsLost)
{
    static EndListener* s_refused = nullptr;
    EndListener refused, heard;
    s_refused = &refused;
    MessagePump::setPostRefusal([](const ruvo::core::Message& m) { return m.getListener() == s_refused; });
    Target good;
    FaultyTarget setFails("set");
    manager.addListener(&refused);
    manager.addListener(&heard);
    manager.addTask(1, linear(&good, { 0, 1 }, 2 * 16666667));
    manager.addTask(2, linear(&setFails, { 0, 1 }, 1000 * Ms));
    manager.restartTask(1);
    manager.restartTask(2);
    ruvo::core::MainLoop::setErrorReporter([](const char*, ruvo::core::MainLoopError) {});
    for (int i = 0; i < 3; ++i)
        frame();
    ruvo::core::MainLoop::setErrorReporter(nullptr);
    MessagePump::setPostRefusal(nullptr);
    MessagePump::getInstance().process();

    auto kinds = [](const std::vector<AnimationEvent>& events) {
        std::vector<std::pair<int, int>> out;
        for (const AnimationEvent& e : events)
            out.emplace_back(e.kind, e.taskId);
        return out;
    };
    const std::vector<std::pair<int, int>> both { { AnimationEvent::Failed, 2 }, { AnimationEvent::RunEnded, 1 } };
    EXPECT_EQ(kinds(refused.lost), both);
    EXPECT_TRUE(refused.events.empty());
    EXPECT_EQ(kinds(heard.events), both);
    EXPECT_TRUE(heard.lost.empty());
}
