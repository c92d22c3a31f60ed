#pragma once

#include "core/AnimationTaskParams.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::animation {

class AnimationChainGraph;
class AnimationTask;
class AnimationTargetElement;

// The animation tasks by id, stepped in increasing id order.
class AnimationTaskManager {
public:
    using TaskMap = std::map<int, std::shared_ptr<AnimationTask>>;

    // What is saved of a task to continue it after a load.
    struct TaskState {
        int id { 0 };
        std::shared_ptr<AnimationTask> task;
        int runCount { 0 };
        bool waiting { false };
        bool running { false };
        // Stopped because its work threw (AnimationTask::hasFailed).
        bool failed { false };
        int64_t startTime { 0 };
        double startValue { 0 };
        // The follow-ups that still exist in this manager.
        std::vector<int> nextIds;
    };

    AnimationTaskManager();
    virtual ~AnimationTaskManager();
    AnimationTaskManager(const AnimationTaskManager&) = delete;
    AnimationTaskManager& operator=(const AnimationTaskManager&) = delete;

    // Replaces any task with the same id by a new, stopped one.
    virtual void addTask(int id, const AnimationTaskParams& params);
    virtual void removeTask(int id);
    virtual void clear();
    // Called when a task ends a run while stepping.
    virtual void onTaskEnded(int id, int runCount);
    // Called when stepping met an error in the tasks' work (their target's get, set or apply): the
    // tasks were stopped where they stood (no end value, no follow-ups, no run counted) and the
    // others go on. what is the error's text; one call per error. Nothing here.
    virtual void onTasksFailed(const std::vector<int>& ids, const std::string& what);

    std::shared_ptr<AnimationTask> getTask(int id) const;
    const TaskMap& getTasks() const { return m_tasks; }

    // Stops the task (see AnimationTask::stop); a value it wrote is applied to its target at once.
    // Unknown ids are ignored.
    void stopTask(int id, int64_t time, bool jumpToEnd, bool startFollowUps);
    // Starts the task again at the timer queue's pass time.
    void restartTask(int id);
    // Removes the follow-up; nothing when either id has no task.
    void unchainTask(int id, int nextId);
    // Whether the task may still make runs, so that a wait for its runs may still end by them. It
    // may when it waits or runs; a task that failed may not. A stopped task may when the script may
    // start it again, as it may any task that is no follow-up, or any task of a loop of follow-ups
    // that nothing outside the loop starts and none of whose tasks failed; and a follow-up may when
    // something before it in its chains, at any depth, waits, runs or may be started so. So the
    // follow-ups of a failed task, which it never started, may not. Unknown ids may not. A stopped
    // task's answer comes from the chains read once (AnimationChainGraph) and read again after any
    // change of them: a task added, replaced or removed, a follow-up added or removed, a task's
    // state or failed mark changed (the tasks count their changes in this manager's revision).
    bool canStillRun(int id) const;

    // Fills the state of the task at position and moves position on. The position must not be
    // the end of getTasks().
    void getTaskState(TaskMap::const_iterator& position, TaskState& state) const;
    // Puts a task back into a saved state; unknown ids and states with neither flag are ignored.
    // The run count is not restored.
    void restoreTaskState(int id, bool waiting, bool running, int64_t startTime, double startValue);

    // One frame at time t: steps every task (reporting ends), then, when apply is set, writes the
    // running tasks' values and applies each changed target once. onTaskEnded must not add or
    // remove tasks. A task whose step or value throws, and every task of a target whose apply
    // throws, stops alone (onTasksFailed); nothing escapes.
    void stepTasks(int64_t t, bool apply);

private:
    // Stops the task where it stands, keeping its run count, marks it failed and adds its id to the
    // failed ones.
    static void stopFailed(int id, AnimationTask& task, std::vector<int>& failed);

    // Has the task count its changes in this manager's chain revision (which the task's arrival
    // moves on), or no longer.
    void own(AnimationTask& task);
    static void disown(AnimationTask& task);

    TaskMap m_tasks;
    std::vector<AnimationTargetElement*> m_changedTargets;
    // Counts the changes of the tasks and their chains; the graph read at m_graphRevision answers
    // until it moves on.
    uint64_t m_chainRevision { 0 };
    mutable std::unique_ptr<AnimationChainGraph> m_graph;
    mutable uint64_t m_graphRevision { 0 };
};

}
