#pragma once

#include "core/InputWaiter.h"

#include <condition_variable>
#include <mutex>

namespace ruvo::core {

// An input waiter without a window system: it sleeps until woken or until the time-out.
class HeadlessInputWaiter final : public InputWaiter {
public:
    void waitForInput(uint32_t timeoutMs) override;
    void wake() override;

private:
    std::mutex m_lock;
    std::condition_variable m_woken;
    bool m_wakePending { false };
};

}
