#pragma once

#include <cstdint>

namespace tyr {

// The shared execution-speed state of the message display, as far as the scenario's commands use
// it: the fast-forward mode (0 off, any other value on). Created by the start-up chain and shared
// by pointer; the wait command reads the mode at the start of each wait.
class ExecSpeed {
public:
    int32_t getFastForwardMode() const { return m_fastForwardMode; }
    void setFastForwardMode(int32_t mode) { m_fastForwardMode = mode; }
    bool isFastForward() const { return m_fastForwardMode != 0; }

private:
    int32_t m_fastForwardMode { 0 };
};

}
