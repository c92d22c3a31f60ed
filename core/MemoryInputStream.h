#pragma once

#include "core/InputStream.h"

namespace ruvo::io {

// Reads a byte range that the caller owns and keeps alive.
class MemoryInputStream : public InputStream {
public:
    MemoryInputStream(const void* begin, const void* end);

    size_t read(void* buffer, size_t n) override;
    int readByte() override;
    int64_t skip(int64_t n) override;
    // Forgets the range: every later read reports the end.
    void close() override;

    size_t position() const { return size_t(m_cursor - m_begin); }
    size_t remaining() const { return size_t(m_end - m_cursor); }

protected:
    MemoryInputStream() = default;
    void setRange(const uint8_t* begin, const uint8_t* end);

private:
    const uint8_t* m_begin { nullptr };
    const uint8_t* m_end { nullptr };
    const uint8_t* m_cursor { nullptr };
};

}
