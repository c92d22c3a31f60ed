#pragma once

#include <map>
#include <memory>
#include <vector>

namespace ruvo::animation {

class AnimationTask;

// The follow-up chains of a manager's tasks, read once: tells for every task whether it may still
// make runs (see AnimationTaskManager::canStillRun), as the tasks stood when it was built. Its
// loops are found once, so that each answer is a look-up.
class AnimationChainGraph {
public:
    explicit AnimationChainGraph(const std::map<int, std::shared_ptr<AnimationTask>>& tasks);

    // Unknown ids may not.
    bool canStillRun(int id) const;

private:
    std::vector<int> m_ids; // ascending
    std::vector<bool> m_canRun; // by position in m_ids
};

}
