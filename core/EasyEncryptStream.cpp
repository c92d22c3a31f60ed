/*
 * Implements the scrambling streams. Both sides advance an EasyScrambleState once per byte. The
 * writer scrambles into its own chunk buffer, so the caller's data is left untouched; the reader
 * unscrambles in place in the caller's buffer.
 */
#include "core/EasyEncryptStream.h"

#include <algorithm>

namespace ruvo::io {

EasyEncryptStream::EasyEncryptStream(OutputStream& wrapped, uint8_t key)
    : m_wrapped(wrapped)
    , m_state(key)
{
}

void EasyEncryptStream::write(const void* buffer, size_t n)
{
    auto* bytes = static_cast<const uint8_t*>(buffer);
    while (n > 0) {
        // Example: 2500 bytes go out as 1024, 1024 and 452.
        size_t step = std::min(n, ChunkSize);
        for (size_t i = 0; i < step; ++i)
            m_chunk[i] = m_state.apply(bytes[i]);
        m_wrapped.write(m_chunk, step);
        bytes += step;
        n -= step;
    }
}

void EasyEncryptStream::writeByte(int value)
{
    m_wrapped.writeByte(m_state.apply(uint8_t(value)));
}

void EasyEncryptStream::flush()
{
    m_wrapped.flush();
}

EasyDecryptStream::EasyDecryptStream(InputStream& wrapped, uint8_t key)
    : m_wrapped(wrapped)
    , m_state(key)
{
}

size_t EasyDecryptStream::read(void* buffer, size_t n)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < n) {
        size_t wanted = std::min(n - total, ChunkSize);
        // Capping at wanted keeps the key state from advancing past bytes that were actually asked
        // for.
        size_t count = std::min(m_wrapped.read(bytes + total, wanted), wanted);
        for (size_t i = 0; i < count; ++i)
            bytes[total + i] = m_state.apply(bytes[total + i]);
        total += count;
        // A short chunk ends the read, and so does a final piece smaller than ChunkSize, even when
        // it is full.
        if (count < ChunkSize)
            break;
    }
    return total;
}

int EasyDecryptStream::readByte()
{
    int value = m_wrapped.readByte();
    // The end of the stream, or any value outside 0..255, returns -1 without advancing the key
    // state.
    if (value < 0 || value > 255)
        return -1;
    return m_state.apply(uint8_t(value));
}

}
