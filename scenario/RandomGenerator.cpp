/*
 * Implements the Mersenne Twister. Seeding fills the 624-word state and sets the index to 624, so
 * the first next() regenerates all words with twist() before tempering one. uniform() maps outputs
 * onto a range by rejection. save and load carry both the words and the index, so a restored
 * generator continues the same sequence.
 */
#include "scenario/RandomGenerator.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

namespace tyr {

namespace {

constexpr size_t kShift = 397; // the twist's middle distance
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

}

RandomGenerator::RandomGenerator()
{
    seed(kDefaultSeed);
}

void RandomGenerator::seed(uint32_t value)
{
    m_state[0] = value;
    for (size_t i = 1; i < kStateWords; ++i) {
        uint32_t previous = m_state[i - 1];
        // Each word derives from the one before it, modulo 2^32. For the default seed, word 1 is
        // 1812433253 times (4357 ^ 0), since 4357 >> 30 is 0, plus 1.
        m_state[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(i);
    }
    m_index = kStateWords;
}

void RandomGenerator::twist()
{
    for (size_t j = 0; j < kStateWords; ++j) {
        // Words below j are already regenerated when read at (j + 397) % 624, which the in-place
        // update expects.
        uint32_t y = (m_state[j] & kUpperMask) | (m_state[(j + 1) % kStateWords] & kLowerMask);
        m_state[j] = m_state[(j + kShift) % kStateWords] ^ (y >> 1) ^ ((y & 1u) * kMatrix);
    }
    m_index = 0;
}

uint32_t RandomGenerator::next()
{
    if (m_index >= kStateWords)
        twist();
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t RandomGenerator::uniform(int32_t minimum, int32_t maximum)
{
    const uint32_t low = static_cast<uint32_t>(minimum);
    const uint32_t range = static_cast<uint32_t>(maximum) - low;
    if (range == 0)
        return minimum;
    // A full 2^32 range would make count overflow to 0, so the raw output is used directly.
    if (range == 0xFFFFFFFFu)
        return static_cast<int32_t>(low + next());
    const uint32_t count = range + 1;
    // With minimum 0 and maximum 2, count is 3 and bucket is 1431655765 with remainder 0. The
    // largest output divides to 3 and is redrawn. With count 2 the remainder 1 equals range, so
    // bucket becomes 2147483648 and no output is rejected.
    uint32_t bucket = 0xFFFFFFFFu / count;
    if (0xFFFFFFFFu % count == range)
        ++bucket;
    uint32_t r;
    do {
        r = next() / bucket;
    } while (r > range);
    return static_cast<int32_t>(low + r);
}

bool RandomGenerator::reset()
{
    seed(kDefaultSeed);
    return true;
}

void RandomGenerator::save(ruvo::io::OutputStream& stream)
{
    for (uint32_t word : m_state)
        ruvo::io::writeUInt32(stream, word);
    ruvo::io::writeUInt32(stream, m_index);
}

bool RandomGenerator::load(ruvo::io::InputStream& stream)
{
    std::array<uint32_t, kStateWords> state;
    for (uint32_t& word : state)
        word = ruvo::io::readUInt32(stream);
    uint32_t index = ruvo::io::readUInt32(stream);
    // The index 624 is valid and means a twist is due. Nothing is assigned until every word and
    // the index have been read.
    if (index > kStateWords)
        throw ruvo::io::IOFormatException("random generator index out of range");
    m_state = state;
    m_index = index;
    return true;
}

}
