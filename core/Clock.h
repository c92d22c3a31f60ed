#pragma once

#include <cstdint>

namespace ruvo::core {

// Unsigned 64-bit nanoseconds of the process clock. Durations are nanoseconds too; scheduling in
// milliseconds converts by multiplying by 1,000,000.
using ClockTime = uint64_t;

// A wrapping 32-bit millisecond counter. The default is the system's monotonic clock; tests install
// a deterministic one.
using MillisecondSource = uint32_t (*)();

// Turns readings of a wrapping millisecond counter into a 64-bit nanosecond time: each reading
// smaller than the one before counts as one wrap and adds 2^32 ms to a carry. The time is not
// rebased: it is reading * 1,000,000 + carry.
class WrappingClock {
public:
    // Takes the first reading, unless the clock has been read or started before.
    void start(uint32_t reading);
    ClockTime read(uint32_t reading);
    bool isStarted() const { return m_started; }

private:
    uint32_t m_lastReading { 0 };
    uint64_t m_carryNs { 0 };
    bool m_started { false };
};

// Starts the process clock (the App constructor calls it). Later calls change nothing.
void startClock();

// The process clock, from any thread. Reads from different threads are serialised by one lock.
ClockTime getClockTimeNs();

// Replaces the millisecond source; null restores the monotonic system clock. The clock keeps its
// carry and takes the new source's first reading as a wrap when it is smaller than the last one,
// so install a test source before the first reading or keep it increasing.
void setMillisecondSource(MillisecondSource source);

}
