#pragma once

#include "core/AnimationTaskManager.h"
#include "core/TimerTask.h"

#include <vector>

namespace ruvo::animation {

class AnimationListener;
struct AnimationEvent;

// The animation tasks stepped by a 60-per-second timer task, which runs exactly while the
// manager holds a task. When a task ends a run, every listener gets an AnimationEventMessage,
// delivered later on the main thread. A frame that runs one frame period late or more only
// advances the task states (catching up); values are written on the frames that are on time.
// A task whose work throws stops alone: the error is reported once and the listeners hear that
// the task stopped. A listener that no message can reach is told at once that its event was lost
// (AnimationListener::onAnimationEventLost), and the others still hear of it.
class AnimationManager final : public AnimationTaskManager, private core::TimerTask {
public:
    AnimationManager() = default;
    ~AnimationManager() override;

    void addTask(int id, const AnimationTaskParams& params) override;
    void removeTask(int id) override;
    void clear() override;
    void onTaskEnded(int id, int runCount) override;
    // Reports the error once (MainLoop::reportHandledError) and tells the listeners that each task
    // stopped (an event of kind AnimationEvent::Failed), so that whoever waits on one goes on.
    void onTasksFailed(const std::vector<int>& ids, const std::string& what) override;

    // The listeners are the owner's to manage; adding one twice is ignored here.
    void addListener(AnimationListener* listener);
    void removeListener(AnimationListener* listener);
    std::vector<AnimationListener*>& getListeners() { return m_listeners; }

    bool isFrameTimerActive() const { return m_frameTimerActive; }
    // The frame timer's next due time (for tests and diagnostics).
    core::ClockTime getNextFrameTime() const { return getDueTime(); }

private:
    // Posts the event to every listener; one that no message reaches is told that it was lost.
    void tellListeners(const AnimationEvent& event);
    void run() override;
    void updateFrameTimer();

    bool m_frameTimerActive { false };
    std::vector<AnimationListener*> m_listeners;
};

}
