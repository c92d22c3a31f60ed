/*
 * Backs the process clock with one atomic millisecond counter that only tests move, so engine
 * timers and FakeClock::milliseconds read the same time.
 */
#include "tests/support/core/FakeClock.h"

#include <atomic>

namespace ruvo::test {

namespace {

std::atomic<uint32_t> s_ms { 1000 };

uint32_t readFake()
{
    return s_ms.load();
}

}

void FakeClock::install()
{
    core::setMillisecondSource(readFake);
    core::startClock();
}

uint32_t FakeClock::milliseconds()
{
    return s_ms.load();
}

void FakeClock::advanceMs(uint32_t ms)
{
    s_ms += ms;
}

core::ClockTime FakeClock::nowNs()
{
    return core::getClockTimeNs();
}

}
