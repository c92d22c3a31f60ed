#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tyr {

// Hears about changes of the fast-forward state.
class ExecSpeedListener {
public:
    virtual ~ExecSpeedListener() = default;
    // The fast-forward mode changed (on, off or another mode).
    virtual void onExecSpeedModeChanged() = 0;
};

// The shared execution-speed state of the message display, as far as the scenario's commands use
// it: the fast-forward mode (0 off, any other value on) and the interval of timed waits while it
// runs (speed in ms, or -1 for the player's default speed). Created by the start-up chain and
// shared by pointer; the wait command reads the mode at the start of each wait.
class ExecSpeed {
public:
    int32_t getFastForwardMode() const { return m_fastForwardMode; }
    // Tells every listener when the mode changes.
    void setFastForwardMode(int32_t mode)
    {
        if (mode == m_fastForwardMode)
            return;
        m_fastForwardMode = mode;
        // A listener may remove itself (or another) while being told.
        std::vector<ExecSpeedListener*> listeners = m_listeners;
        for (ExecSpeedListener* listener : listeners) {
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                listener->onExecSpeedModeChanged();
        }
    }
    bool isFastForward() const { return m_fastForwardMode != 0; }

    int32_t getSpeed() const { return m_speed; }
    void setSpeed(int32_t ms) { m_speed = ms; }
    int32_t getDefaultSpeed() const { return m_defaultSpeed; }
    void setDefaultSpeed(int32_t ms) { m_defaultSpeed = ms; }
    // The interval of a timed wait while fast-forwarding: the speed, or the default one for -1.
    int32_t waitInterval() const { return m_speed == -1 ? m_defaultSpeed : m_speed; }

    // Not owned; no duplicates.
    void addListener(ExecSpeedListener* listener)
    {
        if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            m_listeners.push_back(listener);
    }
    void removeListener(ExecSpeedListener* listener)
    {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    }

private:
    int32_t m_fastForwardMode { 0 };
    int32_t m_speed { -1 };
    int32_t m_defaultSpeed { 0 };
    std::vector<ExecSpeedListener*> m_listeners;
};

}
