#include "core/AnimationManager.h"

#include "core/AnimationListener.h"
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
    if (hasTasks && !m_frameTimerActive) {
        core::TimerTask::scheduleEveryFrame(this);
        m_frameTimerActive = true;
    } else if (!hasTasks && m_frameTimerActive) {
        cancel();
        m_frameTimerActive = false;
    }
}

void AnimationManager::onTaskEnded(int id, int runCount)
{
    AnimationEvent event { this, 0, id, runCount };
    for (AnimationListener* listener : m_listeners) {
        if (listener)
            core::MessagePump::postMessage(new AnimationEventMessage(listener, event));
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
    stepTasks(static_cast<int64_t>(getLastDueTime()), onTime);
}

}
