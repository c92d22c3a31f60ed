#pragma once

#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <cstdint>

namespace ruvo::io {

// The byte scrambler of save blobs: each byte is XORed with a running key state that starts at
// the key byte and advances one step per byte. It hides nothing from anyone who tries; it only
// keeps saved data from being read or edited by accident. Both streams stay in step only when
// every byte passes in the same order.
class EasyScrambleState {
public:
    explicit EasyScrambleState(uint8_t key) : m_state(key) {}

    uint8_t apply(uint8_t byte)
    {
        uint8_t result = byte ^ m_state;
        // A full-period step modulo 256 (multiplier 5, odd increment).
        m_state = uint8_t(m_state * 5u + 0x3Bu);
        return result;
    }

private:
    uint8_t m_state;
};

// Scrambles what is written and passes it on to a wrapped stream that it does not own.
class EasyEncryptStream : public OutputStream {
public:
    static constexpr size_t ChunkSize = 1024;

    EasyEncryptStream(OutputStream& wrapped, uint8_t key);

    // Passes the bytes on in chunks of 1024 and the rest; nothing stays buffered between calls.
    void write(const void* buffer, size_t n) override;
    void writeByte(int value) override;
    // Flushes the wrapped stream. close does nothing.
    void flush() override;

private:
    OutputStream& m_wrapped;
    EasyScrambleState m_state;
    uint8_t m_chunk[ChunkSize];
};

// Unscrambles what EasyEncryptStream wrote with the same key, from a wrapped stream it does not own.
class EasyDecryptStream : public InputStream {
public:
    static constexpr size_t ChunkSize = 1024;

    EasyDecryptStream(InputStream& wrapped, uint8_t key);

    // Reads in chunks of at most 1024 bytes; stops after a short chunk or when n bytes arrived.
    size_t read(void* buffer, size_t n) override;
    int readByte() override;

private:
    InputStream& m_wrapped;
    EasyScrambleState m_state;
};

}
