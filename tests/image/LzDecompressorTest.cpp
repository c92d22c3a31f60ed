#include "image/LzDecompressor.h"
#include "core/IOException.h"
#include "tests/support/image/ImageFixtures.h"
#include "tests/support/image/LzCompressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ruvo::image;
using namespace ruvo::test;

namespace {

// Decodes into a buffer of the given capacity; the result holds the bytes produced.
std::vector<uint8_t> decode(const std::vector<uint8_t>& block, size_t capacity, bool* ok = nullptr)
{
    std::vector<uint8_t> out(capacity);
    LzResult r = decompressLz(block.data(), block.size(), out.data(), out.size());
    if (ok)
        *ok = r.success;
    out.resize(r.produced);
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Image-like test data: runs, repeated rows and noise.
std::vector<uint8_t> imageLikeData(size_t size, uint32_t seed)
{
    TestRandom random(seed);
    std::vector<uint8_t> data;
    while (data.size() < size) {
        switch (random.next() % 4) {
        case 0: {
            uint8_t v = random.byte();
            data.insert(data.end(), 1 + random.next() % 300, v);
            break;
        }
        case 1:
            for (uint32_t n = random.next() % 40; n > 0; --n)
                data.push_back(random.byte());
            break;
        default:
            if (!data.empty()) {
                size_t distance = 1 + random.next() % std::min<size_t>(data.size(), 9000);
                size_t length = 2 + random.next() % 300;
                for (size_t i = 0; i < length; ++i)
                    data.push_back(data[data.size() - distance]);
            }
        }
    }
    data.resize(size);
    return data;
}

}

TEST(LzDecompressor, WorkedExampleAndEmptyBlock)
{
    bool ok = false;
    EXPECT_EQ(decode({ 0xAB, 0x00, 0x41, 0x42, 0x01, 0xFF }, 16, &ok), bytesOf("ABABAB"));
    EXPECT_TRUE(ok);
    LzResult r = decompressLz(std::vector<uint8_t> { 0xAB, 0x00, 0x41, 0x42, 0x01, 0xFF, 0x99 }.data(), 7, nullptr, 0);
    EXPECT_FALSE(r.success); // no room for the literals

    std::vector<uint8_t> empty { 0x00, 0x00, 0xFF };
    r = decompressLz(empty.data(), empty.size(), nullptr, 0);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.produced, 0u);
    EXPECT_EQ(r.consumed, 3u);
}

TEST(LzDecompressor, FailsOnTruncationOverrunAndCopiesBeforeTheStart)
{
    bool ok = true;
    decode({ 0x00, 0x00, 0x00 }, 16, &ok); // first token a copy from distance 1 of nothing
    EXPECT_FALSE(ok);
    decode({ 0xAB, 0x00, 0x41, 0x42, 0x01, 0xFF }, 5, &ok); // 6 bytes into 5
    EXPECT_FALSE(ok);
    decode({ 0xAB, 0x00, 0x41, 0x42, 0x01, 0xFF }, 6, &ok);
    EXPECT_TRUE(ok);
    // Distance 3 after two bytes.
    LzWriter w;
    w.literal('x');
    w.literal('y');
    w.longCopy(3, 3);
    w.end();
    decode(w.bytes(), 64, &ok);
    EXPECT_FALSE(ok);
    // Every proper prefix of a valid block fails: the end marker is missing.
    std::vector<uint8_t> data = imageLikeData(3000, 5);
    std::vector<uint8_t> block = compressLz(data);
    for (size_t n = 0; n < block.size(); ++n) {
        std::vector<uint8_t> prefix(block.begin(), block.begin() + n);
        decode(prefix, data.size(), &ok);
        ASSERT_FALSE(ok) << "prefix of " << n << " bytes";
    }
}

TEST(LzDecompressor, OverlappingCopiesRepeatRecentBytes)
{
    LzWriter w;
    w.literal('a');
    w.longCopy(1, 5);
    w.literal('b');
    w.literal('c');
    w.shortCopy(2);
    w.longCopy(4, 7);
    w.end();
    EXPECT_EQ(decode(w.bytes(), 64), bytesOf("aaaaaabcbcbcbcbcb"));
}

// Every distance band and every length code through the writer, with data that makes a wrong
// distance or length visible.
TEST(LzDecompressor, EveryTokenFormRoundTrips)
{
    struct Copy {
        uint32_t distance;
        uint32_t length;
    };
    const Copy copies[] = {
        { 1, 2 }, { 255, 2 }, { 256, 2 }, { 1000, 2 }, { 2303, 2 }, // short forms
        { 1, 3 }, { 256, 4 }, { 257, 5 }, { 512, 6 }, { 513, 7 }, { 1024, 8 }, { 1025, 9 }, { 1500, 12 }, { 2048, 16 },
        { 2049, 17 }, { 3000, 100 }, { 4096, 272 }, { 4097, 200 }, { 6000, 33 }, { 8192, 3 }, { 8191, 271 },
    };
    TestRandom random(77);
    std::vector<uint8_t> prefix(8192);
    for (auto& b : prefix)
        b = random.byte();
    for (const Copy& c : copies) {
        LzWriter w;
        for (uint8_t b : prefix)
            w.literal(b);
        if (c.length == 2)
            w.shortCopy(c.distance);
        else
            w.longCopy(c.distance, c.length);
        w.literal(0x5A);
        w.end();
        std::vector<uint8_t> expected = prefix;
        for (uint32_t i = 0; i < c.length; ++i)
            expected.push_back(expected[expected.size() - c.distance]);
        expected.push_back(0x5A);
        bool ok = false;
        EXPECT_EQ(decode(w.bytes(), expected.size(), &ok), expected) << "distance " << c.distance << " length " << c.length;
        EXPECT_TRUE(ok);
    }
}

// After 16 flags the next flag reads a new word wherever the cursor stands: here between the byte
// of a distance and the bits of its length.
TEST(LzDecompressor, FlagWordBoundaryInsideAToken)
{
    // Flags of the first word: twelve literals, then 0,1 (long copy), A=0, 1 (base 1). The byte c
    // follows; the length bit (1: length 3) and the end marker's flags come from a second word
    // that stands after c.
    std::vector<uint8_t> block { 0xFF, 0xAF };
    for (int i = 0; i < 12; ++i)
        block.push_back(static_cast<uint8_t>('a' + i));
    block.push_back(0x02);                                 // distance 3
    block.insert(block.end(), { 0x01, 0x00, 0xFF });       // length 3; flags 0,0,0 and the end byte
    bool ok = false;
    EXPECT_EQ(decode(block, 64, &ok), bytesOf("abcdefghijkljkl"));
    EXPECT_TRUE(ok);

    LzWriter w; // the writer agrees
    for (int i = 0; i < 12; ++i)
        w.literal(static_cast<uint8_t>('a' + i));
    w.longCopy(3, 3);
    w.end();
    EXPECT_EQ(w.bytes(), block);
}

TEST(LzDecompressor, GreedyCompressorRoundTrips)
{
    LzTokenCounts total;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::vector<uint8_t> data = imageLikeData(1000 + seed * 3000, seed);
        LzTokenCounts counts;
        std::vector<uint8_t> block = compressLz(data, &counts);
        bool ok = false;
        ASSERT_EQ(decode(block, data.size(), &ok), data) << "seed " << seed;
        ASSERT_TRUE(ok);
        total.literals += counts.literals;
        total.shortCopies += counts.shortCopies;
        total.farShortCopies += counts.farShortCopies;
        total.longCopies += counts.longCopies;
    }
    EXPECT_GT(total.literals, 0u);
    EXPECT_GT(total.shortCopies, 0u);
    EXPECT_GT(total.farShortCopies, 0u);
    EXPECT_GT(total.longCopies, 0u);
    bool ok = false;
    EXPECT_TRUE(decode(compressLz(std::vector<uint8_t> {}), 0, &ok).empty());
    EXPECT_TRUE(ok);
}

TEST(LzDecompressor, ContainerBlockZeroFillsAShortOutputAndThrowsOnDamage)
{
    std::vector<uint8_t> block { 0xAB, 0x00, 0x41, 0x42, 0x01, 0xFF };
    std::vector<uint8_t> out(10, 0xCC);
    decompressLzBlock(block.data(), block.size(), out.data(), out.size());
    EXPECT_EQ(out, (std::vector<uint8_t> { 'A', 'B', 'A', 'B', 'A', 'B', 0, 0, 0, 0 }));
    EXPECT_THROW(decompressLzBlock(block.data(), 5, out.data(), out.size()), ruvo::io::IOFormatException);

    // The bound the containers check before allocating holds for the densest stream.
    LzWriter w;
    w.literal(0);
    for (int i = 0; i < 1000; ++i)
        w.longCopy(1, 272);
    w.end();
    EXPECT_LE(1 + 1000 * 272u, maxLzOutputSize(w.bytes().size()));
}
