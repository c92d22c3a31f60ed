/*
 * Waits on SDL's events once its video has started, and otherwise on a headless waiter. A wake
 * signals both, so it reaches whichever is in use.
 */
#include "core/InputWaiterSdl.h"

#include "platform/MessagePumpSdl.h"
#include "platform/SdlVideo.h"

namespace ruvo::core {

void InputWaiterSdl::waitForInput(uint32_t timeoutMs)
{
    if (platform::isSdlVideoStarted())
        platform::waitForInput(timeoutMs);
    else
        m_headless.waitForInput(timeoutMs);
}

void InputWaiterSdl::wake()
{
    platform::wakeInputWaiter();
    m_headless.wake();
}

}
