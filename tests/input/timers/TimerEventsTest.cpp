/*
 * Tests how timer firings from TimerManager reach script handlers through TimerEventSource and
 * EventManager. TimerHarness builds a scenario whose script runs a test's setup commands, waits,
 * and holds three counting handlers, and its load step wires the timer manager, event source,
 * command executor and natives into that scenario. advance moves the fake clock in 10 ms steps,
 * running the global timer tasks and pumping the scenario after each step, so firings turn into
 * handler runs. release lets a blocked handler or script go on. The tests cover firings merged
 * while a handler runs, one-shot firings queued or lost, handler order and removal when a timer is
 * deleted, and pending counts kept over save and load.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "input/events/EventManager.h"
#include "input/timers/TimerEvents.h"
#include "input/timers/TimerManager.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/input/EventScenario.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using ruvo::test::FakeClock;

namespace {

// The script binds v0..v5, runs `setup` and waits. Handler T counts into v8 and then blocks until
// the test releases it; U counts into v7, V into v9 and deletes timer 1 (0x1d2).
struct TimerHarness {
    using Setup = std::function<void(TimerHarness&)>;

    // The setup commands are emitted before the wait, so the timers and handlers they make exist
    // before the script starts waiting; the handler bodies come after end and are reached only
    // through their labels.
    explicit TimerHarness(Setup setup = nullptr)
    {
        // From the tests, a handler sees the timer id in v0 and the number of firings it stands
        // for in v1.
        s.bindArguments(0, 6);
        if (setup)
            setup(*this);
        s.wait().set(10, 99).end();
        s.bind(handlerT).increment(8).block().ret();
        s.bind(handlerU).increment(7).ret();
        s.bind(handlerV).increment(9).command(0x1d2, { Op::intValue(0, 1) }).ret();
        // Each object is built after the ones it takes: the source needs the manager, the executor
        // needs the events, source and manager, and the natives are registered against all of
        // them.
        s.load([this] {
            timers = std::make_shared<TimerManager>();
            source = std::make_shared<TimerEventSource>(s.reader, timers);
            source->setEventManager(s.events.get());
            s.events->registerEventType(source);
            executor = std::make_unique<TimerEventCmdExecutor>(*s.events, *source, *timers);
            s.decoder->registerExecutor(executor.get());
            initTimerFunctions(*s.natives, *timers);
            initTimerEventFunctions(*s.natives, *s.events, *source);
        });
        s.holders = { timers.get(), source.get(), s.events.get() };
        // A pass at the current fake time, so timers started later count from here.
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }

    // Code-address operand for a handler label, used as the handler argument of the setup
    // commands.
    Op::Operand code(EventScenario::Label label) { return Op::codeAddress(1, label); }
    // Steps are always 10 ms, so ms rounds up to the next multiple of 10: advance(355) makes 36
    // steps, 360 ms.
    void advance(uint32_t ms)
    {
        for (uint32_t done = 0; done < ms; done += 10) {
            FakeClock::advanceMs(10);
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            s.pump();
        }
    }
    // The pump after the release runs whatever became due while the script was blocked, in the
    // same call: in the first test T's second run starts here.
    void release()
    {
        ASSERT_TRUE(s.blocker.isBlocking());
        s.blocker.release();
        s.pump();
    }

    EventScenario s;
    // These initialisers call s.newLabel(), so s must stay declared above them, since members are
    // initialised in declaration order.
    EventScenario::Label handlerT = s.newLabel();
    EventScenario::Label handlerU = s.newLabel();
    EventScenario::Label handlerV = s.newLabel();
    std::shared_ptr<TimerManager> timers;
    std::shared_ptr<TimerEventSource> source;
    std::unique_ptr<TimerEventCmdExecutor> executor;
};

class TimerEventsTest : public ::testing::Test {
protected:
    // Installed once for the suite; every test's clock is the fake one.
    static void SetUpTestSuite() { FakeClock::install(); }
};

}

TEST_F(TimerEventsTest, FiringsWhileTheHandlerRunsComeAsOneEventWithTheirCount)
{
    TimerHarness h([](TimerHarness& h) {
        h.s.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 100) });
        h.s.command(0x1d0, { h.code(h.handlerT), Op::intValue(3, 1) });
        h.s.command(0x1d3, { Op::intValue(0, 1) });
    });
    EventScenario& s = h.s;
    s.start();
    // At 100 ms the first firing starts T, which counts once into v8 and then blocks.
    h.advance(100);
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(s.var(0), 1);
    EXPECT_EQ(s.var(1), 1);
    h.advance(300); // three firings while the handler still runs
    EXPECT_EQ(s.var(8), 1);
    // The three firings are held as a count on the source's record of timer 1, not as three
    // events.
    EXPECT_EQ(h.source->findTimer(1)->pendingCount(), 3);
    // T returns, and the pump hands the three firings over as one event: T runs a second time with
    // v1 = 3 and blocks again, and the count goes back to 0.
    h.release();
    EXPECT_EQ(s.var(8), 2);
    EXPECT_EQ(s.var(1), 3);
    EXPECT_EQ(h.source->findTimer(1)->pendingCount(), 0);
    // Ends T's second run, so the next firing meets an idle handler and carries a count of 1.
    h.release();
    h.advance(100);
    EXPECT_EQ(s.var(8), 3);
    EXPECT_EQ(s.var(1), 1);
}

TEST_F(TimerEventsTest, OneShotWhileBusyIsQueuedAndWhileStoppedIsLost)
{
    TimerHarness h([](TimerHarness& h) {
        h.s.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 100) });
        h.s.command(0x1d1, { Op::intValue(0, 2), Op::intValue(1, 150) });
        h.s.command(0x1d0, { h.code(h.handlerT), Op::intValue(3, 1) });
        h.s.command(0x1d0, { h.code(h.handlerU), Op::intValue(3, 2) });
        h.s.command(0x1d3, { Op::intValue(1, 1), Op::intValue(2, 2) });
    });
    EventScenario& s = h.s;
    s.start();
    // Timer 1 fires at 100 ms and T blocks; timer 2 fires once at 150 ms while T is busy, so its
    // event waits in the queue and timer 2 stops, being one-shot.
    h.advance(160);
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(s.events->queuedEventCount(), 1u);
    EXPECT_FALSE(h.timers->find(2)->isRunning());
    // With timer 1 stopped, the release delivers only timer 2's queued event: U runs with v0 = 2
    // and v1 = 1.
    h.timers->stop(1);
    h.release();
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.var(0), 2);
    EXPECT_EQ(s.var(1), 1);

    // Once the manager no longer waits, timer 2's next firing within the 160 ms is dropped: v7
    // stays 1 and the timer stops all the same.
    s.events->stopWaiting();
    h.timers->start(2);
    h.advance(160);
    EXPECT_EQ(s.var(7), 1);
    EXPECT_FALSE(h.timers->find(2)->isRunning());
}

TEST_F(TimerEventsTest, FirstHandlerRunsAndDeletingTheTimerRemovesItsHandlers)
{
    TimerHarness h([](TimerHarness& h) {
        // The native is imported by its id; add is the index used to call it below.
        const int32_t add = h.s.importNative("168f852ecbfba443819115228f004838");
        const EventScenario::Label v = h.handlerV;
        h.s.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 100), Op::boolValue(3, true) });
        h.s.command(0x1d0, { h.code(h.handlerU), Op::intValue(3, 1) });
        // With -1 as its first argument the native picks a key itself and returns it into v12;
        // with 77 it returns 77 into v13.
        h.s.evaluate([=](EventScenario::E& e) {
            EventScenario::pushVariable(e, 12);
            e.callNativeFunction(add, 4, [=](auto& a) { a.pushInt(-1).pushCodeAddress(v).pushInt(1).pushInt(0); }).storeI32();
        });
        h.s.evaluate([=](EventScenario::E& e) {
            EventScenario::pushVariable(e, 13);
            e.callNativeFunction(add, 4, [=](auto& a) { a.pushInt(77).pushCodeAddress(v).pushInt(5).pushInt(0); }).storeI32();
        });
        h.s.command(0x1d0, { h.code(h.handlerU), Op::intValue(3, 5) }); // no timer 5: nothing, a key all the same
        h.s.command(0x1d3, { Op::boolValue(3, true) });
    });
    EventScenario& s = h.s;
    // Handler keys seen here count up: U's is 0x40000000, the native's 0x40000001, the 0x1d0 for
    // timer 5 takes the next one, so the next key handed out is 0x40000003.
    s.start();
    EXPECT_EQ(s.var(12), 0x40000001);
    EXPECT_EQ(s.var(13), 77);
    EXPECT_EQ(s.events->handlerCount(), 2u);
    // Only two handlers remain: U and V on timer 1; nothing was added for timer 5.
    EXPECT_EQ(s.events->takeHandlerKey(), 0x40000003);
    // With two handlers on timer 1, only the first one, U, takes the firing.
    h.advance(100);
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.var(9), 0);
    // Removing U's handler by its key leaves V as the only handler of timer 1.
    s.events->removeHandler(0x40000000);
    h.advance(100);
    // The second handler took the firing and deleted its own timer from inside.
    EXPECT_EQ(s.var(9), 1);
    EXPECT_FALSE(h.timers->find(1));
    EXPECT_EQ(s.events->handlerCount(), 0u);
    EXPECT_EQ(h.source->findTimer(1), nullptr);
    EXPECT_EQ(s.events->state(), EventManager::Waiting);
}

// The script blocks after its setup and does not wait, so the firings stay pending on the source
// instead of reaching U.
TEST_F(TimerEventsTest, PendingFiringsSurviveSaveAndLoad)
{
    TimerHarness h([](TimerHarness& h) {
        h.s.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 100) });
        h.s.command(0x1d0, { h.code(h.handlerU), Op::intValue(3, 1) });
        h.s.command(0x1d3, { Op::intValue(0, 1) });
        h.s.block(); // not waiting yet: firings are counted
    });
    EventScenario& s = h.s;
    s.start();
    // Firings at 100, 200 and 300 ms make a pending count of 3; the next one is due at 400 ms.
    h.advance(350);
    EXPECT_EQ(h.source->findTimer(1)->pendingCount(), 3);
    // The snapshot holds the three pending firings, and the timer with 50 ms left.
    const std::vector<uint8_t> saved = s.save();
    h.release();
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.var(1), 3);

    // Restoring brings back both the pending count and the variables: v7 is 0 again although U ran
    // before the restore.
    ASSERT_TRUE(s.restore(saved));
    EXPECT_EQ(h.source->findTimer(1)->pendingCount(), 3);
    EXPECT_EQ(s.var(7), 0);
    // The restored pending firings are handed over as one event, as before the save.
    s.pump();
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.var(1), 3);
    h.advance(50); // the timer had 50 ms left
    EXPECT_EQ(s.var(7), 2);
    EXPECT_EQ(s.var(1), 1);

    // A record naming a timer that does not exist fails the load.
    ruvo::io::ByteArrayOutputStream out;
    // This record still names timer 1, which removeAll takes away from both the manager and the
    // source.
    h.source->save(out);
    h.timers->removeAll();
    EXPECT_EQ(h.source->findTimer(1), nullptr);
    ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
    EXPECT_FALSE(h.source->load(in));
}
