/*
 * Implements the InputStream base and the little-endian readers built on it. Each multi-byte value
 * comes from one read call into a byte array. Strings of a known length fill through
 * readFullyInChunks, so their buffers grow only with the data actually read. Every short read ends
 * in IOFormatException. The base read and skip fall back on readByte, one byte at a time.
 */
#include "core/InputStream.h"

#include "core/IOException.h"
#include "core/ReadInChunks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ruvo::io {

namespace {

template<typename T>
T readLittleEndian(InputStream& in)
{
    uint8_t bytes[sizeof(T)];
    if (in.read(bytes, sizeof bytes) != sizeof bytes)
        throwIOFormatException("unexpected end of data");
    std::make_unsigned_t<T> value = 0;
    // Walks the bytes from the last one down, shifting left each time, so the bytes {0x34, 0x12}
    // give 0x1234 whatever the host's byte order. The arithmetic is done on the unsigned type so
    // that the shift stays defined for negative values.
    for (size_t i = sizeof(T); i-- > 0;)
        value = std::make_unsigned_t<T>((value << 8) | bytes[i]);
    return T(value);
}

// Reads exactly `count` units into `out`, growing it one piece at a time, so that a count read
// from damaged data never allocates much more than the bytes the stream really holds.
template<typename String>
void readInto(InputStream& in, String& out, size_t count)
{
    using Unit = typename String::value_type;
    static_assert(ReadChunkSize % sizeof(Unit) == 0);
    readFullyInChunks(in, count * sizeof(Unit), [&out](size_t done, size_t size) {
        // Grows the string to hold the bytes taken so far plus this piece, then returns the
        // address at byte offset done, where the piece is written.
        out.resize((done + size) / sizeof(Unit));
        return reinterpret_cast<uint8_t*>(out.data()) + done;
    });
}

}

InputStream::~InputStream() = default;

size_t InputStream::read(void* buffer, size_t n)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t count = 0;
    while (count < n) {
        int value = readByte();
        // Any value outside 0..255 ends the read, not only -1, so a code that is not a byte is
        // never stored as one.
        if (value < 0 || value > 255)
            break;
        bytes[count++] = uint8_t(value);
    }
    return count;
}

int64_t InputStream::skip(int64_t n)
{
    int64_t count = 0;
    // For n of 0 or less the loop never runs and the result is 0.
    while (count < n && readByte() >= 0)
        ++count;
    return count;
}

void InputStream::close()
{
}

void throwIOFormatException(const char* reason)
{
    if (reason)
        throw IOFormatException(reason);
    throw IOFormatException();
}

int64_t readInt64(InputStream& in) { return readLittleEndian<int64_t>(in); }
uint64_t readUInt64(InputStream& in) { return readLittleEndian<uint64_t>(in); }
int32_t readInt32(InputStream& in) { return readLittleEndian<int32_t>(in); }
uint32_t readUInt32(InputStream& in) { return readLittleEndian<uint32_t>(in); }
int16_t readInt16(InputStream& in) { return readLittleEndian<int16_t>(in); }
uint16_t readUInt16(InputStream& in) { return readLittleEndian<uint16_t>(in); }
// The same 32-bit read as readUInt32. Callers such as readString compare the result against their
// own limit.
uint32_t readSize32(InputStream& in) { return readLittleEndian<uint32_t>(in); }
// std::bit_cast keeps the exact bit pattern of the assembled bits, NaN payloads included.
float readFloat(InputStream& in) { return std::bit_cast<float>(readLittleEndian<uint32_t>(in)); }
double readDouble(InputStream& in) { return std::bit_cast<double>(readLittleEndian<uint64_t>(in)); }

uint8_t readByte(InputStream& in)
{
    int value = in.readByte();
    if (value < 0 || value > 255)
        throwIOFormatException("unexpected end of data");
    return uint8_t(value);
}

bool readBool(InputStream& in)
{
    return readByte(in) != 0;
}

void readFully(InputStream& in, void* buffer, size_t n)
{
    // An n of 0 reads nothing and never fails.
    if (n > 0 && in.read(buffer, n) != n)
        throwIOFormatException("unexpected end of data");
}

std::string readFixedString(InputStream& in, uint32_t n)
{
    std::string text;
    readInto(in, text, n);
    return text;
}

std::u16string readFixedWString(InputStream& in, uint32_t n)
{
    std::u16string text;
    readInto(in, text, n);
    // The units arrived in file order (low byte first); make them host order.
    if constexpr (std::endian::native == std::endian::big)
        for (char16_t& unit : text)
            unit = char16_t((unit >> 8) | (unit << 8));
    return text;
}

std::string readString(InputStream& in, uint32_t maxLength)
{
    uint32_t count = readSize32(in);
    // The limit is checked before any content is read, so a damaged count cannot start a large
    // read.
    if (count > maxLength)
        throwIOFormatException("string length above its limit");
    return readFixedString(in, count);
}

std::u16string readWString(InputStream& in, uint32_t maxLength)
{
    uint32_t count = readSize32(in);
    if (count > maxLength)
        throwIOFormatException("string length above its limit");
    return readFixedWString(in, count);
}

std::string readNulTerminatedString(InputStream& in)
{
    std::string text;
    // The loop ends at the first 0 byte, which is consumed. If the stream ends first, readByte
    // throws.
    while (uint8_t c = readByte(in))
        text += char(c);
    return text;
}

std::u16string readNulTerminatedWString(InputStream& in)
{
    std::u16string text;
    // Ends at the first 0 unit, which is consumed. A stream that ends first, even in the middle of
    // a unit, throws from readUInt16.
    while (char16_t unit = char16_t(readUInt16(in)))
        text += unit;
    return text;
}

void skipFully(InputStream& in, int64_t n)
{
    // Makes only one skip call, so a stream whose skip stops short throws here even if more bytes
    // remain.
    if (n > 0 && in.skip(n) < n)
        throwIOFormatException("unexpected end of data");
}

}
