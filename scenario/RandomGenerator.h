#pragma once

#include "scenario/ContextHolder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tyr {

// The scripts' random numbers: one 32-bit Mersenne Twister (MT19937, the sequence of Boost.Random's
// mt19937), held as a game context holder so that a loaded game continues the exact sequence it
// would have produced and a new game always starts from the same state. Main thread only.
class RandomGenerator final : public ContextHolder {
public:
    static constexpr size_t kStateWords = 624;
    static constexpr uint32_t kDefaultSeed = 4357;
    // Bytes of a saved state: the words, then the index.
    static constexpr size_t kSavedSize = kStateWords * 4 + 4;

    // Seeded with 4357.
    RandomGenerator();

    // The standard MT19937 initialisation from one value.
    void seed(uint32_t value);
    // The next 32-bit output.
    uint32_t next();
    // A uniform integer from minimum to maximum inclusive, by Boost.Random's uniform integer
    // method with all arithmetic modulo 2^32: when minimum is above maximum the range wraps and the
    // result is minimum plus a value up to the wrapped range. An empty range draws nothing.
    int32_t uniform(int32_t minimum, int32_t maximum);

    // Seeds with 4357.
    bool reset() override;
    // The 624 state words, each a little-endian u32, then the u32 index (624 when the words are
    // due to be regenerated).
    void save(ruvo::io::OutputStream& stream) override;
    // Reads what save wrote. ruvo::io::IOFormatException, with the state unchanged, for a short
    // read or an index above 624.
    bool load(ruvo::io::InputStream& stream) override;

private:
    void twist();

    std::array<uint32_t, kStateWords> m_state {};
    uint32_t m_index { kStateWords };
};

}
