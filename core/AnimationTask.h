#pragma once

#include "core/AnimationTaskParams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruvo::animation {

class AnimationFuncMultiInterval;

// One animated property: stopped -> waiting for its delay -> running -> stopped. Times are
// signed 64-bit nanoseconds of the timer queue's clock.
class AnimationTask {
public:
    enum State { Stopped = 0, Waiting = 1, Running = 2 };

    // Builds the curve of the description's kind. A single key value with a kind other than
    // discrete makes the task start from the property's current value.
    explicit AnimationTask(const AnimationTaskParams& params);
    ~AnimationTask();
    AnimationTask(const AnimationTask&) = delete;
    AnimationTask& operator=(const AnimationTask&) = delete;

    // Advances to time t: begins when the delay has passed, stops (jumping to the end and
    // starting the follow-ups at the exact end time) when the duration has. True when it ended.
    bool step(int64_t t);
    // Writes the value at time t to the target when it differs from the last one written.
    void applyAt(int64_t t);
    // Nothing when stopped. Otherwise optionally writes the end value, counts a run, stops, and
    // optionally starts the follow-ups with the given start time.
    void stop(int64_t time, bool jumpToEnd, bool startFollowUps);
    // Takes the start value from the target and runs; nothing is written yet.
    void begin();

    // Adds a follow-up unless it is there already; answers its index (-1 for none).
    int addNextTask(const std::shared_ptr<AnimationTask>& next);
    // False when the task was not a follow-up.
    bool removeNextTask(const AnimationTask* next);
    const std::vector<std::weak_ptr<AnimationTask>>& getNextTasks() const { return m_nextTasks; }

    // Waiting from the start time (restart, follow-up start, restore).
    void startWaiting(int64_t startTime);
    // Running from a saved start time and start value; the next frame writes the value again.
    void restoreRunning(int64_t startTime, double startValue);
    // Whether the task was stopped because its work threw (set by its manager, or by the load of a
    // game saved so), until it starts again: the runs it has not made will not come, nor those of
    // the follow-ups it did not start.
    bool hasFailed() const { return m_failed; }
    void setFailed();

    // A counter that the task increments whenever what its manager's chain graph reads of it
    // changes: its state, its failed mark or its follow-ups (see AnimationTaskManager::canStillRun).
    // Null for none; the manager sets its own and takes it back when the task leaves it.
    void setChainRevision(uint64_t* revision) { m_chainRevision = revision; }

    const AnimationTaskParams& getParams() const { return m_params; }
    State getState() const { return m_state; }
    int getRunCount() const { return m_runCount; }
    void setRunCount(int count) { m_runCount = count; }
    bool startsFromCurrentValue() const { return m_fromCurrent; }
    int64_t getStartTime() const { return m_startTime; }
    double getStartValue() const { return m_startValue; }
    int64_t getLastStepTime() const { return m_lastStepTime; }
    // Reports and clears whether applyAt wrote a value since the last call.
    bool takeChanged();

private:
    void takeStartValue(double value);
    void setState(State state);
    void markFailed(bool failed);
    void chainsChanged()
    {
        if (m_chainRevision)
            ++*m_chainRevision;
    }

    AnimationTaskParams m_params;
    bool m_fromCurrent { false };
    State m_state { Stopped };
    bool m_failed { false };
    int m_runCount { 0 };
    int64_t m_lastStepTime { 0 };
    bool m_changed { false };
    std::unique_ptr<AnimationFuncMultiInterval> m_func;
    std::vector<std::weak_ptr<AnimationTask>> m_nextTasks;
    uint64_t* m_chainRevision { nullptr };
    int64_t m_startTime { 0 };
    double m_startValue { 0 };
    double m_lastValue { 0 };
    bool m_hasLastValue { false };
};

}
