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

void AnimationManager::onTaskEnded(int id, int runCount)
{
    AnimationEvent event { this, AnimationEvent::RunEnded, id, runCount };
    for (AnimationListener* listener : m_listeners) {
        if (listener)
            core::MessagePump::postMessage(new AnimationEventMessage(listener, event));
    }
}

void AnimationManager::onTasksFailed(const std::vector<int>& ids, const std::string& what)
{
    core::MainLoop::reportHandledError(what.c_str());
    for (int id : ids) {
        auto task = getTask(id);
        AnimationEvent event { this, AnimationEvent::Failed, id, task ? task->getRunCount() : 0 };
        for (AnimationListener* listener : m_listeners) {
            if (listener)
                core::MessagePump::postMessage(new AnimationEventMessage(listener, event));
        }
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
    // The tasks' own work cannot throw out of stepTasks; telling the listeners can (no memory for a
    // message). The frame timer goes on all the same: left idle it would stand every task still and
    // leave whoever waits on one waiting.
    std::string what;
    if (!core::succeeds([&] { stepTasks(static_cast<int64_t>(getLastDueTime()), onTime); }, what))
        core::MainLoop::reportHandledError(what.c_str());
}

}
