#pragma once

#include "core/HeadlessInputWaiter.h"
#include "core/InputWaiter.h"

namespace ruvo::core {

// The main loop's wait on SDL's event queue: it returns when an SDL event arrives, when another
// thread wakes it (an event pushed into the queue), or at the time-out. Before SDL's video is
// started it waits like the headless waiter.
class InputWaiterSdl final : public InputWaiter {
public:
    void waitForInput(uint32_t timeoutMs) override;
    void wake() override;

private:
    HeadlessInputWaiter m_headless;
};

}
