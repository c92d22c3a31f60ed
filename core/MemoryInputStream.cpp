/*
 * Reads by moving a cursor between the begin and end pointers; read copies, skip only advances,
 * and close nulls all three, so remaining() and position() become zero.
 */
#include "core/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace ruvo::io {

MemoryInputStream::MemoryInputStream(const void* begin, const void* end)
{
    setRange(static_cast<const uint8_t*>(begin), static_cast<const uint8_t*>(end));
}

void MemoryInputStream::setRange(const uint8_t* begin, const uint8_t* end)
{
    m_begin = begin;
    // A reversed range is kept as an empty one, so remaining() never sees end below begin.
    m_end = end >= begin ? end : begin;
    m_cursor = begin;
}

size_t MemoryInputStream::read(void* buffer, size_t n)
{
    // Near the end this returns fewer bytes than asked, and 0 at the end.
    size_t count = std::min(n, remaining());
    if (count > 0)
        std::memcpy(buffer, m_cursor, count);
    m_cursor += count;
    return count;
}

int MemoryInputStream::readByte()
{
    if (m_cursor == m_end)
        return -1;
    return *m_cursor++;
}

int64_t MemoryInputStream::skip(int64_t n)
{
    // Zero or negative counts skip nothing; larger counts are clamped to what is left.
    if (n <= 0)
        return 0;
    size_t count = std::min(uint64_t(n), uint64_t(remaining()));
    m_cursor += count;
    return int64_t(count);
}

void MemoryInputStream::close()
{
    m_begin = m_end = m_cursor = nullptr;
}

}
