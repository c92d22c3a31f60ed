/*
 * Tests the threading primitives: Event in its auto-reset and manual-reset kinds, and waitAny over
 * two events. It also tests the thread-backed periodic timer, killed from its own callback and
 * while the callback's lock is held. The pooled threads must be reused once idle.
 * VirtualPeriodicTimer fires only when told, and its kills can fall inside a round.
 */
#include "platform/Event.h"
#include "platform/PeriodicTimer.h"
#include "platform/PooledThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace ruvo::platform;

namespace {

TEST(EventTest, AutoResetLetsOneWaitThroughManualResetStaysSet)
{
    Event automatic(Event::Reset::Auto);
    Event manual(Event::Reset::Manual, true);
    EXPECT_FALSE(automatic.wait(0));
    automatic.set();
    EXPECT_TRUE(automatic.wait(0));
    EXPECT_FALSE(automatic.wait(0));
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(10));

    automatic.set();
    manual.set();
    EXPECT_EQ(Event::waitAny(automatic, manual, 0), 0);
    // Both are set, so waitAny reports the first in argument order; that one resets itself, so the
    // next call finds only the manual event.
    EXPECT_EQ(Event::waitAny(automatic, manual, 0), 1);
    manual.reset();
    // -1 means the timeout passed with neither event set.
    EXPECT_EQ(Event::waitAny(automatic, manual, 5), -1);

    std::thread setter([&] { manual.set(); });
    // With no timeout, waitAny blocks until the other thread sets the manual event.
    EXPECT_EQ(Event::waitAny(automatic, manual), 1);
    setter.join();
}

TEST(PeriodicTimerTest, StopsFromItsOwnCallbackAndWhileTheCallbacksLockIsHeld)
{
    auto timer = threadPeriodicTimer();
    std::atomic<int> calls { 0 };
    Event done(Event::Reset::Manual);
    const uint32_t selfStopping = timer->start(1, [&](uint32_t id) {
        if (++calls == 3) {
            timer->kill(id);
            timer->waitEnded(id); // on its own thread: returns at once
            done.set();
        }
    });
    ASSERT_NE(selfStopping, 0u);
    ASSERT_TRUE(done.wait(5000));
    timer->waitEnded(selfStopping);
    EXPECT_TRUE(timer->hasEnded(selfStopping));
    EXPECT_EQ(calls.load(), 3);

    // Killing while holding the lock the callback takes must not deadlock; waiting comes after.
    std::mutex lock;
    Event ticked(Event::Reset::Auto);
    const uint32_t id = timer->start(1, [&](uint32_t) {
        std::lock_guard guard(lock);
        ticked.set();
    });
    ASSERT_TRUE(ticked.wait(5000));
    EXPECT_FALSE(timer->hasEnded(id));
    {
        std::lock_guard guard(lock);
        timer->kill(id);
    }
    timer->waitEnded(id);
    EXPECT_TRUE(timer->hasEnded(id));
    // Clears a tick set before the kill took effect, so the next wait can show that no callback
    // runs after waitEnded.
    ticked.wait(0);
    EXPECT_FALSE(ticked.wait(30));
}

TEST(PooledThreadTest, ReusesIdleThreadsAndRunsJobsSideBySide)
{
    using ruvo::dsound::assignPooledThread;
    using ruvo::dsound::getPooledThread;
    Event release(Event::Reset::Manual);
    Event started(Event::Reset::Auto);
    const int first = assignPooledThread([&] { started.set(); release.wait(); });
    ASSERT_GE(first, 0);
    ASSERT_TRUE(started.wait(5000));
    const int second = assignPooledThread([&] { started.set(); release.wait(); });
    ASSERT_GE(second, 0);
    EXPECT_NE(second, first);
    ASSERT_TRUE(started.wait(5000));
    // first is still blocked on release, which is why second had to run on another thread.
    EXPECT_FALSE(getPooledThread(first)->isIdle());
    release.set();
    ASSERT_TRUE(getPooledThread(first)->waitIdle(5000));
    ASSERT_TRUE(getPooledThread(second)->waitIdle(5000));
    const size_t count = ruvo::dsound::pooledThreadCount();
    std::atomic<bool> ran { false };
    const int again = assignPooledThread([&] { ran = true; });
    // Both threads are idle, so the new job goes to an existing one: its index is at most the
    // larger of the two, and the pool does not grow.
    EXPECT_LE(again, std::max(first, second));
    ASSERT_TRUE(getPooledThread(again)->waitIdle(5000));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ruvo::dsound::pooledThreadCount(), count);
    // A negative index names no thread.
    EXPECT_FALSE(getPooledThread(-1));
}

TEST(VirtualPeriodicTimerTest, FiresOnDemandAndSurvivesKillsDuringARound)
{
    VirtualPeriodicTimer timer;
    int a = 0, b = 0;
    uint32_t idB = 0;
    const uint32_t idA = timer.start(10, [&](uint32_t) { ++a; timer.kill(idB); });
    idB = timer.start(10, [&](uint32_t) { ++b; });
    timer.fire();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    // A's callback kills B within the same round, before B's turn, so B never runs and only A
    // stays live.
    EXPECT_EQ(timer.liveCount(), 1u);
    timer.kill(idA);
    timer.fire();
    EXPECT_EQ(a, 1);
    timer.setFailing(true);
    // A failing timer refuses to start and returns 0 as the id.
    EXPECT_EQ(timer.start(10, [](uint32_t) {}), 0u);
}

}
