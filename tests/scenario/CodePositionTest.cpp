/*
 * Checks how a code offset is written so it can be found again after the scenario code changes,
 * and how readCodePosition turns the saved bytes back into an offset. The first saved byte picks
 * the form seen here: 0 for a raw offset, 1 for a section name with context bytes around the
 * offset, 2 for a section name with a label number and a distance from that label. Each test
 * builds a VyrReader from generated code and sections, saves through writeCodePosition, inspects
 * the bytes with u32At and loads them against the same or a rebuilt reader. compareSequences, the
 * run matcher used when context has to be searched for, is also tested directly.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/CodePosition.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/scenario/VyrWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace tyr;
using namespace tyr::test;

namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    // Seeded, so every run and every fixture gets the same bytes; only the low byte of each 32-bit
    // draw is kept.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Writes the code chunk, then the section chunk, then an optional "CodePointer" option map, and
// parses them back; a parse failure is reported as a test failure, but the reader is still
// returned.
std::unique_ptr<VyrReader> makeReader(const std::vector<uint8_t>& code, const std::vector<VyrWriter::Section>& sections,
    std::vector<OptionNode::Entry> codePointer = {})
{
    VyrWriter writer;
    writer.codeChunk(code).sectionChunk(sections);
    // An empty entry list writes no option chunk at all, so the context lengths fall back to
    // whatever the reader uses without the option.
    if (!codePointer.empty())
        writer.optionChunk(OptionNode::map({ { "CodePointer", OptionNode::map(std::move(codePointer)) } }));
    auto bytes = writer.bytes();
    auto reader = std::make_unique<VyrReader>();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    EXPECT_TRUE(reader->readStream(in));
    return reader;
}

std::vector<uint8_t> save(const VyrReader& reader, int32_t offset)
{
    ruvo::io::ByteArrayOutputStream out;
    writeCodePosition(out, reader, offset);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

int32_t load(const VyrReader& reader, const std::vector<uint8_t>& saved)
{
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.size());
    return readCodePosition(in, reader);
}

uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at)
{
    // Little-endian. The top byte is widened to uint32_t first because a uint8_t promotes to int,
    // and a value of 0x80 or more shifted by 24 would not fit in an int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Code of 200 bytes: section "main" [10, 100) without labels, section "sub" [100, 200) with labels
// 5 and 6 at sub + 50 and sub + 60.
class CodePositionTest : public ::testing::Test {
protected:
    // Seed 1 fixes these 200 bytes, so a reader rebuilt from a copy of code sees identical bytes
    // wherever they are not changed on purpose.
    std::vector<uint8_t> code = randomBytes(200, 1);
    std::vector<VyrWriter::Section> sections = {
        { "main", 10, {} },
        { "sub", 100, { { true, 50, 5, { 0, 10 } } } },
    };
    std::unique_ptr<VyrReader> reader = makeReader(code, sections);
};

}

TEST_F(CodePositionTest, OutsideEverySectionIsARawOffset)
{
    // 0 and 9 come before "main" at 10, and -1 and 200 lie outside the code. The raw form is a 0
    // byte followed by the offset as four bytes, 5 bytes in all.
    for (int32_t offset : { -1, 0, 9, 200 }) {
        auto saved = save(*reader, offset);
        ASSERT_EQ(saved.size(), 5u);
        EXPECT_EQ(saved[0], 0);
        EXPECT_EQ(u32At(saved, 1), static_cast<uint32_t>(offset));
        EXPECT_EQ(load(*reader, saved), offset);
    }
}

TEST_F(CodePositionTest, AtOrAfterALabelIsSavedByTheLabel)
{
    // 150 is sub + 50, exactly where label 5 sits, so the distance saved is 0. 163 lies 3 past
    // label 6 at 160.
    auto atLabel = save(*reader, 150);
    EXPECT_EQ(atLabel[0], 2);
    EXPECT_EQ(u32At(atLabel, 1 + 4 + 3), 5u); // after the name "sub"
    EXPECT_EQ(u32At(atLabel, 1 + 4 + 3 + 4), 0u);
    auto after = save(*reader, 163);
    EXPECT_EQ(u32At(after, 1 + 4 + 3), 6u);
    EXPECT_EQ(u32At(after, 1 + 4 + 3 + 4), 3u);

    // Moving the section and its labels moves the positions with them.
    auto moved = makeReader(randomBytes(220, 2), { { "main", 10, {} }, { "sub", 120, { { false, 40, 5, { 0, 30 } } } } });
    EXPECT_EQ(load(*moved, atLabel), 160);
    EXPECT_EQ(load(*moved, after), 193);
}

TEST_F(CodePositionTest, BeforeTheFirstLabelTheContextIsSaved)
{
    // codePositionRelocationCount is a running counter, so it is compared with its value before
    // the load rather than with zero.
    uint64_t relocations = codePositionRelocationCount();
    // 120 is sub + 20, before the first label at 150, so the context form is written: name,
    // relative offset, back length, fore length, then the bytes.
    auto saved = save(*reader, 120);
    ASSERT_EQ(saved[0], 1);
    EXPECT_EQ(u32At(saved, 1 + 4 + 3), 20u); // relative to "sub"
    EXPECT_EQ(u32At(saved, 1 + 4 + 3 + 4), 20u); // back: only 20 bytes to the section start
    EXPECT_EQ(u32At(saved, 1 + 4 + 3 + 8), 80u); // fore: to the end of the code
    EXPECT_EQ(load(*reader, saved), 120);
    EXPECT_EQ(codePositionRelocationCount(), relocations); // unchanged code: no search

    // The CodePointer option caps the context at 8 bytes back and 5 fore. The size is then 1 + 4 +
    // 3 bytes for the form and name, 12 for the three fields and 8 + 5 context bytes.
    auto shortContext = makeReader(code, sections, { { "ContextLenBack", OptionNode::integer(8) }, { "ContextLenFore", OptionNode::integer(5) } });
    auto small = save(*shortContext, 120);
    EXPECT_EQ(u32At(small, 1 + 4 + 3 + 4), 8u);
    EXPECT_EQ(u32At(small, 1 + 4 + 3 + 8), 5u);
    EXPECT_EQ(small.size(), 1 + 4 + 3 + 12 + 13u);
}

TEST_F(CodePositionTest, InsertedCodeMovesAContextPosition)
{
    auto saved = save(*reader, 70); // main + 60
    ASSERT_EQ(saved[0], 1);
    std::vector<uint8_t> changed = code;
    // Three bytes go in at 50, inside "main" and 20 bytes before the saved 70. The same context
    // now sits 3 bytes later and loads as 73; "sub" is rebuilt at 103 so that its bytes keep their
    // places.
    changed.insert(changed.begin() + 50, { 0xAA, 0xBB, 0xCC });
    auto rebuilt = makeReader(changed, { { "main", 10, {} }, { "sub", 103, {} } });
    uint64_t relocations = codePositionRelocationCount();
    EXPECT_EQ(load(*rebuilt, saved), 73);
    // Unlike the unchanged case above, the context no longer sits at the saved place, so exactly
    // one search runs.
    EXPECT_EQ(codePositionRelocationCount(), relocations + 1);
}

TEST_F(CodePositionTest, APositionAtTheVeryStartOfAMatchCannotBePlaced)
{
    auto saved = save(*reader, 70);
    std::vector<uint8_t> changed = code;
    // The XOR makes every byte from 10 to 69 differ, so the back context cannot match. The zero
    // byte at 60 shifts the fore bytes by one, and the only match left begins exactly at the
    // position, which the load refuses.
    for (size_t i = 10; i < 70; ++i)
        changed[i] ^= 0x5A; // everything before the position differs
    changed.insert(changed.begin() + 60, 0x00);
    auto rebuilt = makeReader(changed, { { "main", 10, {} }, { "sub", 101, {} } });
    EXPECT_THROW(load(*rebuilt, saved), ruvo::io::IOFormatException);
}

TEST_F(CodePositionTest, MalformedOrUnplaceableForms)
{
    auto labelled = save(*reader, 150);
    // The labelled save names "sub"; with the section renamed to "other" there is no section to
    // place it in.
    auto renamed = makeReader(code, { { "main", 10, {} }, { "other", 100, { { true, 50, 5, { 0, 10 } } } } });
    EXPECT_THROW(load(*renamed, labelled), ruvo::io::IOFormatException);
    // Only label 7 exists in "sub" here, so label 5 cannot be found.
    auto fewerLabels = makeReader(code, { { "main", 10, {} }, { "sub", 100, { { true, 50, 7, { 0 } } } } });
    EXPECT_THROW(load(*fewerLabels, labelled), ruvo::io::IOFormatException);

    ByteWriter tooLong;
    // A back length of 0x10001 is one more than the 0x10000 used as the largest context further
    // below, and the load refuses it.
    tooLong.u8(1).string("sub").u32(0).u32(0x10001).u32(0);
    EXPECT_THROW(load(*reader, tooLong.data()), ruvo::io::IOFormatException);
    ByteWriter shortBytes;
    // Back and fore lengths of 4 each need 8 context bytes, but only 5 follow.
    shortBytes.u8(1).string("sub").u32(0).u32(4).u32(4).bytes(std::vector<uint8_t>(5));
    EXPECT_THROW(load(*reader, shortBytes.data()), ruvo::io::IOFormatException);
    // A form byte of 3 is not one of the forms above, and an empty save lacks even the form byte.
    EXPECT_THROW(load(*reader, { 3 }), ruvo::io::IOFormatException);
    EXPECT_THROW(load(*reader, {}), ruvo::io::IOFormatException);

    ByteWriter atEnd, pastEnd, negative;
    // An offset equal to the code size (200) is accepted and one past it is not. -2 is refused,
    // even though the first test saves and loads -1 as a raw offset.
    atEnd.u8(0).u32(200);
    pastEnd.u8(0).u32(201);
    negative.u8(0).i32(-2);
    EXPECT_EQ(load(*reader, atEnd.data()), 200);
    EXPECT_THROW(load(*reader, pastEnd.data()), ruvo::io::IOFormatException);
    EXPECT_THROW(load(*reader, negative.data()), ruvo::io::IOFormatException);
}

TEST(CodePositionSearchTest, RunsInOrderForBothOrientations)
{
    std::vector<uint8_t> a = randomBytes(40, 3);
    std::vector<uint8_t> b(a.begin(), a.begin() + 20);
    b.insert(b.end(), { 1, 2 });
    b.insert(b.end(), a.begin() + 20, a.end());
    // Each run pairs a range [aStart, aEnd) of the first sequence with a range of the second.
    // Inserting two bytes at 20 splits the match into 0..20 and 20..40 of a, against 0..20 and
    // 22..42 of b.
    auto runs = compareSequences(a.data(), a.size(), b.data(), b.size());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].aStart, 0u);
    EXPECT_EQ(runs[0].aEnd, 20u);
    EXPECT_EQ(runs[1].aStart, 20u);
    EXPECT_EQ(runs[1].bStart, 22u);
    EXPECT_EQ(runs[1].bEnd, 42u);

    // Swapping the arguments swaps the roles, so the second run now starts at 22 in its first
    // sequence and at 20 in its second.
    auto swapped = compareSequences(b.data(), b.size(), a.data(), a.size());
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_EQ(swapped[1].aStart, 22u);
    EXPECT_EQ(swapped[1].bStart, 20u);

    // Matches shorter than 4 bytes never anchor anything.
    const uint8_t x[] = { 1, 2, 3, 9, 9 };
    const uint8_t y[] = { 1, 2, 3, 8, 8, 8 };
    EXPECT_TRUE(compareSequences(x, sizeof x, y, sizeof y).empty());
}

TEST(CodePositionSearchTest, WorkIsBounded)
{
    std::vector<uint8_t> a = randomBytes(2000, 4);
    std::vector<uint8_t> b = randomBytes(4000, 5);
    // The fifth argument bounds the work. Two unrelated random blocks of 2000 and 4000 bytes need
    // more than 10000, so the call throws instead of returning runs.
    EXPECT_THROW(compareSequences(a.data(), a.size(), b.data(), b.size(), 10000), ruvo::io::IOFormatException);

    // A crafted save with the largest context against a large unrelated section gives up quickly.
    auto code = randomBytes(1 << 20, 6);
    auto reader = makeReader(code, { { "main", 0, {} } });
    ByteWriter saved;
    // Relative offset 0x80000 inside a 1 MiB section, back and fore lengths of 0x10000 each, and
    // 0x20000 random bytes that match nowhere in the code.
    saved.u8(1).string("main").u32(0x80000).u32(0x10000).u32(0x10000).bytes(randomBytes(0x20000, 7));
    EXPECT_THROW(load(*reader, saved.data()), ruvo::io::IOFormatException);
}

TEST(CodePositionBuilderTest, LabelsFromAssembledCodeSurviveARebuild)
{
    // The same script built twice, the second time with longer text before the labelled position.
    auto build = [](const std::u16string& greeting, int32_t& position) {
        ScenarioBuilder scenario;
        auto& code = scenario.code();
        auto start = code.newLabel();
        auto scene = code.newLabel();
        code.bind(start).text(greeting).bind(scene).text(u"scene two");
        position = static_cast<int32_t>(code.position()) - 3;
        code.end();
        scenario.section("main", start).labelTable("main", 1, { start, scene }).exportFunction("__std_stop_exec", start);
        auto bytes = scenario.bytes();
        auto reader = std::make_unique<VyrReader>();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        EXPECT_TRUE(reader->readStream(in));
        return reader;
    };
    int32_t before = 0, after = 0;
    auto first = build(u"hi", before);
    auto second = build(u"hello there", after);
    // The exported stop function points to start, which is bound at offset 0.
    EXPECT_EQ(getVyrOptionInt(first->getOptionMap("EXPORT_FUNS"), "__std_stop_exec", -1), 0);
    auto saved = save(*first, before);
    // The position lies after the scene label, so the label form is saved, and the second build's
    // label placement gives its new offset.
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(load(*second, saved), after);
}
