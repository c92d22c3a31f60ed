#pragma once

#include <string_view>

namespace ruvo::qiv::lsty {

// Where the lexer takes the bytes of a sheet from, one at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The next byte 0-255; any other value is the end of the input.
    virtual int read() = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : m_bytes(bytes) {}

    int read() override
    {
        if (m_position >= m_bytes.size())
            return -1;
        return static_cast<unsigned char>(m_bytes[m_position++]);
    }

private:
    std::string_view m_bytes;
    size_t m_position { 0 };
};

}
