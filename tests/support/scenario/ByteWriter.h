#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::test {

// A little-endian byte builder, the base of every scenario writer piece.
class ByteWriter {
public:
    ByteWriter& u8(uint8_t value);
    ByteWriter& u16(uint16_t value);
    ByteWriter& u32(uint32_t value);
    ByteWriter& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    ByteWriter& bytes(const void* data, size_t size);
    ByteWriter& bytes(const std::string& data) { return bytes(data.data(), data.size()); }
    ByteWriter& bytes(const std::vector<uint8_t>& data) { return bytes(data.data(), data.size()); }
    // The bytes and a terminating 0.
    ByteWriter& zstring(const std::string& text);
    // A u32 byte length and the bytes.
    ByteWriter& string(const std::string& text);
    // Four tag letters in reading order.
    ByteWriter& tag(const char* letters) { return bytes(letters, 4); }

    // Overwrites four bytes already written.
    void patchU32(size_t at, uint32_t value);

    size_t size() const { return m_data.size(); }
    const std::vector<uint8_t>& data() const { return m_data; }
    std::vector<uint8_t>& data() { return m_data; }

private:
    std::vector<uint8_t> m_data;
};

}
