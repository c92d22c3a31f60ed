#pragma once

#include "core/OutputStream.h"

#include <memory>

namespace ruvo::io {

// Collects written bytes in a growable buffer. The owner reads data() and length() to use them,
// or reserves room, fills data() itself and sets the length.
class ByteArrayOutputStream : public OutputStream {
public:
    // Growth beyond the size needed, so that many small writes do not reallocate each time.
    static constexpr size_t GrowthMargin = 32 * 1024;

    ByteArrayOutputStream() = default;

    void write(const void* buffer, size_t n) override;
    void writeByte(int value) override;
    // Frees the buffer; the stream is empty and can be written again.
    void close() override;

    // Makes the capacity at least `size`, keeping the content; allocation failure throws IOException.
    void reserve(size_t size);
    // Sets the length; it must not exceed the capacity.
    void setLength(size_t length);

    uint8_t* data() { return m_buffer.get(); }
    const uint8_t* data() const { return m_buffer.get(); }
    size_t length() const { return m_length; }
    size_t capacity() const { return m_capacity; }

private:
    void ensureRoom(size_t extra);

    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_capacity { 0 };
    size_t m_length { 0 };
};

}
