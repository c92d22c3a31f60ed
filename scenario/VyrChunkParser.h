#pragma once

#include "core/IOException.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tyr {

// A cursor over one chunk body of a scenario file. Every read is checked against the bytes that
// remain; a field running past the body raises ruvo::io::IOFormatException through fail().
class VyrChunkParser {
public:
    VyrChunkParser(const uint8_t* data, size_t size) : m_begin(data), m_cursor(data), m_end(data + size) {}

    size_t remaining() const { return static_cast<size_t>(m_end - m_cursor); }

    [[noreturn]] void fail(const std::string& why) const
    {
        throw ruvo::io::IOFormatException("scenario file: " + why);
    }

    uint8_t u8()
    {
        need(1);
        return *m_cursor++;
    }
    uint16_t u16()
    {
        need(2);
        uint16_t value = static_cast<uint16_t>(m_cursor[0] | m_cursor[1] << 8);
        m_cursor += 2;
        return value;
    }
    uint32_t u32()
    {
        need(4);
        uint32_t value = static_cast<uint32_t>(m_cursor[0]) | static_cast<uint32_t>(m_cursor[1]) << 8
            | static_cast<uint32_t>(m_cursor[2]) << 16 | static_cast<uint32_t>(m_cursor[3]) << 24;
        m_cursor += 4;
        return value;
    }
    // A four-letter tag as stored.
    std::string tag()
    {
        need(4);
        std::string value(reinterpret_cast<const char*>(m_cursor), 4);
        m_cursor += 4;
        return value;
    }
    std::string bytes(size_t n)
    {
        need(n);
        std::string value(reinterpret_cast<const char*>(m_cursor), n);
        m_cursor += n;
        return value;
    }
    // 8-bit characters up to and excluding a 0 byte, which is consumed.
    std::string zstring()
    {
        const void* zero = remaining() ? std::memchr(m_cursor, 0, remaining()) : nullptr;
        if (!zero)
            fail("unterminated string");
        auto length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - m_cursor);
        std::string value(reinterpret_cast<const char*>(m_cursor), length);
        m_cursor += length + 1;
        return value;
    }
    // A u32 byte length (at most maxLength) and the bytes.
    std::string string(uint32_t maxLength)
    {
        uint32_t length = u32();
        if (length > maxLength)
            fail("string too long");
        return bytes(length);
    }
    // A u32 count of items that each take at least minItemSize bytes; refused unless that many
    // items can fit in what remains, so no allocation is made for a count the body cannot hold.
    uint32_t count(size_t minItemSize)
    {
        uint32_t value = u32();
        requireItems(value, minItemSize);
        return value;
    }
    void requireItems(uint64_t items, size_t minItemSize) const
    {
        if (items * minItemSize > remaining())
            fail("count beyond the chunk");
    }
    // Steps back over the byte just read.
    void unread()
    {
        if (m_cursor > m_begin)
            --m_cursor;
    }

private:
    void need(size_t n) const
    {
        if (n > remaining())
            fail("field runs past the chunk");
    }

    const uint8_t* m_begin;
    const uint8_t* m_cursor;
    const uint8_t* m_end;
};

}
