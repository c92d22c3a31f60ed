#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruvo::test {

// Writes LZ blocks token by token, placing each 16-bit flag word where the decoder reads it: at the
// moment its first bit is written.
class LzWriter {
public:
    void literal(uint8_t c);
    // A 2-byte copy, distance 1..2303 (1..255 takes the short form with one byte).
    void shortCopy(uint32_t distance);
    // distance 1..8192, length 3..272.
    void longCopy(uint32_t distance, uint32_t length);
    void end();
    // Raw pieces, for building damaged blocks.
    void flag(bool bit);
    void byte(uint8_t value);

    const std::vector<uint8_t>& bytes() const { return m_out; }

private:
    std::vector<uint8_t> m_out;
    size_t m_word { 0 };
    int m_bitsUsed { 16 };
};

// Counts of the tokens a compression used, to see that a test reaches every form.
struct LzTokenCounts {
    size_t literals { 0 };
    size_t shortCopies { 0 };
    size_t farShortCopies { 0 };
    size_t longCopies { 0 };
};

// A valid block of the data: a greedy matcher over the 8192-byte window taking the longest match
// (up to 272 bytes) at each step, a 2-byte copy where only that fits, else a literal.
std::vector<uint8_t> compressLz(const uint8_t* data, size_t size, LzTokenCounts* counts = nullptr);
inline std::vector<uint8_t> compressLz(const std::vector<uint8_t>& data, LzTokenCounts* counts = nullptr)
{
    return compressLz(data.data(), data.size(), counts);
}

}
