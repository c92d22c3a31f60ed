#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::animation {

// A curve: the value of an animated property at a time (signed 64-bit nanoseconds).
class AnimationFunc {
public:
    virtual ~AnimationFunc() = default;
    virtual double valueAt(int64_t t) = 0;
};

// A curve through key values at key times. Before the first key time it gives the first value,
// from the last key time on the last value (0 when there are no values); in between, the kind's
// formula for the interval [T[i], T[i+1]). The current interval and its coefficients are cached,
// so stepping forward through time costs one comparison.
class AnimationFuncMultiInterval : public AnimationFunc {
public:
    double valueAt(int64_t t) final;

    std::vector<double>& keyValues() { return m_values; }
    std::vector<int64_t>& keyTimes() { return m_times; }
    int getCurrentInterval() const { return m_interval; }
    // Makes the next evaluation search (and prepare) again, unless an interval above 0 is cached.
    void resetIntervalUnlessAdvanced();

protected:
    // Computes the cached coefficients of the current interval.
    virtual void prepare() = 0;
    // The formula inside interval i (called only when i is a complete interval).
    virtual double valueInInterval(int i, int64_t t) = 0;
    // Whether interval i has all it needs beyond its two keys.
    virtual bool hasInterval(int i) const;
    // i names an interval with both keys and, for the kind, everything else it needs.
    bool isCompleteInterval(int i) const;

    int m_interval { -1 };
    std::vector<double> m_values;
    std::vector<int64_t> m_times;

private:
    void search(int64_t t);
};

// Steps: the value of the latest key reached.
class AnimationFuncDiscrete final : public AnimationFuncMultiInterval {
protected:
    void prepare() override { }
    double valueInInterval(int i, int64_t) override { return m_values[static_cast<size_t>(i)]; }
};

// Straight lines between the keys.
class AnimationFuncLinear final : public AnimationFuncMultiInterval {
protected:
    void prepare() override;
    double valueInInterval(int i, int64_t t) override;

private:
    double m_dv { 0 };
    double m_dt { 0 };
};

// The inner control points of one spline interval, as fractions of its time and value spans.
struct SplineControl {
    double x1 { 0 };
    double y1 { 0 };
    double x2 { 0 };
    double y2 { 0 };
};

// Cubic Bezier segments between the keys, shaped by one control record per interval. The time
// polynomial is solved for the curve parameter by Newton's method.
class AnimationFuncSpline final : public AnimationFuncMultiInterval {
public:
    std::vector<SplineControl>& controls() { return m_controls; }

protected:
    void prepare() override;
    double valueInInterval(int i, int64_t t) override;
    bool hasInterval(int i) const override;

private:
    std::vector<SplineControl> m_controls;
    // Value polynomial V(s) = V[i] + a1 s + a2 s^2 + a3 s^3.
    double m_a1 { 0 };
    double m_a2 { 0 };
    double m_a3 { 0 };
    // Time polynomial divided by its cubic coefficient: s^3 + c2 s^2 + c1 s + (T[i] - t) / b3.
    double m_c2 { 0 };
    double m_c1 { 0 };
    double m_b3 { 0 };
    double m_startGuess { 0.5 };
    double m_lastSolution { 0 };
};

}
