#pragma once

#include "core/Clock.h"

#include <cstdint>

namespace ruvo::core {

// Paces the presents of a screen to its display: at most one present per display frame. The
// frames lie on a grid one period apart; a present that comes after a pause (more than a period
// late) starts the grid afresh at its own time. With a period of 0 (the default) every present
// may go at once. Main thread only.
class FramePacer {
public:
    void setPeriodNs(uint64_t periodNs);
    uint64_t periodNs() const { return m_periodNs; }

    // The earliest time of the next present (0 before the first one and while not paced).
    ClockTime nextPresentTime() const { return m_next; }
    bool mayPresent(ClockTime now) const { return now >= m_next; }
    // Milliseconds until mayPresent holds, rounded up (0 when it holds now).
    uint32_t waitMs(ClockTime now) const;
    // Records a present at now.
    void presented(ClockTime now);

private:
    uint64_t m_periodNs { 0 };
    ClockTime m_next { 0 };
};

// The pacer of the game's screen: its flipper presents by it, and what draws frames ahead of the
// screen (a transition's steps) asks it when the next frame is shown.
FramePacer& screenFramePacer();

// The period of a display refreshing refreshHz times a second; 60 Hz when the rate is unknown (0).
uint64_t displayFramePeriodNs(uint32_t refreshHz);

}
