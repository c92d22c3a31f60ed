#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ruvo::io {

// A source of bytes. Streams are used by one thread at a time and are not copied.
class InputStream {
public:
    InputStream() = default;
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    virtual ~InputStream();

    // Reads up to n bytes and returns how many arrived; fewer than n only at the end of the data.
    // The base reads byte by byte through readByte.
    virtual size_t read(void* buffer, size_t n);
    // The next byte as 0..255, or -1 at the end of the data.
    virtual int readByte() = 0;
    // Skips up to n bytes and returns how many were skipped (0 for n <= 0). The base reads them.
    virtual int64_t skip(int64_t n);
    virtual void close();
};

// Throws IOFormatException with the given reason. Format readers use it for every defect they find.
[[noreturn]] void throwIOFormatException(const char* reason = nullptr);

// Little-endian primitive readers. Each throws IOFormatException when the stream ends too early.
// Multi-byte values are read with one read call.
int64_t readInt64(InputStream& in);
uint64_t readUInt64(InputStream& in);
int32_t readInt32(InputStream& in);
uint32_t readUInt32(InputStream& in);
int16_t readInt16(InputStream& in);
uint16_t readUInt16(InputStream& in);
uint32_t readSize32(InputStream& in);
float readFloat(InputStream& in);
double readDouble(InputStream& in);
// One byte, 0..255.
uint8_t readByte(InputStream& in);
// One byte; any non-zero value is true.
bool readBool(InputStream& in);

// Exactly n bytes (n UTF-16 units, 2n bytes) into a string.
std::string readFixedString(InputStream& in, uint32_t n);
std::u16string readFixedWString(InputStream& in, uint32_t n);
// A 32-bit count, then that many bytes (UTF-16 units). A count above maxLength throws before
// anything else is read. 1,048,576 is the usual limit.
std::string readString(InputStream& in, uint32_t maxLength);
std::u16string readWString(InputStream& in, uint32_t maxLength);
// Bytes (UTF-16 units) up to and including a 0; the 0 is not part of the result.
std::string readNulTerminatedString(InputStream& in);
std::u16string readNulTerminatedWString(InputStream& in);

// Calls skip(n) once; fewer bytes skipped than n throws IOFormatException.
void skipFully(InputStream& in, int64_t n);
// Reads exactly n bytes; fewer throws IOFormatException.
void readFully(InputStream& in, void* buffer, size_t n);

}
