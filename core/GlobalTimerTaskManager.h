#pragma once

#include "core/MainLoopTimeWaitObject.h"
#include "core/TimerTaskQueue.h"

namespace ruvo::core {

// The process-wide timer queue as a wait object of the main loop: it tells the loop how long it
// may sleep and runs the due tasks. Created on first use; it lives until the process ends (tasks
// that outlive static destruction can still unlink themselves safely).
class GlobalTimerTaskManager final : public MainLoopTimeWaitObject {
public:
    static GlobalTimerTaskManager& getInstance();

    uint32_t getWaitTimeMs(ClockTime now) override;
    // Runs a pass at the current clock time. Never ends the loop.
    bool process() override;

    TimerTaskQueue& queue() { return m_queue; }

private:
    GlobalTimerTaskManager();

    TimerTaskQueue m_queue;
};

}
