/*
 * Implements the bit array's range copy and its raw byte input and output. The copy takes a
 * byte-wise path when both ranges start at the same bit of a byte, and goes bit by bit otherwise.
 * write emits only the bytes, so whoever reads them back must pass the bit count to read.
 */
#include "message/BitArray.h"

#include "core/OutputStream.h"
#include "core/ReadInChunks.h"

#include <cstring>

namespace ruvo::util {

// Rounded up in size_t, so a count near UINT32_MAX cannot wrap: 13 bits take 2 bytes.
BitArray::BitArray(uint32_t count)
    : m_bitCount(count)
    , m_bytes((static_cast<size_t>(count) + 7) / 8, 0)
{
}

void BitArray::copyBits(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin)
{
    // The last test subtracts rather than adds, so sourceBegin plus the length cannot overflow.
    if (begin >= end || end > m_bitCount || sourceBegin > source.m_bitCount
        || end - begin > source.m_bitCount - sourceBegin)
        return;
    // begin 11 and sourceBegin 3 are both bit 3 of a byte, so the copy is aligned.
    if (((begin ^ sourceBegin) & 7) == 0)
        copyBitsAligned(begin, end, source, sourceBegin);
    else
        copyBitsSlow(begin, end, source, sourceBegin);
}

void BitArray::copyBitsSlow(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin)
{
    for (uint32_t i = begin, s = sourceBegin; i < end; ++i, ++s)
        set(i, source.get(s));
}

void BitArray::copyBitsAligned(uint32_t begin, uint32_t end, const BitArray& source, uint32_t sourceBegin)
{
    // begin 3, end 21, sourceBegin 11: the head copies bits 3 to 7 of byte 0 from source byte 1,
    // one whole byte follows, and the tail takes the low 5 bits of source byte 3 into byte 2.
    uint32_t phase = begin & 7;
    uint32_t headBits = phase > 0 ? 8 - phase : 0;
    uint32_t tailBits = end & 7;
    // When the head and tail together exceed the length, they fall in one byte. For example, begin
    // 3, end 6 needs 5 + 6 bits but spans 3.
    if (end - begin < headBits + tailBits) {
        copyBitsSlow(begin, end, source, sourceBegin);
        return;
    }
    uint32_t byte = begin >> 3;
    uint32_t sourceByte = sourceBegin >> 3;
    if (headBits > 0) {
        uint8_t keep = static_cast<uint8_t>((1u << phase) - 1); // the destination's low bits
        m_bytes[byte] = static_cast<uint8_t>((m_bytes[byte] & keep) | (source.m_bytes[sourceByte] & ~keep));
        ++byte;
        ++sourceByte;
    }
    uint32_t wholeBytes = (end - begin - headBits) >> 3;
    // memmove, because the source may be this same array with overlapping ranges.
    if (wholeBytes > 0)
        std::memmove(&m_bytes[byte], &source.m_bytes[sourceByte], wholeBytes);
    byte += wholeBytes;
    sourceByte += wholeBytes;
    if (tailBits > 0) {
        uint8_t take = static_cast<uint8_t>((1u << tailBits) - 1); // the source's bits below end
        m_bytes[byte] = static_cast<uint8_t>((m_bytes[byte] & ~take) | (source.m_bytes[sourceByte] & take));
    }
}

// Each chunk grows the vector and receives a pointer to where it goes. The bits are replaced only
// after the whole read, so a throw leaves the old contents.
void BitArray::read(ruvo::io::InputStream& in, uint32_t n)
{
    std::vector<uint8_t> bytes;
    ruvo::io::readFullyInChunks(in, (static_cast<size_t>(n) + 7) / 8, [&bytes](size_t done, size_t size) {
        bytes.resize(done + size);
        return bytes.data() + done;
    });
    m_bytes = std::move(bytes);
    m_bitCount = n;
}

void BitArray::write(ruvo::io::OutputStream& out) const
{
    // An empty array writes nothing.
    if (!m_bytes.empty())
        out.write(m_bytes.data(), m_bytes.size());
}

}
