/*
 * Holds the tasks in a map by id, so each pass visits them in increasing id. Every owned task
 * counts its changes in m_chainRevision. canStillRun rebuilds its AnimationChainGraph only when
 * that count has moved since the last build. stepTasks makes two passes: it first steps every task
 * and reports ends, then, when asked, writes values and applies each changed target once. A throw
 * in either pass stops only the tasks involved, through stopFailed, and reports them through
 * onTasksFailed.
 */
#include "core/AnimationTaskManager.h"

#include "core/AnimationChainGraph.h"
#include "core/AnimationTargetElement.h"
#include "core/AnimationTask.h"
#include "core/HandledException.h"
#include "core/TimerTask.h"

#include <algorithm>

namespace ruvo::animation {

using core::succeeds;

AnimationTaskManager::AnimationTaskManager() = default;

AnimationTaskManager::~AnimationTaskManager()
{
    // Tasks held elsewhere (a saved state, say) outlive the manager and its revision.
    for (auto& [id, task] : m_tasks)
        disown(*task);
}

void AnimationTaskManager::own(AnimationTask& task)
{
    // Moving the revision on arrival makes the next canStillRun rebuild the graph with this task.
    task.setChainRevision(&m_chainRevision);
    ++m_chainRevision;
}

void AnimationTaskManager::disown(AnimationTask& task)
{
    task.setChainRevision(nullptr);
}

void AnimationTaskManager::addTask(int id, const AnimationTaskParams& params)
{
    // The qualified call runs this class's removeTask without virtual dispatch.
    AnimationTaskManager::removeTask(id);
    auto task = std::make_shared<AnimationTask>(params);
    own(*task);
    m_tasks.emplace(id, std::move(task));
}

void AnimationTaskManager::removeTask(int id)
{
    auto found = m_tasks.find(id);
    if (found == m_tasks.end())
        return;
    disown(*found->second);
    m_tasks.erase(found);
    // Moved after the erase so the graph is rebuilt without the removed task.
    ++m_chainRevision;
}

void AnimationTaskManager::clear()
{
    for (auto& [id, task] : m_tasks)
        disown(*task);
    m_tasks.clear();
    ++m_chainRevision;
}

void AnimationTaskManager::onTaskEnded(int, int)
{
}

void AnimationTaskManager::onTasksFailed(const std::vector<int>&, const std::string&)
{
}

void AnimationTaskManager::stopFailed(int id, AnimationTask& task, std::vector<int>& failed)
{
    // stop counts a run; restoring the saved count means a failed stop counts none. takeChanged
    // drops any pending write flag of this task.
    const int runs = task.getRunCount();
    task.stop(0, false, false);
    task.setRunCount(runs);
    task.takeChanged();
    task.setFailed();
    failed.push_back(id);
}

std::shared_ptr<AnimationTask> AnimationTaskManager::getTask(int id) const
{
    auto it = m_tasks.find(id);
    return it == m_tasks.end() ? nullptr : it->second;
}

void AnimationTaskManager::stopTask(int id, int64_t time, bool jumpToEnd, bool startFollowUps)
{
    auto task = getTask(id);
    if (!task)
        return;
    task->stop(time, jumpToEnd, startFollowUps);
    // A value written by a jump to the end is applied at once, outside any frame.
    if (task->takeChanged() && task->getParams().target)
        task->getParams().target->apply();
}

void AnimationTaskManager::restartTask(int id)
{
    if (auto task = getTask(id))
        task->startWaiting(static_cast<int64_t>(core::getTimerPassTimeNs()));
}

void AnimationTaskManager::unchainTask(int id, int nextId)
{
    auto task = getTask(id);
    auto next = getTask(nextId);
    if (task && next)
        task->removeNextTask(next.get());
}

bool AnimationTaskManager::canStillRun(int id) const
{
    auto found = m_tasks.find(id);
    // Unknown or failed ids answer false; waiting or running tasks answer true without the graph.
    if (found == m_tasks.end() || found->second->hasFailed())
        return false;
    if (found->second->getState() != AnimationTask::Stopped)
        return true;
    // Built on first use or after any change; with the graph read at revision 7, an added
    // follow-up moves the revision to 8 and the next call rebuilds it. The mutable members let
    // this const method cache.
    if (!m_graph || m_graphRevision != m_chainRevision) {
        m_graph = std::make_unique<AnimationChainGraph>(m_tasks);
        m_graphRevision = m_chainRevision;
    }
    return m_graph->canStillRun(id);
}

void AnimationTaskManager::getTaskState(TaskMap::const_iterator& position, TaskState& state) const
{
    const AnimationTask& task = *position->second;
    state.id = position->first;
    state.task = position->second;
    state.runCount = task.getRunCount();
    state.waiting = task.getState() == AnimationTask::Waiting;
    state.running = task.getState() == AnimationTask::Running;
    state.failed = task.hasFailed();
    state.startTime = task.getStartTime();
    state.startValue = task.getStartValue();
    state.nextIds.clear();
    for (const auto& weak : task.getNextTasks()) {
        auto next = weak.lock();
        if (!next)
            continue;
        // Each follow-up's id is found by a linear search; follow-ups no longer in this map are
        // left out.
        auto found = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const auto& entry) { return entry.second == next; });
        if (found != m_tasks.end())
            state.nextIds.push_back(found->first);
    }
    ++position;
}

void AnimationTaskManager::restoreTaskState(int id, bool waiting, bool running, int64_t startTime, double startValue)
{
    auto task = getTask(id);
    // A state with neither flag means stopped, and the task is left as it is.
    if (!task || (!waiting && !running))
        return;
    if (running)
        task->restoreRunning(startTime, startValue);
    else
        task->startWaiting(startTime);
}

void AnimationTaskManager::stepTasks(int64_t t, bool apply)
{
    std::string what;
    for (auto& [id, task] : m_tasks) {
        bool ended = false;
        // Structured bindings cannot be captured directly before C++20, hence the init-capture.
        if (succeeds([&, &task = task] { ended = task->step(t); }, what)) {
            if (ended)
                onTaskEnded(id, task->getRunCount());
            continue;
        }
        std::vector<int> failed;
        // Only this task stops; the loop goes on with the next id.
        stopFailed(id, *task, failed);
        onTasksFailed(failed, what);
    }
    // A late frame ends here: states advance, nothing is written.
    if (!apply)
        return;
    m_changedTargets.clear();
    for (auto& [id, task] : m_tasks) {
        // Each running task writes the value for its own step time. Tasks that ended during this
        // frame's step are not running, yet their end value, written by stop, still reaches the
        // takeChanged check below.
        if (task->getState() == AnimationTask::Running
            && !succeeds([&task = task] { task->applyAt(task->getLastStepTime()); }, what)) {
            std::vector<int> failed;
            stopFailed(id, *task, failed);
            onTasksFailed(failed, what);
            continue;
        }
        AnimationTargetElement* target = task->getParams().target;
        // A target animated by several tasks is collected once, so it is applied once.
        if (task->takeChanged() && target
            && std::find(m_changedTargets.begin(), m_changedTargets.end(), target) == m_changedTargets.end())
            m_changedTargets.push_back(target);
    }
    for (AnimationTargetElement* target : m_changedTargets) {
        if (succeeds([target] { target->apply(); }, what))
            continue;
        // The target cannot take what its tasks write: every task still animating it stops.
        std::vector<int> failed;
        // Every task of the failing target that is not yet stopped is stopped, and all of them are
        // reported in one call.
        for (auto& [id, task] : m_tasks) {
            if (task->getParams().target == target && task->getState() != AnimationTask::Stopped)
                stopFailed(id, *task, failed);
        }
        onTasksFailed(failed, what);
    }
}

}
