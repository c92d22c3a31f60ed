/*
 * Appends little-endian values to a growing byte vector, building each wider value from two
 * narrower ones. It can also rewrite four bytes in place for a value known only later.
 */
#include "tests/support/scenario/ByteWriter.h"

namespace tyr::test {

ByteWriter& ByteWriter::u8(uint8_t value)
{
    m_data.push_back(value);
    return *this;
}

ByteWriter& ByteWriter::u16(uint16_t value)
{
    // The low byte comes first: 0x1234 writes 34 12, and u32(0x11223344) writes 44 33 22 11.
    return u8(value & 0xFF).u8(value >> 8);
}

ByteWriter& ByteWriter::u32(uint32_t value)
{
    return u16(value & 0xFFFF).u16(value >> 16);
}

ByteWriter& ByteWriter::bytes(const void* data, size_t size)
{
    auto* begin = static_cast<const uint8_t*>(data);
    m_data.insert(m_data.end(), begin, begin + size);
    return *this;
}

ByteWriter& ByteWriter::zstring(const std::string& text)
{
    return bytes(text).u8(0);
}

ByteWriter& ByteWriter::string(const std::string& text)
{
    return u32(static_cast<uint32_t>(text.size())).bytes(text);
}

void ByteWriter::patchU32(size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_data[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}
