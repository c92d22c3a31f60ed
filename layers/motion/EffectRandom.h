#pragma once

#include <cstdint>

namespace tyr {

// The pseudo-random numbers of the screen transitions (the jitter effects): one engine-wide
// generator, kept apart from the scripts' own generator so that transitions never shift the
// sequence a saved game replays. A 32-bit linear congruential generator; each value is 0 to 32767.
// Tests seed it to get exact pictures. Main thread only.
class EffectRandom {
public:
    static constexpr uint32_t kDefaultSeed = 1;

    static void seed(uint32_t value);
    static int32_t next();
};

}
