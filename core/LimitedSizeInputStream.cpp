/*
 * Passes reads, skips and close through to the inner stream while counting m_remaining down, so no
 * more than the limit is ever taken from it. Once the limit is used up, every call reports the end
 * of the data.
 */
#include "core/LimitedSizeInputStream.h"

#include <algorithm>

namespace ruvo::io {

LimitedSizeInputStream::LimitedSizeInputStream(std::shared_ptr<InputStream> inner, uint64_t limit)
    : m_inner(std::move(inner))
    , m_remaining(limit)
{
}

size_t LimitedSizeInputStream::read(void* buffer, size_t n)
{
    size_t wanted = size_t(std::min<uint64_t>(n, m_remaining));
    if (wanted == 0)
        return 0;
    // The inner stream's count is capped at wanted, so an overlong answer cannot make m_remaining
    // wrap below zero.
    size_t count = std::min(m_inner->read(buffer, wanted), wanted);
    m_remaining -= count;
    return count;
}

int LimitedSizeInputStream::readByte()
{
    if (m_remaining == 0)
        return -1;
    int value = m_inner->readByte();
    // Only a real byte counts against the limit; -1 at the end passes through unchanged.
    if (value >= 0 && value <= 255)
        --m_remaining;
    return value;
}

int64_t LimitedSizeInputStream::skip(int64_t n)
{
    if (n <= 0 || m_remaining == 0)
        return 0;
    int64_t wanted = int64_t(std::min<uint64_t>(uint64_t(n), m_remaining));
    // Clamping keeps a negative or overlong skip result from corrupting m_remaining.
    int64_t count = std::clamp<int64_t>(m_inner->skip(wanted), 0, wanted);
    m_remaining -= uint64_t(count);
    return count;
}

void LimitedSizeInputStream::close()
{
    m_inner->close();
}

}
