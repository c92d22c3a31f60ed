/*
 * Simulates a wait without blocking: it records the wait, lets onWait act, then either ends the
 * wait early or lets its time pass.
 */
#include "tests/support/core/FakeInputWaiter.h"

#include "core/MainLoopTimeWaitObject.h"
#include "tests/support/core/FakeClock.h"

namespace ruvo::test {

void FakeInputWaiter::waitForInput(uint32_t timeoutMs)
{
    waits.push_back(timeoutMs);
    if (onWait)
        onWait(timeoutMs);
    // exchange consumes the pending wake, so one wake() call ends only the next wait.
    if (m_woken.exchange(false))
        return;
    if (timeoutMs == core::InfiniteWaitMs)
        ++blockedForever;
    else
        FakeClock::advanceMs(timeoutMs);
}

}
