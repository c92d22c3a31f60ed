/*
 * Drives one animated property through stopped, waiting and running, and computes the value it
 * writes from a curve that makeFunc picks by kind. The constructor copies the description's keys
 * into that curve. step compares the time since the start with the delay and with delay plus
 * duration to begin or end the task. applyAt reads the curve at the time past the delay and writes
 * only values that differ from the last one. stop counts a run and may start the follow-ups. Every
 * change of state, failed mark or follow-up list moves the manager's chain revision through
 * chainsChanged.
 */
#include "core/AnimationTask.h"

#include "core/AnimationTargetElement.h"

#include <limits>

namespace ruvo::animation {

namespace {

// Differences of times, wrapping instead of overflowing.
int64_t since(int64_t t, int64_t start)
{
    // Subtracts in unsigned arithmetic, which wraps by rule, then casts back; for example t =
    // INT64_MIN + 5 and start = INT64_MAX give 6 instead of a signed overflow.
    return static_cast<int64_t>(static_cast<uint64_t>(t) - static_cast<uint64_t>(start));
}

int64_t later(int64_t t, int64_t delta)
{
    // Adds with the same unsigned wrap.
    return static_cast<int64_t>(static_cast<uint64_t>(t) + static_cast<uint64_t>(delta));
}

std::unique_ptr<AnimationFuncMultiInterval> makeFunc(int kind)
{
    switch (kind) {
    case AnimationTaskParams::Linear:
        return std::make_unique<AnimationFuncLinear>();
    case AnimationTaskParams::Spline:
        return std::make_unique<AnimationFuncSpline>();
    // Any other kind, including an unknown number, gets discrete steps.
    default:
        return std::make_unique<AnimationFuncDiscrete>();
    }
}

}

AnimationTask::AnimationTask(const AnimationTaskParams& params)
    : m_params(params)
    , m_func(makeFunc(params.kind))
{
    // A lone key on a continuous curve gets a placeholder first key at time 0, which
    // takeStartValue later overwrites with the target's current value; values {10} with key time
    // {500} become values {0, 10} and times {0, 500}.
    if (params.keyValues.size() == 1 && params.kind != AnimationTaskParams::Discrete) {
        m_func->keyValues().push_back(0);
        m_func->keyTimes().push_back(0);
        m_fromCurrent = true;
    }
    auto& values = m_func->keyValues();
    values.insert(values.end(), params.keyValues.begin(), params.keyValues.end());
    auto& times = m_func->keyTimes();
    times.insert(times.end(), params.keyTimes.begin(), params.keyTimes.end());
    if (params.kind == AnimationTaskParams::Spline) {
        // The downcast matches makeFunc, which builds an AnimationFuncSpline for this kind.
        auto& controls = static_cast<AnimationFuncSpline&>(*m_func).controls();
        controls.insert(controls.end(), params.controls.begin(), params.controls.end());
    }
}

AnimationTask::~AnimationTask() = default;

void AnimationTask::takeStartValue(double value)
{
    m_startValue = value;
    // Only the placeholder first key is replaced. Interval 0 depends on that key, so its cached
    // coefficients are dropped and recomputed on the next evaluation.
    if (m_fromCurrent) {
        m_func->keyValues().front() = value;
        m_func->resetIntervalUnlessAdvanced();
    }
}

void AnimationTask::setState(State state)
{
    // The revision moves only on a real change, so the manager's cached chain graph is not rebuilt
    // for nothing.
    if (m_state != state)
        chainsChanged();
    m_state = state;
}

void AnimationTask::setFailed()
{
    markFailed(true);
}

void AnimationTask::markFailed(bool failed)
{
    if (m_failed != failed)
        chainsChanged();
    m_failed = failed;
}

void AnimationTask::begin()
{
    setState(Running);
    // A task without a target starts from 0.
    takeStartValue(m_params.target ? m_params.target->get(m_params.property) : 0.0);
    // Taking the start value as the last one written means a first frame that yields exactly the
    // start value writes nothing.
    m_lastValue = m_startValue;
    m_hasLastValue = true;
}

void AnimationTask::applyAt(int64_t t)
{
    // Time past the delay; with start 1000, delay 200 and t 1500, elapsed is 300.
    int64_t elapsed = since(since(t, m_startTime), m_params.delay);
    double value;
    bool fromCurve = true;
    if (elapsed < m_params.duration) {
        value = m_func->valueAt(elapsed);
    } else if (m_params.endMode == 1) {
        value = m_startValue;
        fromCurve = false;
    } else {
        value = m_func->valueAt(m_params.duration);
    }
    // A relative task adds the curve to the start value. The endMode 1 value already is the start
    // value, so it is not added twice.
    if (m_params.absolute == 0 && fromCurve)
        value += m_startValue;

    // An unchanged value leaves m_changed false, so the manager does not apply the target for this
    // task.
    if (m_hasLastValue && m_lastValue == value)
        return;
    m_lastValue = value;
    m_hasLastValue = true;
    if (m_params.target)
        m_params.target->set(m_params.property, value);
    m_changed = true;
}

bool AnimationTask::step(int64_t t)
{
    bool ended = false;
    // One call can both begin and end the task when the duration is 0 or the frame comes late.
    if (m_state == Waiting && since(t, m_startTime) >= m_params.delay)
        begin();
    int64_t length = later(m_params.delay, m_params.duration);
    if (m_state == Running && since(t, m_startTime) >= length) {
        // Ends at the exact end time rather than at t, so follow-ups do not drift with frame
        // lateness; with start 0, delay 100, duration 400 and a step at 520, follow-ups start at
        // 500.
        stop(later(m_startTime, length), true, true);
        ended = true;
    }
    m_lastStepTime = t;
    return ended;
}

void AnimationTask::stop(int64_t time, bool jumpToEnd, bool startFollowUps)
{
    if (m_state == Stopped)
        return;
    if (jumpToEnd) {
        // A task stopped during its delay first reads its start value, so the end value is
        // computed from it.
        if (m_state == Waiting)
            begin();
        applyAt(later(m_startTime, later(m_params.delay, m_params.duration)));
    }
    // A saved count may already stand at the top of the range: it stays there.
    if (m_runCount < std::numeric_limits<int>::max())
        ++m_runCount;
    setState(Stopped);
    if (!startFollowUps)
        return;
    // By index and through locked copies: a task may be its own follow-up.
    for (size_t i = 0; i < m_nextTasks.size(); ++i) {
        // Follow-ups that no longer exist lock to null and are skipped.
        if (auto next = m_nextTasks[i].lock())
            next->startWaiting(time);
    }
}

void AnimationTask::startWaiting(int64_t startTime)
{
    m_startTime = startTime;
    setState(Waiting);
    markFailed(false);
}

void AnimationTask::restoreRunning(int64_t startTime, double startValue)
{
    m_startTime = startTime;
    setState(Running);
    markFailed(false);
    takeStartValue(startValue);
    // Forgetting the last value makes the next applyAt write even an equal value.
    m_hasLastValue = false;
}

int AnimationTask::addNextTask(const std::shared_ptr<AnimationTask>& next)
{
    if (!next)
        return -1;
    for (size_t i = 0; i < m_nextTasks.size(); ++i) {
        // Expired entries lock to null and never match a non-null task. A duplicate keeps its
        // existing index.
        if (m_nextTasks[i].lock() == next)
            return static_cast<int>(i);
    }
    m_nextTasks.push_back(next);
    chainsChanged();
    return static_cast<int>(m_nextTasks.size() - 1);
}

bool AnimationTask::removeNextTask(const AnimationTask* next)
{
    if (!next)
        return false;
    for (auto it = m_nextTasks.begin(); it != m_nextTasks.end(); ++it) {
        if (it->lock().get() == next) {
            m_nextTasks.erase(it);
            chainsChanged();
            return true;
        }
    }
    return false;
}

bool AnimationTask::takeChanged()
{
    bool changed = m_changed;
    m_changed = false;
    return changed;
}

}
