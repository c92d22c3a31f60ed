#pragma once

#include <cstdint>
#include <memory>

namespace ruvo::platform {

// A signal that threads wait for. A manual-reset event stays set until reset; an auto-reset event
// lets exactly one wait through and clears itself as it does. All events share one process-wide
// lock and condition, so one wait can watch two events at once (waitAny).
class Event {
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset, bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    void set();
    void reset();
    // Whether the event is set, without consuming it.
    bool isSet() const;
    // Waits until the event is set (consuming it when auto-reset); false after timeoutMs
    // milliseconds (a negative timeout waits for ever).
    bool wait(int64_t timeoutMs = -1);

    // Waits for either event: 0 when `a` was taken, 1 for `b`, -1 after the timeout. When both are
    // set, `a` wins and `b` stays set.
    static int waitAny(Event& a, Event& b, int64_t timeoutMs = -1);

private:
    bool tryTakeLocked();

    const Reset m_reset;
    bool m_set;
};

}
