#include "core/AnimationManager.h"

#include "core/AnimationListener.h"
#include "core/AnimationTask.h"
#include "core/HandledException.h"
#include "core/MainLoop.h"
#include "core/MessagePump.h"

#include <algorithm>

namespace ruvo::animation {

AnimationManager::~AnimationManager() = default;

void AnimationManager::addTask(int id, const AnimationTaskParams& params)
{
    AnimationTaskManager::addTask(id, params);
    updateFrameTimer();
}

void AnimationManager::removeTask(int id)
{
    AnimationTaskManager::removeTask(id);
    updateFrameTimer();
}

void AnimationManager::clear()
{
    AnimationTaskManager::clear();
    updateFrameTimer();
}

void AnimationManager::updateFrameTimer()
{
    bool hasTasks = !getTasks().empty();
    // A timer that the queue left idle is started anew by the next change of the tasks.
    if (hasTasks && (!m_frameTimerActive || !isScheduled())) {
        core::TimerTask::scheduleEveryFrame(this);
        m_frameTimerActive = true;
    } else if (!hasTasks && m_frameTimerActive) {
        cancel();
        m_frameTimerActive = false;
    }
}

void AnimationManager::tellListeners(const AnimationEvent& event)
{
    for (size_t i = 0; i < m_listeners.size();) {
        AnimationListener* listener = m_listeners[i];
        if (listener) {
            try {
                core::MessagePump::postMessage(new AnimationEventMessage(listener, event));
            } catch (...) {
                // Whoever waits for this event would wait on: the listener hears of the loss now.
                listener->onAnimationEventLost(event, std::current_exception());
            }
        }
        // Told of a loss, the listener may have left the list: the next one then stands here.
        if (i < m_listeners.size() && m_listeners[i] == listener)
            ++i;
    }
}

void AnimationManager::onTaskEnded(int id, int runCount)
{
    tellListeners(AnimationEvent { this, AnimationEvent::RunEnded, id, runCount });
}

void AnimationManager::onTasksFailed(const std::vector<int>& ids, const std::string& what)
{
    core::MainLoop::reportHandledError(what.c_str());
    for (int id : ids) {
        auto task = getTask(id);
        tellListeners(AnimationEvent { this, AnimationEvent::Failed, id, task ? task->getRunCount() : 0 });
    }
}

void AnimationManager::addListener(AnimationListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void AnimationManager::removeListener(AnimationListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void AnimationManager::run()
{
    bool onTime = getLastRunTime() - getLastDueTime() < FramePeriodNs;
    // Neither the tasks' own work nor telling the listeners throws out of stepTasks; should anything
    // else, the frame timer goes on all the same: left idle it would stand every task still and
    // leave whoever waits on one waiting.
    std::string what;
    if (!core::succeeds([&] { stepTasks(static_cast<int64_t>(getLastDueTime()), onTime); }, what))
        core::MainLoop::reportHandledError(what.c_str());
}

}
