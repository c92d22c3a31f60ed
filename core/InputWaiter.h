#pragma once

#include <cstdint>

namespace ruvo::core {

// Where the main loop sleeps between passes: the window system's event wait, or a plain wait for
// headless runs and tests.
class InputWaiter {
public:
    virtual ~InputWaiter() = default;

    // Main thread: blocks until input arrives, wake is called, or timeoutMs milliseconds pass
    // (0xFFFFFFFF = no time limit; 0 = just look). A wake that came since the previous wait makes
    // this one return at once, so a wake-up is never lost between deciding to sleep and sleeping.
    virtual void waitForInput(uint32_t timeoutMs) = 0;

    // Any thread: makes the current or the next waitForInput return.
    virtual void wake() = 0;
};

}
