/*
 * Implements a growable byte buffer. Every write goes through ensureRoom, which rejects sizes that
 * would overflow and grows the buffer to the needed size plus GrowthMargin; reserve moves the
 * content into a new allocation.
 */
#include "core/ByteArrayOutputStream.h"

#include "core/IOException.h"

#include <cassert>
#include <cstring>
#include <new>

namespace ruvo::io {

void ByteArrayOutputStream::ensureRoom(size_t extra)
{
    // The check is written as a subtraction, so length + extra + margin is never computed in a way
    // that can wrap.
    if (extra > SIZE_MAX - GrowthMargin - m_length)
        throw IOException("byte buffer too large");
    // Example: at length 100 and capacity 100, a 10-byte write reserves 100 + 10 + 32768 = 32878.
    if (m_length + extra > m_capacity)
        reserve(m_length + extra + GrowthMargin);
}

void ByteArrayOutputStream::write(const void* buffer, size_t n)
{
    if (n == 0)
        return;
    ensureRoom(n);
    std::memcpy(m_buffer.get() + m_length, buffer, n);
    m_length += n;
}

void ByteArrayOutputStream::writeByte(int value)
{
    ensureRoom(1);
    m_buffer[m_length++] = uint8_t(value);
}

void ByteArrayOutputStream::close()
{
    m_buffer.reset();
    m_capacity = 0;
    m_length = 0;
}

void ByteArrayOutputStream::reserve(size_t size)
{
    if (size <= m_capacity)
        return;
    // nothrow new turns allocation failure into an IOException instead of std::bad_alloc.
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[size]);
    if (!grown)
        throw IOException("out of memory for a byte buffer");
    if (m_length > 0)
        std::memcpy(grown.get(), m_buffer.get(), m_length);
    m_buffer = std::move(grown);
    m_capacity = size;
}

void ByteArrayOutputStream::setLength(size_t length)
{
    assert(length <= m_capacity);
    // Without asserts, a length beyond the capacity is clamped to the capacity.
    m_length = length <= m_capacity ? length : m_capacity;
}

}
