#pragma once

#include "core/InputWaiter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace ruvo::test {

// An input waiter that never blocks. Each wait is recorded; then onWait (when set) plays the
// part of whatever arrives during the wait; a finite wait that nobody woke moves the fake clock
// on by its time-out, as if the loop had slept. A wait without a time limit that nobody woke
// is counted in blockedForever: a real waiter would have slept there.
class FakeInputWaiter final : public core::InputWaiter {
public:
    void waitForInput(uint32_t timeoutMs) override;
    void wake() override { ++m_wakes; m_woken = true; }

    std::vector<uint32_t> waits;
    std::function<void(uint32_t timeoutMs)> onWait;
    int blockedForever { 0 };
    int wakeCount() const { return m_wakes.load(); }

private:
    std::atomic<int> m_wakes { 0 };
    std::atomic<bool> m_woken { false };
};

}
