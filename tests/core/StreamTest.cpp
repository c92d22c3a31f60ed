/*
 * Tests the binary stream helpers: little-endian writers and the readers that mirror them, format
 * errors on short data and on lengths over a limit, and the end and close behaviour of memory
 * streams. It also covers a size-limited view onto a shared inner stream, a buffer that copies a
 * fixed count from its source, byte-array growth, and a keyed scramble/unscramble pair. The
 * scrambler's output is checked write by write through a recording sink.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/EasyEncryptStream.h"
#include "core/IOException.h"
#include "core/LimitedSizeInputStream.h"
#include "core/MemoryBufferInputStream.h"
#include "core/MemoryInputStream.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace ruvo::io;

namespace {

// Copies exactly length() bytes starting at data().
std::string bytesOf(const ByteArrayOutputStream& out)
{
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

// Records the size of every write it receives.
class RecordingOutputStream : public OutputStream {
public:
    void write(const void* buffer, size_t n) override
    {
        // Keeps the size of each call, so the tests can see how a wrapper splits its output.
        writes.push_back(n);
        bytes.append(static_cast<const char*>(buffer), n);
    }
    void writeByte(int value) override
    {
        // A single byte is recorded as a write of 1.
        writes.push_back(1);
        bytes += char(value);
    }
    std::vector<size_t> writes;
    std::string bytes;
};

}

TEST(Streams, WritersUseLittleEndianAndReadersReadThemBack)
{
    ByteArrayOutputStream out;
    // The expected prefix is 8 + 4 + 2 + 1 + 4 = 19 bytes, and -2 appears as FE FF FF FF.
    writeInt64(out, 0x0102030405060708);
    writeInt32(out, -2);
    writeInt16(out, 0x1234);
    writeBool(out, true);
    writeSize32(out, 7);
    writeString(out, "ab");
    writeWString(out, u"\x3042");
    writeFloat(out, 1.5f);
    writeDouble(out, -0.25);
    writeNulTerminatedString(out, "hi");
    writeNulTerminatedWString(out, u"Z");
    std::string expectedStart("\x08\x07\x06\x05\x04\x03\x02\x01" "\xFE\xFF\xFF\xFF" "\x34\x12" "\x01" "\x07\0\0\0", 19);
    EXPECT_EQ(bytesOf(out).substr(0, 19), expectedStart);

    MemoryInputStream in(out.data(), out.data() + out.length());
    EXPECT_EQ(readInt64(in), 0x0102030405060708);
    EXPECT_EQ(readInt32(in), -2);
    EXPECT_EQ(readInt16(in), 0x1234);
    EXPECT_TRUE(readBool(in));
    EXPECT_EQ(readSize32(in), 7u);
    // The second argument is a maximum length checked against the 32-bit count that writeString
    // stores first, as the short-data and limit tests show.
    EXPECT_EQ(readString(in, 2), "ab");
    EXPECT_EQ(readWString(in, 1), u"\x3042");
    EXPECT_EQ(readFloat(in), 1.5f);
    EXPECT_EQ(readDouble(in), -0.25);
    EXPECT_EQ(readNulTerminatedString(in), "hi");
    EXPECT_EQ(readNulTerminatedWString(in), u"Z");
    // At the end the stream's own readByte returns -1. The free readByte throws instead.
    EXPECT_EQ(in.readByte(), -1);
    // A count that needs more than 32 bits is refused when writing.
    EXPECT_THROW(writeSize32(out, 0x100000000ull), IOFormatException);
}

TEST(Streams, EveryReaderThrowsFormatErrorOnShortData)
{
    // Each case supplies exactly the bytes its reader needs. The whole buffer must be read without
    // error and fully consumed, and the same buffer minus its last byte must raise
    // IOFormatException. Wide units take two bytes each, so "a\0\0\0" is 'a' followed by a zero
    // terminator.
    struct Case {
        const char* name;
        std::string enough; // exactly the bytes the reader needs
        std::function<void(InputStream&)> reader;
    };
    std::vector<Case> cases = {
        { "int64", std::string(8, 'x'), [](InputStream& s) { readInt64(s); } },
        { "int32", std::string(4, 'x'), [](InputStream& s) { readInt32(s); } },
        { "int16", std::string(2, 'x'), [](InputStream& s) { readInt16(s); } },
        { "size32", std::string(4, 'x'), [](InputStream& s) { readSize32(s); } },
        { "double", std::string(8, 'x'), [](InputStream& s) { readDouble(s); } },
        { "byte", "x", [](InputStream& s) { readByte(s); } },
        { "bool", "x", [](InputStream& s) { readBool(s); } },
        { "fixed", "abc", [](InputStream& s) { readFixedString(s, 3); } },
        { "fixed wide", "abcd", [](InputStream& s) { readFixedWString(s, 2); } },
        { "string", std::string("\3\0\0\0abc", 7), [](InputStream& s) { readString(s, 100); } },
        { "wide string", std::string("\1\0\0\0ab", 6), [](InputStream& s) { readWString(s, 100); } },
        { "nul string", std::string("ab\0", 3), [](InputStream& s) { readNulTerminatedString(s); } },
        { "nul wide", std::string("a\0\0\0", 4), [](InputStream& s) { readNulTerminatedWString(s); } },
        { "skipFully", "abc", [](InputStream& s) { skipFully(s, 3); } },
    };
    for (const auto& c : cases) {
        MemoryInputStream whole(c.enough.data(), c.enough.data() + c.enough.size());
        EXPECT_NO_THROW(c.reader(whole)) << c.name;
        EXPECT_EQ(whole.remaining(), 0u) << c.name;
        MemoryInputStream cut(c.enough.data(), c.enough.data() + c.enough.size() - 1);
        EXPECT_THROW(c.reader(cut), IOFormatException) << c.name;
    }
}

TEST(Streams, StringLimitsAreCheckedBeforeReading)
{
    // The count 0xC9 is 201, one more than the limit of 200.
    std::string data("\xC9\0\0\0", 4);
    data += std::string(201, 'a');
    MemoryInputStream in(data.data(), data.data() + data.size());
    EXPECT_THROW(readString(in, 200), IOFormatException);
    // The position stays right after the count, so the limit fails before any payload is consumed.
    EXPECT_EQ(in.position(), 4u);

    // A huge count in damaged data fails on the missing bytes without allocating that much first.
    std::string huge("\xFF\xFF\xFF\x7F" "abc", 7);
    MemoryInputStream hugeIn(huge.data(), huge.data() + huge.size());
    // The count is 0x7FFFFFFF units, with only three bytes behind it.
    EXPECT_THROW(readWString(hugeIn, 0xFFFFFFFF), IOFormatException);

    std::string empty("\0\0\0\0", 4);
    MemoryInputStream emptyIn(empty.data(), empty.data() + empty.size());
    // A zero count passes a zero limit and gives an empty string.
    EXPECT_EQ(readString(emptyIn, 0), "");

    std::string wide("A\0\0\0", 4);
    MemoryInputStream wideIn(wide.data(), wide.data() + wide.size());
    EXPECT_EQ(readNulTerminatedWString(wideIn), u"A");
    // Two units of two bytes are consumed: 'A' and the terminator.
    EXPECT_EQ(wideIn.position(), 4u);
}

TEST(Streams, MemoryStreamEndsAndCloses)
{
    const char data[] = "abcdef";
    MemoryInputStream in(data, data + 6);
    char buffer[10];
    EXPECT_EQ(in.read(buffer, 4), 4u);
    // Only 2 of the 6 bytes are left after the first read, so skip reports 2.
    EXPECT_EQ(in.skip(5), 2);
    EXPECT_EQ(in.read(buffer, 4), 0u);
    EXPECT_EQ(in.readByte(), -1);
    EXPECT_THROW(readByte(in), IOFormatException);
    MemoryInputStream closed(data, data + 6);
    // A closed stream acts as if at its end: no byte, and nothing skipped.
    closed.close();
    EXPECT_EQ(closed.readByte(), -1);
    EXPECT_EQ(closed.skip(3), 0);
}

TEST(Streams, LimitedStreamLetsOnlyItsLimitThrough)
{
    std::vector<uint8_t> data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    auto inner = std::make_shared<MemoryInputStream>(data.data(), data.data() + data.size());
    LimitedSizeInputStream limited(inner, 10);
    uint8_t buffer[50];
    // The limit caps the read at 10, and the inner stream has advanced by exactly 10, so nothing
    // past the limit was read.
    EXPECT_EQ(limited.read(buffer, 50), 10u);
    EXPECT_EQ(buffer[9], 9);
    EXPECT_EQ(limited.readByte(), -1);
    EXPECT_EQ(inner->position(), 10u);

    // This second view starts at inner position 10. Skipping 15 and reading byte 25 leaves 20 - 16
    // = 4 of its limit, so skip(100) gives 4.
    LimitedSizeInputStream skipping(inner, 20);
    EXPECT_EQ(skipping.skip(15), 15);
    EXPECT_EQ(skipping.readByte(), 25);
    EXPECT_EQ(skipping.skip(100), 4);
    EXPECT_EQ(skipping.remaining(), 0u);
    skipping.close();
    EXPECT_EQ(inner->readByte(), -1); // closing closes the inner stream
}

TEST(Streams, MemoryBufferTakesExactlyItsBytes)
{
    std::string data = "0123456789";
    MemoryInputStream source(data.data(), data.data() + data.size());
    MemoryBufferInputStream buffered(source, 4);
    // The constructor takes its 4 bytes from the source at once.
    EXPECT_EQ(source.position(), 4u);
    EXPECT_EQ(readFixedString(buffered, 4), "0123");
    EXPECT_EQ(buffered.remaining(), 0u);

    // Only 6 bytes remain in the source, so a buffer of 7 fails.
    EXPECT_THROW(MemoryBufferInputStream(source, 7), IOFormatException);
    MemoryInputStream small(data.data(), data.data() + 2);
    EXPECT_THROW(MemoryBufferInputStream(small, size_t(1) << 40), IOFormatException);
}

TEST(Streams, ByteArrayGrowsWithMarginAndResetsOnClose)
{
    ByteArrayOutputStream out;
    out.writeByte(0x41);
    // Growth sets the capacity to the needed length plus a 32768-byte margin: 1 + 32768 here, then
    // 40001 + 32768 after the big write.
    EXPECT_EQ(out.capacity(), 32769u);
    std::string block(40000, 'b');
    out.write(block.data(), block.size());
    EXPECT_EQ(out.capacity(), 40001u + 32768u);
    EXPECT_EQ(out.length(), 40001u);
    EXPECT_EQ(out.data()[40000], 'b');

    // close frees the storage, and reserve followed by setLength lets a caller fill data()
    // directly.
    out.close();
    EXPECT_EQ(out.capacity(), 0u);
    EXPECT_EQ(out.length(), 0u);
    out.reserve(8);
    std::memcpy(out.data(), "filled", 6);
    out.setLength(6);
    EXPECT_EQ(bytesOf(out), "filled");
}

TEST(Streams, ScramblerPassesWholeChunksAndRoundTrips)
{
    std::string plain(2500, '\0');
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = char(i * 7);
    RecordingOutputStream sink;
    {
        EasyEncryptStream scrambler(sink, 0x5A);
        scrambler.write(plain.data(), plain.size());
        scrambler.writeByte('!');
    }
    // The 2500 bytes arrive as writes of 1024, 1024 and 452, and the extra byte as a write of 1.
    EXPECT_EQ(sink.writes, (std::vector<size_t> { 1024, 1024, 452, 1 }));
    EXPECT_NE(sink.bytes.substr(0, 2500), plain);

    // Odd read sizes mixed with single bytes and skips stay in step.
    MemoryInputStream scrambled(sink.bytes.data(), sink.bytes.data() + sink.bytes.size());
    EasyDecryptStream in(scrambled, 0x5A);
    std::string back(3, '\0');
    // Positions: 3 bytes read, 1 byte read and 5 skipped bring the stream to 9. Reading 1500
    // brings it to 1509, and 2501 - 1509 = 992 bytes remain: the last 991 plain bytes and '!'.
    EXPECT_EQ(in.read(back.data(), 3), 3u);
    back += char(in.readByte());
    EXPECT_EQ(in.skip(5), 5);
    std::string rest(1500, '\0');
    EXPECT_EQ(in.read(rest.data(), rest.size()), 1500u);
    EXPECT_EQ(back, plain.substr(0, 4));
    EXPECT_EQ(rest, plain.substr(9, 1500));
    std::string tail(2000, '\0');
    EXPECT_EQ(in.read(tail.data(), tail.size()), 992u);
    EXPECT_EQ(tail.substr(0, 991), plain.substr(1509));
    EXPECT_EQ(tail[991], '!');

    // Another key gives other bytes.
    RecordingOutputStream other;
    // The temporary scrambler lives to the end of this statement, and its first 16 bytes are
    // compared with those made under key 0x5A.
    EasyEncryptStream(other, 0x5B).write(plain.data(), 16);
    EXPECT_NE(other.bytes, sink.bytes.substr(0, 16));
}
