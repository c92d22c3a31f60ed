#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvo::io {

// A sink of bytes. Failures throw IOException; there is no error result.
class OutputStream {
public:
    OutputStream() = default;
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    virtual ~OutputStream();

    // Writes n bytes. The base writes them one by one through writeByte.
    virtual void write(const void* buffer, size_t n);
    // Writes the low 8 bits of value.
    virtual void writeByte(int value) = 0;
    virtual void flush();
    virtual void close();
};

// Little-endian primitive writers; each multi-byte value is one write call.
void writeInt64(OutputStream& out, int64_t value);
void writeUInt64(OutputStream& out, uint64_t value);
void writeInt32(OutputStream& out, int32_t value);
void writeUInt32(OutputStream& out, uint32_t value);
void writeInt16(OutputStream& out, int16_t value);
void writeUInt16(OutputStream& out, uint16_t value);
void writeFloat(OutputStream& out, float value);
void writeDouble(OutputStream& out, double value);
// One writeByte call of 0 or 1.
void writeBool(OutputStream& out, bool value);
// A size as 4 bytes; a size above 0xFFFFFFFF throws IOFormatException.
void writeSize32(OutputStream& out, uint64_t size);
// The 32-bit byte count (UTF-16 unit count), then the bytes (units, low byte first) in one call.
void writeString(OutputStream& out, const std::string& text);
void writeWString(OutputStream& out, const std::u16string& text);
// The bytes (units) and a terminating 0.
void writeNulTerminatedString(OutputStream& out, const std::string& text);
void writeNulTerminatedWString(OutputStream& out, const std::u16string& text);

}
