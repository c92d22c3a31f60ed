#include "core/AnimationChainGraph.h"

#include "core/AnimationTask.h"

#include <algorithm>
#include <unordered_map>

namespace ruvo::animation {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// The loops of the chains (their strongly connected components; a task in no loop is one alone).
struct Loops {
    // The loop of each task. Loops are numbered as they close, so that a follow-up outside a
    // task's loop is in a loop of a lower number.
    std::vector<size_t> of;
    // The tasks in the order their loops closed.
    std::vector<size_t> closed;
    size_t count { 0 };
};

// Tarjan's search, without recursion: chains may be long.
Loops findLoops(const std::vector<std::vector<size_t>>& next)
{
    const size_t size = next.size();
    Loops loops;
    loops.of.assign(size, kNone);
    loops.closed.reserve(size);
    std::vector<size_t> index(size, kNone), low(size);
    std::vector<size_t> open; // visited tasks whose loop has not closed yet
    std::vector<std::pair<size_t, size_t>> path; // a task and the next of its edges to follow
    size_t visited = 0;
    for (size_t root = 0; root < size; ++root) {
        if (index[root] != kNone)
            continue;
        index[root] = low[root] = visited++;
        open.push_back(root);
        path.emplace_back(root, 0);
        while (!path.empty()) {
            const size_t v = path.back().first;
            if (path.back().second < next[v].size()) {
                const size_t w = next[v][path.back().second++];
                if (index[w] == kNone) {
                    index[w] = low[w] = visited++;
                    open.push_back(w);
                    path.emplace_back(w, 0);
                } else if (loops.of[w] == kNone) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            path.pop_back();
            if (!path.empty())
                low[path.back().first] = std::min(low[path.back().first], low[v]);
            if (low[v] != index[v])
                continue;
            size_t w;
            do {
                w = open.back();
                open.pop_back();
                loops.of[w] = loops.count;
                loops.closed.push_back(w);
            } while (w != v);
            ++loops.count;
        }
    }
    return loops;
}

}

AnimationChainGraph::AnimationChainGraph(const std::map<int, std::shared_ptr<AnimationTask>>& tasks)
{
    // The chains by position. Follow-ups that left the manager start nothing that is in it.
    std::vector<const AnimationTask*> nodes;
    std::unordered_map<const AnimationTask*, size_t> positions;
    for (const auto& [id, task] : tasks) {
        positions.emplace(task.get(), nodes.size());
        nodes.push_back(task.get());
        m_ids.push_back(id);
    }
    std::vector<std::vector<size_t>> next(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (const auto& weak : nodes[i]->getNextTasks()) {
            auto follower = positions.find(weak.lock().get());
            if (follower != positions.end())
                next[i].push_back(follower->second);
        }
    }
    const Loops loops = findLoops(next);

    // A loop may run when one of its tasks waits or runs, or when the script may start it: nothing
    // outside it starts it and none of its tasks failed (a task that is no follow-up is such a loop
    // alone).
    std::vector<char> running(loops.count), failed(loops.count), entered(loops.count);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const size_t loop = loops.of[i];
        running[loop] |= nodes[i]->getState() != AnimationTask::Stopped;
        failed[loop] |= nodes[i]->hasFailed();
        for (size_t n : next[i])
            entered[loops.of[n]] |= loops.of[n] != loop;
    }
    std::vector<char> mayRun(loops.count);
    for (size_t loop = 0; loop < loops.count; ++loop)
        mayRun[loop] = running[loop] || (!entered[loop] && !failed[loop]);
    // So may a loop that one before it in the chains, at any depth, may start: the loops before one
    // closed after it, so the walk backward settles them first. A task that failed on the way does
    // not end this: what comes before it may start it again.
    for (auto it = loops.closed.rbegin(); it != loops.closed.rend(); ++it) {
        if (mayRun[loops.of[*it]])
            for (size_t n : next[*it])
                mayRun[loops.of[n]] = true;
    }
    m_canRun.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        m_canRun[i] = !nodes[i]->hasFailed() && mayRun[loops.of[i]];
}

bool AnimationChainGraph::canStillRun(int id) const
{
    auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return found != m_ids.end() && *found == id && m_canRun[static_cast<size_t>(found - m_ids.begin())];
}

}
