/*
 * Fills the buffer in steps of at most one mebibyte, so memory grows only as bytes arrive; for
 * example, n of 2.5 MiB reads 1, 1, then 0.5 MiB.
 */
#include "core/MemoryBufferInputStream.h"

#include <algorithm>

namespace ruvo::io {

MemoryBufferInputStream::MemoryBufferInputStream(InputStream& source, size_t n)
{
    constexpr size_t Chunk = 1 << 20;
    while (m_buffer.size() < n) {
        size_t done = m_buffer.size();
        size_t step = std::min(n - done, Chunk);
        m_buffer.resize(done + step);
        readFully(source, m_buffer.data() + done, step);
    }
    setRange(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

}
