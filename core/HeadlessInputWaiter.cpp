/*
 * Waits on a condition variable guarded by a mutex. The pending-wake flag makes a wake that came
 * before the wait end it at once, and every wait clears the flag.
 */
#include "core/HeadlessInputWaiter.h"

#include "core/MainLoopTimeWaitObject.h"

#include <chrono>

namespace ruvo::core {

void HeadlessInputWaiter::waitForInput(uint32_t timeoutMs)
{
    std::unique_lock lock(m_lock);
    auto woken = [this] { return m_wakePending; };
    if (timeoutMs == InfiniteWaitMs)
        m_woken.wait(lock, woken);
    else
        m_woken.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
    m_wakePending = false;
}

void HeadlessInputWaiter::wake()
{
    {
        std::lock_guard lock(m_lock);
        m_wakePending = true;
    }
    m_woken.notify_one();
}

}
