#pragma once

#include <cstdint>
#include <vector>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace ruvo::util {

// A fixed number of bits packed into bytes: bit i is bit (i mod 8) of byte i / 8, least significant
// bit first. Bits at or beyond the bit count read as clear and cannot be set.
class BitArray {
public:
    BitArray() = default;
    // count clear bits.
    explicit BitArray(uint32_t count);

    uint32_t bitCount() const { return m_bitCount; }
    uint32_t byteCount() const { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* bytes() const { return m_bytes.data(); }

    bool get(uint32_t index) const
    {
        return index < m_bitCount && (m_bytes[index >> 3] >> (index & 7) & 1) != 0;
    }
    void set(uint32_t index, bool value = true)
    {
        if (index >= m_bitCount)
            return;
        uint8_t mask = static_cast<uint8_t>(1u << (index & 7));
        if (value)
            m_bytes[index >> 3] |= mask;
        else
            m_bytes[index >> 3] &= static_cast<uint8_t>(~mask);
    }

    // Copies source bits sourceBegin + k to bits begin + k for 0 <= k < end - begin. Does nothing
    // unless begin < end <= bitCount and the source holds end - begin bits from sourceBegin on.
    // Picks the byte-wise copy when both ranges start at the same bit of a byte.
    void copyBits(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin);
    // Bit by bit: source bits past its count copy as clear, destination bits past this count are
    // skipped.
    void copyBitsSlow(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin);
    // For begin mod 8 == sourceBegin mod 8: the partial head and tail bytes keep the destination's
    // bits outside the range, the bytes between are copied whole. Ranges too short for that go
    // bit by bit.
    void copyBitsAligned(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin);

    // Replaces the bits with n bits read as (n + 7) / 8 bytes. The bytes are read in bounded pieces,
    // so a damaged count never allocates much more than the stream holds; a short stream throws
    // ruvo::io::IOFormatException.
    void read(ruvo::io::InputStream& in, uint32_t n);
    // The (bitCount + 7) / 8 bytes.
    void write(ruvo::io::OutputStream& out) const;

private:
    uint32_t m_bitCount { 0 };
    std::vector<uint8_t> m_bytes;
};

}
