#pragma once

#include "core/AnimationFunc.h"

#include <cstdint>
#include <vector>

namespace ruvo::animation {

class AnimationTargetElement;

// What an animation task does: one property of one target, through a curve, after a delay, for
// a duration. Times are nanoseconds; key times count from the end of the delay.
struct AnimationTaskParams {
    enum Kind { Discrete = 0, Linear = 1, Spline = 2 };

    int64_t delay { 0 };
    int64_t duration { 0 };
    // 1: when the task ends the property goes back to its value at the start; else it keeps the
    // curve's end value.
    int endMode { 0 };
    // 1: the curve gives the property's value; 0: the curve's value is added to the start value.
    int absolute { 1 };
    int kind { Linear };
    AnimationTargetElement* target { nullptr };
    int property { 0 };
    std::vector<double> keyValues;
    std::vector<int64_t> keyTimes;
    // One per interval, for the spline kind.
    std::vector<SplineControl> controls;

    void setFromTo(double from, double to);
    // Relative: the property moves by delta from wherever it is.
    void setBy(double delta);
    // When there is not exactly one key time per key value, spreads them over the duration: for
    // the linear and spline kinds k * D / (n - 1) with the last exactly D (a single value gets D);
    // for the others k * D / n.
    void fillEvenKeyTimes();
};

}
