/*
 * Serves the process clock. One mutex guards a WrappingClock and the replaceable millisecond
 * source, and each read turns the source's reading into nanoseconds.
 */
#include "core/Clock.h"

#include "platform/MonotonicClock.h"

#include <mutex>

namespace ruvo::core {

namespace {

// Constant-initialised, so the clock can be read from static constructors and destructors.
constinit std::mutex s_clockLock;
constinit WrappingClock s_clock;
constinit MillisecondSource s_source = nullptr;

uint32_t readSource()
{
    return s_source ? s_source() : platform::monotonicMilliseconds();
}

}

void WrappingClock::start(uint32_t reading)
{
    if (m_started)
        return;
    m_started = true;
    m_lastReading = reading;
}

ClockTime WrappingClock::read(uint32_t reading)
{
    // 4294967296000000 is 2^32 ms in nanoseconds. Example: the last reading 4294967290 and then 5
    // gives a carry of one wrap, and the time is 5,000,000 + carry.
    if (reading < m_lastReading)
        m_carryNs += 4294967296000000ull;
    m_lastReading = reading;
    // A read also marks the clock started, so a later start keeps the reading.
    m_started = true;
    return static_cast<uint64_t>(reading) * 1000000u + m_carryNs;
}

void startClock()
{
    std::lock_guard lock(s_clockLock);
    s_clock.start(readSource());
}

ClockTime getClockTimeNs()
{
    std::lock_guard lock(s_clockLock);
    return s_clock.read(readSource());
}

void setMillisecondSource(MillisecondSource source)
{
    std::lock_guard lock(s_clockLock);
    s_source = source;
}

}
