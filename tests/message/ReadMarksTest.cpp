/*
 * Tests the bit array behind the read marks, and the read mark list built from a scenario's
 * CPM_COUNT and CPM_ZONES options. The helpers build a scenario, read it through VyrReader, and
 * save or load a context holder through memory streams. The bit array tests hold copyBits to a
 * bit-by-bit reference over every small offset and length, and probe bounds and reading. The list
 * tests cover which zone lists are accepted, the bare save without marks, how saved bits land on a
 * rebuilt scenario's zones, how malformed saves are refused, and zone-relative positions.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "message/BitArray.h"
#include "message/CpmCheckList.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;
using ruvo::util::BitArray;

namespace {

// A zone covers ids from lower up to, but not including, upper, so A 0-10 and B 10-25 meet without
// a gap.
struct Zone {
    std::u16string name;
    int32_t lower;
    int32_t upper;
};

// Gives the option map with the Name, IdLower and IdUpper entries that the list reads.
OptionNode zone(const Zone& z)
{
    return OptionNode::map({ { "Name", OptionNode::string(z.name) }, { "IdLower", OptionNode::integer(z.lower) },
        { "IdUpper", OptionNode::integer(z.upper) } });
}

// A scenario with "CPM_COUNT" (unless count is negative and absent is asked) and "CPM_ZONES".
std::unique_ptr<VyrReader> scenario(std::optional<int32_t> count, std::vector<OptionNode> zones)
{
    ScenarioBuilder builder;
    builder.code().end();
    // An empty optional leaves CPM_COUNT out of the scenario entirely.
    if (count)
        builder.option("CPM_COUNT", OptionNode::integer(*count));
    // An empty list leaves CPM_ZONES out, rather than writing an empty tuple.
    if (!zones.empty())
        builder.option("CPM_ZONES", OptionNode::tuple(std::move(zones)));
    std::vector<uint8_t> bytes = builder.bytes();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    auto reader = std::make_unique<VyrReader>();
    // This is EXPECT and not ASSERT because gtest's ASSERT cannot be used in a function that
    // returns a value, so the reader is returned even after a failed read.
    EXPECT_TRUE(reader->readStream(stream));
    return reader;
}

// Unlike the first form, this one always writes CPM_COUNT.
std::unique_ptr<VyrReader> scenario(int32_t count, const std::vector<Zone>& zones)
{
    std::vector<OptionNode> nodes;
    for (const Zone& z : zones)
        nodes.push_back(zone(z));
    return scenario(std::optional<int32_t>(count), std::move(nodes));
}

// Returns exactly the bytes a holder writes, in a form that load below can feed back.
std::vector<uint8_t> saved(ContextHolder& holder)
{
    ruvo::io::ByteArrayOutputStream out;
    holder.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

// The holder reads the whole byte range, and a malformed save throws out of this call.
void load(ContextHolder& holder, const std::vector<uint8_t>& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    holder.load(in);
}

// Each zone prints as name, lower, dash, upper and a space, for example "A0-10 B10-25 ". Names are
// narrowed char by char, which the ASCII test names allow.
std::string zoneText(const CpmCheckList& list)
{
    std::string text;
    for (const CpmZone& z : list.zones())
        text += std::string(z.name.begin(), z.name.end()) + std::to_string(z.idLower) + "-" + std::to_string(z.idUpper) + " ";
    return text;
}

// Each bit takes the generator's low bit, so a fixed seed repeats the same patterns.
BitArray randomBits(uint32_t count, std::mt19937& random)
{
    BitArray bits(count);
    for (uint32_t i = 0; i < count; ++i)
        bits.set(i, random() & 1);
    return bits;
}

}

TEST(BitArray, CopiesMatchABitByBitReference)
{
    // The seed is fixed so that a failure reproduces.
    std::mt19937 random(7);
    for (uint32_t begin = 0; begin < 16; ++begin) {
        for (uint32_t sourceBegin = 0; sourceBegin < 16; ++sourceBegin) {
            for (uint32_t length = 0; length <= 40; ++length) {
                BitArray destination = randomBits(48, random);
                BitArray source = randomBits(44, random);
                // The reference: the same preconditions, then bit k of the range from the source.
                std::vector<bool> expected;
                // The copy applies only to a non-empty range that fits in both arrays. Otherwise
                // the destination must stay unchanged: begin 10 with length 40 runs past 48 and
                // copies nothing.
                bool applies = length > 0 && begin + length <= 48 && sourceBegin + length <= 44;
                for (uint32_t i = 0; i < 48; ++i) {
                    bool inRange = applies && i >= begin && i < begin + length;
                    // With begin 3 and sourceBegin 5, destination bit 4 gets source bit 6.
                    expected.push_back(inRange ? source.get(sourceBegin + i - begin) : destination.get(i));
                }
                // Taken before the fast copy, so the slow copy is checked against the same
                // starting bits.
                BitArray slow = destination;
                destination.copyBits(begin, begin + length, source, sourceBegin);
                for (uint32_t i = 0; i < 48; ++i)
                    ASSERT_EQ(destination.get(i), expected[i])
                        << "begin " << begin << " source " << sourceBegin << " length " << length << " bit " << i;
                // The slow copy is compared only when the range fits, since out of range it copies
                // partly, as the bounds test shows.
                if (applies) {
                    slow.copyBitsSlow(begin, begin + length, source, sourceBegin);
                    for (uint32_t i = 0; i < 48; ++i)
                        ASSERT_EQ(slow.get(i), expected[i]);
                }
            }
        }
    }
}

TEST(BitArray, BoundsAndReading)
{
    BitArray bits(10);
    // Bit 10 of a 10-bit array is out of range, so setting it has no effect.
    bits.set(10);
    bits.set(9);
    EXPECT_FALSE(bits.get(10));
    EXPECT_TRUE(bits.get(9));
    // Ten bits take two bytes. Bit 9 is bit 1 of the second byte, hence 0x02, which shows the bits
    // are packed low bit first.
    EXPECT_EQ(bits.byteCount(), 2u);
    EXPECT_EQ(bits.bytes()[1], 0x02);

    // The slow copy reads missing source bits as clear and skips missing destination bits.
    BitArray source(4);
    source.set(3);
    bits.set(8);
    // Bits 6 to 11 take source bits 0 to 5: bit 8 gets the clear source bit 2, and bit 9 gets the
    // set source bit 3.
    bits.copyBitsSlow(6, 12, source, 0);
    EXPECT_FALSE(bits.get(8));
    EXPECT_TRUE(bits.get(9));
    EXPECT_FALSE(bits.get(6));

    std::vector<uint8_t> bytes { 0xA5, 0x01 };
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // Nine bits take two bytes: 0xA5 gives bit 0 set and bit 1 clear, and the low bit of 0x01
    // gives bit 8.
    bits.read(in, 9);
    EXPECT_EQ(bits.bitCount(), 9u);
    EXPECT_TRUE(bits.get(0));
    EXPECT_FALSE(bits.get(1));
    EXPECT_TRUE(bits.get(8));

    // A count far beyond the data fails without taking memory for it.
    ruvo::io::MemoryInputStream shortIn(bytes.data(), bytes.data() + bytes.size());
    EXPECT_THROW(bits.read(shortIn, 0xFFFFFFF0u), ruvo::io::IOFormatException);
    // The failed read leaves the array at its earlier 9 bits.
    EXPECT_EQ(bits.bitCount(), 9u);
}

TEST(CpmCheckList, ZoneAcceptance)
{
    auto map = [](std::vector<OptionNode::Entry> entries) { return OptionNode::map(std::move(entries)); };
    struct Case {
        const char* what;
        std::optional<int32_t> count;
        std::vector<OptionNode> zones;
        uint32_t bits;
        std::string expected;
    };
    std::vector<Case> cases;
    // Without a count there are no mark bits, yet the zone list is still kept.
    cases.push_back({ "no count", std::nullopt, { zone({ u"A", 0, 0 }) }, 0, "A0-0 " });
    cases.push_back({ "negative count", -5, {}, 0, "" });
    // B ends at 25 but C starts at 30, so C and everything after it is dropped.
    cases.push_back({ "a gap ends the list", 50, { zone({ u"A", 0, 10 }), zone({ u"B", 10, 25 }), zone({ u"C", 30, 40 }) },
        50, "A0-10 B10-25 " });
    // A bare integer, a map without IdUpper and a map whose Name is not a string are each skipped,
    // and none of them ends the list.
    cases.push_back({ "incomplete elements are skipped", 20,
        { OptionNode::integer(3), map({ { "Name", OptionNode::string(u"X") }, { "IdLower", OptionNode::integer(0) } }),
            map({ { "Name", OptionNode::integer(1) }, { "IdLower", OptionNode::integer(0) }, { "IdUpper", OptionNode::integer(5) } }),
            zone({ u"A", 0, 5 }), zone({ u"B", 5, 20 }) },
        20, "A0-5 B5-20 " });
    // B's upper of 4 lies below its lower of 5, so the list ends after A and C is dropped as well.
    cases.push_back({ "upper below lower", 20, { zone({ u"A", 0, 5 }), zone({ u"B", 5, 4 }), zone({ u"C", 4, 8 }) }, 20, "A0-5 " });
    // A zone that runs past the count of 20 is refused, leaving no zones; one starting above 0 is
    // refused too.
    cases.push_back({ "past the count", 20, { zone({ u"A", 0, 21 }) }, 20, "" });
    cases.push_back({ "first not at 0", 20, { zone({ u"A", 1, 5 }) }, 20, "" });
    // An empty zone, whose lower equals its upper, is kept, and the next zone starts at the same
    // id.
    cases.push_back({ "empty zones", 20, { zone({ u"A", 0, 0 }), zone({ u"B", 0, 20 }) }, 20, "A0-0 B0-20 " });
    for (Case& k : cases) {
        auto reader = scenario(k.count, std::move(k.zones));
        CpmCheckList list(reader.get());
        // The constructor alone sizes no bits; reset takes the size from the count.
        EXPECT_EQ(list.markCount(), 0u);
        ASSERT_TRUE(list.reset());
        EXPECT_EQ(list.markCount(), k.bits) << k.what;
        EXPECT_EQ(zoneText(list), k.expected) << k.what;
    }
}

TEST(CpmCheckList, WithoutMarksNothingIsReadAndTheSaveIsBare)
{
    auto reader = scenario(std::nullopt, {});
    CpmCheckList list(reader.get());
    list.reset();
    // With no count there is no bit 0, so marking it changes nothing.
    list.setMarkRead(0);
    EXPECT_FALSE(list.isMarkRead(0));
    // The bare save is the magic, a zero bit count with no bit bytes, and a zero zone count, the
    // same layout the malformed-save test writes by hand.
    EXPECT_EQ(saved(list), (std::vector<uint8_t> { 0x43, 0x43, 0x4C, 0xB1, 0, 0, 0, 0, 0, 0, 0, 0 }));
}

// The bits of a save land at their zones' new places in a rebuilt scenario.
TEST(CpmCheckList, LoadFollowsTheZonesOfARebuiltScenario)
{
    auto original = scenario(50, { { u"A", 0, 10 }, { u"B", 10, 25 } });
    CpmCheckList before(original.get());
    before.reset();
    // These ids fall in A (0, 3, 9), in B (10, 17, 24) and in the unzoned tail after the zones
    // (25, 30, 49).
    std::vector<uint32_t> read { 0, 3, 9, 10, 17, 24, 25, 30, 49 };
    for (uint32_t id : read)
        before.setMarkRead(id);
    std::vector<uint8_t> bytes = saved(before);

    auto readIds = [](const CpmCheckList& list) {
        std::vector<uint32_t> ids;
        for (uint32_t i = 0; i < list.markCount(); ++i)
            if (list.isMarkRead(i))
                ids.push_back(i);
        return ids;
    };
    struct Case {
        const char* what;
        int32_t count;
        std::vector<Zone> zones;
        std::vector<uint32_t> preset; // bits set before the load
        std::vector<uint32_t> expected;
    };
    // In "B shrank", B keeps only its first 10 saved bits, so 10 and 17 stay and 24 is cut, while
    // the 25-id tail after 20 takes 25, 30 and 49 as 20, 25 and 44. In "A removed", B's bits move
    // to 0, 7 and 14. With no zones, the 50-id tail differs from the saved 25 ids and nothing is
    // restored.
    std::vector<Case> cases = {
        { "unchanged", 50, { { u"A", 0, 10 }, { u"B", 10, 25 } }, {}, read },
        // A grew to 12: its ids 10 and 11 keep their values, B moved by 2, the tail (now 25 ids
        // after 27, was 25) keeps its length only with a count of 52.
        { "A grew", 52, { { u"A", 0, 12 }, { u"B", 12, 27 } }, { 11 }, { 0, 3, 9, 11, 12, 19, 26, 27, 32, 51 } },
        { "A grew, tail changed", 50, { { u"A", 0, 12 }, { u"B", 12, 27 } }, { 40 }, { 0, 3, 9, 12, 19, 26, 40 } },
        // Zones swapped places: each finds its own bits.
        { "moved", 50, { { u"B", 0, 15 }, { u"A", 15, 25 } }, {}, { 0, 7, 14, 15, 18, 24, 25, 30, 49 } },
        { "B renamed", 50, { { u"A", 0, 10 }, { u"C", 10, 25 } }, { 11 }, { 0, 3, 9, 11, 25, 30, 49 } },
        { "A removed", 40, { { u"B", 0, 15 } }, {}, { 0, 7, 14, 15, 20, 39 } },
        { "B shrank", 45, { { u"A", 0, 10 }, { u"B", 10, 20 } }, {}, { 0, 3, 9, 10, 17, 20, 25, 44 } },
        { "no zones", 50, {}, {}, {} },
    };
    for (const Case& k : cases) {
        auto rebuilt = scenario(k.count, k.zones);
        CpmCheckList after(rebuilt.get());
        after.reset();
        for (uint32_t id : k.preset)
            after.setMarkRead(id);
        // The load writes only where a saved zone or the tail finds its place, so other bits, such
        // as the preset ones, keep their values.
        load(after, bytes);
        EXPECT_EQ(readIds(after), k.expected) << k.what;
    }
}

TEST(CpmCheckList, MalformedSavesThrow)
{
    auto reader = scenario(20, { { u"A", 0, 10 } });
    CpmCheckList list(reader.get());
    list.reset();
    list.setMarkRead(2);
    std::vector<uint8_t> good = saved(list);
    // Every refusal says what was wrong, for the log line of the failed load.
    auto fails = [&](std::vector<uint8_t> bytes) {
        CpmCheckList target(reader.get());
        target.reset();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        try {
            target.load(in);
            ADD_FAILURE() << "loaded " << bytes.size() << " bytes";
        } catch (const ruvo::io::IOFormatException& e) {
            EXPECT_FALSE(e.message().empty()) << bytes.size() << " bytes";
        }
    };
    // Every proper prefix of a good save must throw, the empty one included.
    for (size_t n = 0; n < good.size(); ++n)
        fails(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    std::vector<uint8_t> magic = good;
    // Flipping one bit of the first byte spoils the magic.
    magic[0] ^= 1;
    fails(magic);
    // A zone size beyond the saved bits.
    ruvo::io::ByteArrayOutputStream out;
    // The save written by hand holds 8 bits in one byte, then zone A of 5 bits and zone B of 4
    // bits: 9 bits in all, one more than was saved.
    ruvo::io::writeUInt32(out, CpmCheckList::Magic);
    ruvo::io::writeUInt32(out, 8);
    out.writeByte(0xFF);
    ruvo::io::writeUInt32(out, 2);
    ruvo::io::writeWString(out, u"A");
    ruvo::io::writeUInt32(out, 5);
    ruvo::io::writeWString(out, u"B");
    ruvo::io::writeUInt32(out, 4);
    fails(std::vector<uint8_t>(out.data(), out.data() + out.length()));
}

TEST(CpmCheckList, PositionsAreZoneRelative)
{
    auto original = scenario(50, { { u"A", 0, 10 }, { u"B", 10, 25 } });
    CpmCheckList before(original.get());
    before.reset();
    // Positions are always written by the original list, and each case reads them through a
    // rebuilt one.
    auto position = [&](int32_t id) {
        ruvo::io::ByteArrayOutputStream out;
        before.writePosition(out, id);
        return std::vector<uint8_t>(out.data(), out.data() + out.length());
    };
    // Id 15 in B is written as the name B with its length, then the offset 5 from B's lower of 10,
    // little-endian; with no mark the name is empty and the offset is -1.
    EXPECT_EQ(position(15), (std::vector<uint8_t> { 1, 0, 0, 0, 'B', 0, 5, 0, 0, 0 }));
    EXPECT_EQ(position(-1), (std::vector<uint8_t> { 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF }));

    struct Case {
        const char* what;
        int32_t count;
        std::vector<Zone> zones;
        int32_t id;
        int32_t expected;
    };
    // B moved to 20 reads 15 back as 20 + 5 = 25. An offset that no longer fits in B, or a missing
    // B, gives -1. An unzoned id reads back unchanged unless it reaches the count.
    std::vector<Case> cases = {
        { "B moved", 60, { { u"A", 0, 20 }, { u"B", 20, 35 } }, 15, 25 },
        { "B gone", 60, { { u"A", 0, 20 } }, 15, -1 },
        { "B shrank past the count", 12, { { u"A", 0, 10 }, { u"B", 10, 12 } }, 15, -1 },
        { "no mark", 60, {}, -1, -1 },
        { "unzoned id", 60, { { u"A", 0, 10 }, { u"B", 10, 25 } }, 30, 30 },
        { "unzoned id past the count", 28, {}, 30, -1 },
    };
    for (const Case& k : cases) {
        auto rebuilt = scenario(k.count, k.zones);
        CpmCheckList after(rebuilt.get());
        after.reset();
        std::vector<uint8_t> bytes = position(k.id);
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(after.readPosition(in), k.expected) << k.what;
    }
}
