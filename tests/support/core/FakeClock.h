#pragma once

#include "core/Clock.h"

#include <cstdint>

namespace ruvo::test {

// A deterministic millisecond source for the process clock. It only moves when a test moves it,
// and never backwards, so the global timer queue (which lives for the whole test program) keeps
// a consistent base time across tests.
class FakeClock {
public:
    // Installs the fake source (once per program) and starts the clock.
    static void install();
    static uint32_t milliseconds();
    static void advanceMs(uint32_t ms);
    // The process clock now, as getClockTimeNs reads it.
    static core::ClockTime nowNs();
};

}
