/*
 * Writes primitives and strings little-endian into an OutputStream. Each multi-byte value is built
 * in a byte array and passed to write in one call, and the base class turns that into writeByte
 * calls unless a subclass overrides write. String lengths go out as 32-bit counts, and a count
 * above 0xFFFFFFFF throws IOFormatException before any byte is written.
 */
#include "core/OutputStream.h"

#include "core/InputStream.h"

#include <bit>

namespace ruvo::io {

namespace {

template<typename T>
void writeLittleEndian(OutputStream& out, T value)
{
    // The shifts work on the unsigned bits, low byte first: 0x01020304 is stored as 04 03 02 01.
    auto bits = std::make_unsigned_t<T>(value);
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
    out.write(bytes, sizeof bytes);
}

void writeUnits(OutputStream& out, const std::u16string& text)
{
    std::string bytes(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit becomes its low byte then its high byte, so 0x3042 is written as 0x42,
        // 0x30.
        bytes[2 * i] = char(text[i] & 0xFF);
        bytes[2 * i + 1] = char(text[i] >> 8);
    }
    out.write(bytes.data(), bytes.size());
}

uint32_t checkedCount(size_t count)
{
    if (count > 0xFFFFFFFFu)
        throwIOFormatException("length does not fit in 32 bits");
    return uint32_t(count);
}

}

OutputStream::~OutputStream() = default;

void OutputStream::write(const void* buffer, size_t n)
{
    auto* bytes = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < n; ++i)
        writeByte(bytes[i]);
}

void OutputStream::flush()
{
}

void OutputStream::close()
{
}

void writeInt64(OutputStream& out, int64_t value) { writeLittleEndian(out, value); }
void writeUInt64(OutputStream& out, uint64_t value) { writeLittleEndian(out, value); }
void writeInt32(OutputStream& out, int32_t value) { writeLittleEndian(out, value); }
void writeUInt32(OutputStream& out, uint32_t value) { writeLittleEndian(out, value); }
void writeInt16(OutputStream& out, int16_t value) { writeLittleEndian(out, value); }
void writeUInt16(OutputStream& out, uint16_t value) { writeLittleEndian(out, value); }
void writeFloat(OutputStream& out, float value) { writeLittleEndian(out, std::bit_cast<uint32_t>(value)); }
void writeDouble(OutputStream& out, double value) { writeLittleEndian(out, std::bit_cast<uint64_t>(value)); }

void writeBool(OutputStream& out, bool value)
{
    out.writeByte(value ? 1 : 0);
}

void writeSize32(OutputStream& out, uint64_t size)
{
    if (size > 0xFFFFFFFFu)
        throwIOFormatException("size does not fit in 32 bits");
    writeLittleEndian(out, uint32_t(size));
}

void writeString(OutputStream& out, const std::string& text)
{
    // The count is checked before anything is written, so an oversized string leaves the stream
    // untouched.
    writeUInt32(out, checkedCount(text.size()));
    out.write(text.data(), text.size());
}

void writeWString(OutputStream& out, const std::u16string& text)
{
    writeUInt32(out, checkedCount(text.size()));
    writeUnits(out, text);
}

void writeNulTerminatedString(OutputStream& out, const std::string& text)
{
    // size() + 1 takes in the terminator that c_str() guarantees, so the zero byte goes out in the
    // same write.
    out.write(text.c_str(), text.size() + 1);
}

void writeNulTerminatedWString(OutputStream& out, const std::u16string& text)
{
    // Appending u'\0' makes the terminator two zero bytes after the units.
    writeUnits(out, text + u'\0');
}

}
