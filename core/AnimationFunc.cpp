#include "core/AnimationFunc.h"

#include <cmath>
#include <cstdint>

namespace ruvo::animation {

namespace {

// to - from in double: key times may lie anywhere in the 64-bit range (a saved task may hold any),
// where the difference has no 64-bit integer; below 2^53 nanoseconds it is exact.
double timeSpan(int64_t from, int64_t to) { return static_cast<double>(to) - static_cast<double>(from); }

}

bool AnimationFuncMultiInterval::hasInterval(int) const
{
    return true;
}

bool AnimationFuncMultiInterval::isCompleteInterval(int i) const
{
    return i >= 0 && i < static_cast<int>(m_values.size()) - 1 && i < static_cast<int>(m_times.size()) - 1
        && hasInterval(i);
}

void AnimationFuncMultiInterval::resetIntervalUnlessAdvanced()
{
    if (m_interval <= 0)
        m_interval = -1;
}

// Moves the cached interval to the last key time not after t: downwards when t is before the
// cached interval, upwards when t has reached the next key; otherwise the cache stays.
void AnimationFuncMultiInterval::search(int64_t t)
{
    int n = static_cast<int>(m_times.size());
    int& i = m_interval;
    if (i >= 0 && i < n && t < m_times[static_cast<size_t>(i)]) {
        while (i >= 0 && m_times[static_cast<size_t>(i)] > t)
            --i;
        prepare();
        return;
    }
    if (i < -1 || i >= n - 1 || t < m_times[static_cast<size_t>(i + 1)])
        return;
    while (i + 1 < n && m_times[static_cast<size_t>(i + 1)] <= t)
        ++i;
    prepare();
}

double AnimationFuncMultiInterval::valueAt(int64_t t)
{
    search(t);
    if (m_interval == -1)
        return m_values.empty() ? 0.0 : m_values.front();
    if (isCompleteInterval(m_interval))
        return valueInInterval(m_interval, t);
    return m_values.empty() ? 0.0 : m_values.back();
}

void AnimationFuncLinear::prepare()
{
    if (!isCompleteInterval(m_interval))
        return;
    size_t i = static_cast<size_t>(m_interval);
    m_dv = m_values[i + 1] - m_values[i];
    m_dt = timeSpan(m_times[i], m_times[i + 1]);
}

double AnimationFuncLinear::valueInInterval(int i, int64_t t)
{
    size_t k = static_cast<size_t>(i);
    return timeSpan(m_times[k], t) * m_dv / m_dt + m_values[k];
}

bool AnimationFuncSpline::hasInterval(int i) const
{
    return i < static_cast<int>(m_controls.size());
}

void AnimationFuncSpline::prepare()
{
    m_startGuess = 0.5;
    if (!isCompleteInterval(m_interval))
        return;
    size_t i = static_cast<size_t>(m_interval);
    const SplineControl& c = m_controls[i];
    double t0 = static_cast<double>(m_times[i]);
    double v0 = m_values[i];
    double dt = timeSpan(m_times[i], m_times[i + 1]);
    double dv = m_values[i + 1] - v0;
    double p1t = t0 + c.x1 * dt;
    double p1v = v0 + c.y1 * dv;
    double p2t = t0 + c.x2 * dt;
    double p2v = v0 + c.y2 * dv;

    m_a1 = 3 * (p1v - v0);
    m_a2 = 3 * (p2v - 2 * p1v + v0);
    m_a3 = 3 * (p1v - p2v) + dv;

    double b1 = 3 * (p1t - t0);
    double b2 = 3 * (p2t - 2 * p1t + t0);
    m_b3 = 3 * (p1t - p2t) + dt;
    // With no cubic term the normalised polynomial does not exist; every evaluation then falls
    // back to the remembered solution, as a solver that cannot converge would.
    m_c2 = m_b3 != 0 ? b2 / m_b3 : 0;
    m_c1 = m_b3 != 0 ? b1 / m_b3 : 0;
}

double AnimationFuncSpline::valueInInterval(int i, int64_t t)
{
    size_t k = static_cast<size_t>(i);
    double s = m_lastSolution;
    if (m_b3 != 0) {
        double q = (static_cast<double>(m_times[k]) - static_cast<double>(t)) / m_b3;
        double x = m_startGuess;
        for (int step = 0; step < 49; ++step) {
            double f = ((x + m_c2) * x + m_c1) * x + q;
            double df = (3 * x + 2 * m_c2) * x + m_c1;
            if (df == 0)
                df = 1;
            double next = x - f / df;
            if (std::fabs(next - x) <= 1e-7) {
                m_lastSolution = next;
                s = next;
                break;
            }
            x = next;
        }
    }
    return ((m_a3 * s + m_a2) * s + m_a1) * s + m_values[k];
}

}
