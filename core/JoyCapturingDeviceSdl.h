#pragma once

#include "core/Clock.h"
#include "platform/JoystickSource.h"

#include <cstddef>
#include <vector>

namespace ruvo::core {

// One joystick being sampled: its axis thresholds and a ring of time-stamped readings that the
// polling thread fills and the main thread drains. The ring and the previous state are guarded by
// the capturer's lock, which the callers of store and takeSample hold.
class JoyCapturingDeviceSdl {
public:
    static constexpr size_t RingSize = 1250; // 10 s at 8 ms

    JoyCapturingDeviceSdl(int id, const JoyCaps& caps);

    int getId() const { return m_id; }
    // -1 below the low threshold, +1 above the high one, 0 in the dead zone (the middle half).
    int xState(int32_t x) const { return x < m_xLow ? -1 : x > m_xHigh ? 1 : 0; }
    int yState(int32_t y) const { return y < m_yLow ? -1 : y > m_yHigh ? 1 : 0; }

    // Appends a reading; a full ring drops its oldest one.
    void store(ClockTime time, const JoyInfo& info);
    // Takes the oldest reading unless it is later than time t (by less than 60 s, so a reading
    // stamped far ahead is not kept forever): previous receives the state before it, sample the
    // reading, which becomes the new previous state. False when nothing is taken.
    bool takeSample(ClockTime t, JoyInfo& previous, JoyInfo& sample);
    size_t pendingCount() const { return (m_write + RingSize - m_read) % RingSize; }

private:
    struct Sample {
        ClockTime time;
        JoyInfo info;
    };

    int m_id;
    int32_t m_xLow;
    int32_t m_xHigh;
    int32_t m_yLow;
    int32_t m_yHigh;
    std::vector<Sample> m_ring;
    size_t m_read { 0 };
    size_t m_write { 0 };
    JoyInfo m_previous;
};

}
