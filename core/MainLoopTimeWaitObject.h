#pragma once

#include "core/Clock.h"

#include <cstdint>

namespace ruvo::core {

// A wait time that sets no limit: the object has no work until input or a wake-up arrives.
constexpr uint32_t InfiniteWaitMs = 0xFFFFFFFFu;

// What the main loop runs on every pass. The loop sleeps for the smallest wait time of all its
// objects (compared as unsigned numbers), then calls process on each of them in order.
class MainLoopTimeWaitObject {
public:
    virtual ~MainLoopTimeWaitObject() = default;

    // Milliseconds until this object has work, given the clock time now; InfiniteWaitMs for none.
    virtual uint32_t getWaitTimeMs(ClockTime now) = 0;

    // Does the object's work. Returning false asks the loop to end after the rest of this pass.
    virtual bool process() = 0;
};

}
