/*
 * Helpers that set a description's key values and spread its key times evenly over the duration.
 */
#include "core/AnimationTaskParams.h"

namespace ruvo::animation {

void AnimationTaskParams::setFromTo(double from, double to)
{
    // Clearing the key times lets fillEvenKeyTimes spread them.
    keyValues = { from, to };
    keyTimes.clear();
}

void AnimationTaskParams::setBy(double delta)
{
    keyValues = { 0, delta };
    absolute = 0;
    keyTimes.clear();
}

void AnimationTaskParams::fillEvenKeyTimes()
{
    size_t n = keyValues.size();
    if (keyTimes.size() == n)
        return;
    keyTimes.assign(n, 0);
    if (n == 0)
        return;
    // In 128 bits, so that k * D cannot overflow.
    auto share = [&](size_t k, size_t parts) {
        return static_cast<int64_t>(static_cast<__int128>(k) * duration / static_cast<__int128>(parts));
    };
    // Continuous kinds put keys at both ends, so n = 3 and D = 1000 give 0, 500, 1000; other kinds
    // split into n steps, giving 0, 333, 666.
    if (kind == Linear || kind == Spline) {
        for (size_t k = 0; k + 1 < n; ++k)
            keyTimes[k] = share(k, n - 1);
        keyTimes[n - 1] = duration;
    } else {
        for (size_t k = 0; k < n; ++k)
            keyTimes[k] = share(k, n);
    }
}

}
