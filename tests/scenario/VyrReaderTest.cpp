/*
 * Exercises VyrReader on scenario files built in memory by VyrWriter and ByteWriter, read through
 * readBytes from a MemoryInputStream, then checked through the reader's accessors. A round trip
 * fills every chunk under three code-text code pages. Other tests cover empty files, chunk
 * replacement, section lookups, compact resource values and resource read marks. A table of
 * malformed files must be refused without leaving a game variable type index. Reload tests go
 * through a real temp file and check that a failed load keeps the previous chunks, while a good
 * one replaces only the chunks it contains.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/TypeManager.h"
#include "scenario/VyrCodeScrambler.h"
#include "scenario/VyrReader.h"
#include "scenario/VyrReaderEventListener.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CodeAssembler.h"
#include "tests/support/scenario/VyrWriter.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;

namespace {

// Feeds the whole vector to readStream as one scenario and returns its success flag.
bool readBytes(VyrReader& reader, const std::vector<uint8_t>& bytes)
{
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    return reader.readStream(stream);
}

// Concatenates each value as ByteWriter::u32 writes it, for raw chunk bodies made of 32-bit
// fields.
std::vector<uint8_t> u32Bytes(std::initializer_list<uint32_t> values)
{
    ByteWriter out;
    for (uint32_t value : values)
        out.u32(value);
    return out.data();
}

// Widens each char to a char16_t unchanged, which keeps the text only when it is ASCII.
std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A scenario that uses every chunk and every option node kind.
std::vector<uint8_t> fullScenario(int codeTextCodePage, CodeAssembler& code)
{
    // second is bound after labelAddress uses it, so the address is a forward reference. The sub
    // section below starts at second's offset.
    auto start = code.newLabel();
    auto second = code.newLabel();
    code.bind(start).text(u"AB").unit(0x3042).labelAddress(second).bind(second).end();

    const uint8_t data4[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The repeated Title checks that the first entry wins. Blob is 0x10000 bytes, which loads,
    // while the malformed-file test refuses 0x10001.
    auto options = OptionNode::map({
        { "Title", OptionNode::string(u"Test game") },
        { "Title", OptionNode::string(u"second, ignored") },
        { "CodePage", OptionNode::integer(932) },
        { "MainWindow", OptionNode::map({ { "Width", OptionNode::integer(800) } }) },
        { "Logo", OptionNode::resource(1) },
        { "Start", OptionNode::label(7) },
        { "Blob", OptionNode::binary(std::string(0x10000, 'x')) },
        { "IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(OptionNode::functionId(0x01020304, 0x0506, 0x0708, data4)) }) },
        { "Empty", OptionNode::tuple({}) },
    });

    // Two entries share the name bg so that findResourceIndex can be seen to return the first. The
    // path property is stored as a pool string and loop as a negative integer.
    ResourceTable resources;
    resources.add("bg", "image", "file-iar", { { "path", std::string("bg\\a.iar") }, { "arc-index", 300 } });
    resources.add("se", "audio", "file-wav", { { "loop", -1 } });
    resources.add("bg", "image", "file-iar");

    VyrWriter writer;
    // The CHAR arguments are the file, code-text and VM string code pages, in the order the
    // accessors check them. The second label table of main has no entries and is dropped on read.
    // The unnamed array type refers to type 0, so its element is the registered Point.
    writer.charChunk(932, static_cast<uint32_t>(codeTextCodePage), 1200)
        .runtimeFileChunk({ "a.iar", "b.wav" })
        .optionChunk(options)
        .sectionChunk({
            { "main", 0, { { true, 0, 10, { 0, 2 } }, { false, 4, 20, {} } } },
            { "sub", static_cast<uint32_t>(code.offsetOf(second)), {} },
        })
        .rawChunk("XTRA", { 1, 2, 3 })
        .typeChunk({
            { "Point", TypeNode::record({ { "x", TypeNode::primitive(2) }, { "y", TypeNode::primitive(2) } }) },
            { "", TypeNode::array(3, TypeNode::ref(0)) },
            { "Game", TypeNode::record({ { "s", TypeNode::array(0, TypeNode::primitive(1)) }, { "o", TypeNode::primitive(6) } }) },
        })
        .variableChunk(2, 0)
        .exportChunk({ { "__std_stop_exec", 0 }, { "f", 3 } })
        .codeChunk(code.finish())
        .resourceChunk(resources)
        .debugChunk("src", { { "main.txt", 1, 2, { 10, 20 }, { 30, 40 } } });
    return writer.bytes();
}

// The parameter is the code-text code page, which also sets CodeAssembler's unit size.
class RoundTrip : public ::testing::TestWithParam<int> { };

}

TEST_P(RoundTrip, EveryChunkAndOptionKindReadsBack)
{
    CodeAssembler code(GetParam());
    VyrReader reader;
    // The assembler gets the same code page as the CHAR chunk, so the code units and the chunk
    // agree.
    ASSERT_TRUE(readBytes(reader, fullScenario(GetParam(), code)));

    EXPECT_EQ(reader.fileCodePage(), 932);
    EXPECT_EQ(reader.codeTextCodePage(), GetParam());
    EXPECT_EQ(reader.vmStringCodePage(), 1200);
    ASSERT_EQ(reader.getRuntimeFileCount(), 2);
    EXPECT_EQ(*reader.getRuntimeFile(1), u"b.wav");
    // Runtime file indices are zero-based; one past the last gives nullptr.
    EXPECT_EQ(reader.getRuntimeFile(2), nullptr);

    // finish is called again to get the plain bytes; reader.code() must match them exactly.
    std::vector<uint8_t> plain = code.finish();
    ASSERT_EQ(reader.codeLength(), plain.size());
    EXPECT_EQ(std::vector<uint8_t>(reader.code(), reader.code() + reader.codeLength()), plain);
    size_t unit = code.unitSize();
    // Four code units and four more bytes, so the length grows with the unit size: 8 bytes at one
    // byte per unit, 12 at two, 20 at four.
    EXPECT_EQ(plain.size(), 4 * unit + 4);
    // The first unit is 'A', and its low byte comes first for every unit size.
    EXPECT_EQ(reader.code()[0], 'A');

    EXPECT_EQ(reader.getOptionString("Title", u""), u"Test game");
    EXPECT_EQ(reader.getOptionInt("CodePage", 0), 932);
    EXPECT_EQ(getVyrOptionInt(reader.getOptionMap("MainWindow"), "Width", 0), 800);
    EXPECT_EQ(toVyrOptionResource(reader.optionRoot()->find("Logo"))->index, 1u);
    EXPECT_EQ(toVyrOptionLabel(reader.optionRoot()->find("Start"))->label, 7u);
    EXPECT_EQ(toVyrOptionBinary(reader.optionRoot()->find("Blob"))->bytes.size(), 0x10000u);
    auto imports = reader.getOptionTuple("IMPORT_FUNS");
    ASSERT_TRUE(imports);
    ASSERT_EQ(imports->items.size(), 1u);
    // Each integer field of the function id is stored low byte first (0x01020304 as 04 03 02 01,
    // 0x0506 as 06 05, 0x0708 as 08 07), followed by the eight data bytes unchanged.
    EXPECT_EQ(toVyrOptionBinary(imports->items[0])->bytes, std::string("\x04\x03\x02\x01\x06\x05\x08\x07\x01\x02\x03\x04\x05\x06\x07\x08", 16));
    EXPECT_TRUE(reader.getOptionTuple("Empty")->items.empty());

    ASSERT_EQ(reader.sectionCount(), 2u);
    auto& main = reader.sections()[0];
    EXPECT_EQ(main.name, "main");
    ASSERT_EQ(main.labelTables.size(), 1u); // the empty table is dropped
    // firstLabel is the 10 given for the table, and entry(1) is its second entry, 2.
    EXPECT_EQ(main.labelTables[0].firstLabel(), 10u);
    EXPECT_EQ(main.labelTables[0].entry(1), 2u);
    // Label 1 is second, the second label created, where the sub section starts.
    EXPECT_EQ(reader.sections()[1].start, code.offsetOf(CodeAssembler::Label { 1 }));
    EXPECT_EQ(reader.findSection("sub"), 1u);
    // A missing name gives sectionCount(), here 2, not -1.
    EXPECT_EQ(reader.findSection("none"), 2u);

    auto& types = *reader.typeManager();
    ASSERT_EQ(types.typeCount(), 3u);
    auto point = types.typeByName("Point");
    // Two fields of primitive kind 2 make Point 8 bytes.
    EXPECT_EQ(point->size(), 8u);
    auto& array = static_cast<const ketvm::ArrayType&>(*types.typeAt(1));
    EXPECT_EQ(array.elementType(), point); // a reference shares the registered type
    EXPECT_EQ(types.nameOf(types.typeAt(1).get()), "");
    EXPECT_TRUE(types.typeByName("Game")->containsReference());
    EXPECT_EQ(reader.gameVariableTypeIndex(), 2);
    EXPECT_EQ(reader.systemVariableTypeIndex(), 0);

    ASSERT_EQ(reader.exportedFunctions().size(), 2u);
    EXPECT_EQ(reader.exportedFunctions()[1].name, "f");
    EXPECT_EQ(reader.exportedFunctions()[1].offset, 3u);

    // The count includes the duplicate bg entry.
    ASSERT_EQ(reader.getResourceCount(), 3);
    const ResourceEntry* bg = reader.getResource(0);
    EXPECT_EQ(bg->category, "image");
    EXPECT_EQ(bg->fileKind, "file-iar");
    ASSERT_EQ(bg->properties.size(), 2u);
    EXPECT_EQ(bg->properties[0].kind, ResourceProperty::Kind::PoolString);
    EXPECT_EQ(bg->properties[0].string, "bg\\a.iar");
    EXPECT_EQ(bg->properties[1].integer, 300);
    // Negative integers survive the resource encoding.
    EXPECT_EQ(reader.getResource(1)->properties[0].integer, -1);
    EXPECT_EQ(reader.findResourceIndex("bg"), 0); // the first of two
    EXPECT_EQ(reader.findResourceIndex("se"), 1);
    EXPECT_EQ(reader.getResourceName(1), "se");
    // An index past the last entry gives an empty name.
    EXPECT_EQ(reader.getResourceName(3), "");

    EXPECT_EQ(reader.debugText(), u"src");
    ASSERT_EQ(reader.sourcePositionTables().size(), 1u);
    auto& table = reader.sourcePositionTables()[0];
    EXPECT_EQ(table.fileName, u"main.txt");
    EXPECT_EQ(table.count, 2u);
    // secondValues holds the second list given to debugChunk, {30, 40}.
    EXPECT_EQ((*table.secondValues)[1], 40);
}

// One run per code-text code page; the unit size differs between them, as the code length check
// shows.
INSTANTIATE_TEST_SUITE_P(CodeTextUnits, RoundTrip, ::testing::Values(932, 1200, 12000));

// A file of only header and ENDS loads, and every accessor falls back: code page 0, variable type
// indices -1, empty tables, and option lookups returning their default. The static getters return
// the default for a null map too.
TEST(VyrReaderTest, HeaderAndEndsGiveEmptyTables)
{
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, VyrWriter().bytes()));
    EXPECT_EQ(reader.fileCodePage(), 0);
    EXPECT_EQ(reader.gameVariableTypeIndex(), -1);
    EXPECT_EQ(reader.systemVariableTypeIndex(), -1);
    EXPECT_EQ(reader.codeLength(), 0u);
    EXPECT_EQ(reader.sectionCount(), 0u);
    EXPECT_EQ(reader.typeManager()->typeCount(), 0u);
    EXPECT_EQ(reader.getOptionInt("x", 5), 5);
    EXPECT_EQ(VyrReader::getOptionInt(nullptr, "x", 6), 6);
    EXPECT_EQ(VyrReader::getOptionString(nullptr, "x", u"d"), u"d");
}

// scramble must change the bytes and unscramble must restore them exactly. The i % 7 pattern gives
// 300 bytes that are not all alike.
TEST(VyrReaderTest, CodeIsStoredScrambledWithItsLength)
{
    std::vector<uint8_t> plain(300);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i % 7);
    std::vector<uint8_t> stored = plain;
    VyrCodeScrambler::scramble(stored.data(), stored.size());
    EXPECT_NE(stored, plain);
    std::vector<uint8_t> restored = stored;
    VyrCodeScrambler::unscramble(restored.data(), restored.size());
    EXPECT_EQ(restored, plain);
}

// The second EXPL chunk replaces the first list instead of appending to it.
TEST(VyrReaderTest, LaterChunksReplaceEarlierOnes)
{
    VyrWriter writer;
    writer.exportChunk({ { "a", 1 } }).exportChunk({ { "b", 2 } });
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, writer.bytes()));
    ASSERT_EQ(reader.exportedFunctions().size(), 1u);
    EXPECT_EQ(reader.exportedFunctions()[0].name, "b");
}

TEST(VyrReaderTest, SectionsWithoutLabelTablesAndTrailingTags)
{
    VyrReader reader;
    // The false argument writes the sections without label tables; both sections still load.
    ASSERT_TRUE(readBytes(reader, VyrWriter().sectionChunk({ { "a", 0, {} }, { "b", 4, {} } }, false).bytes()));
    EXPECT_EQ(reader.sectionCount(), 2u);

    ByteWriter body;
    // After one section come a tag that is not a label table and a stray value. The reader ignores
    // them and keeps the section.
    body.u32(1).zstring("a").u32(0).tag("XXXX").u32(99);
    ASSERT_TRUE(readBytes(reader, VyrWriter().rawChunk("CZIT", body.data()).bytes()));
    EXPECT_EQ(reader.sectionCount(), 1u);
    EXPECT_TRUE(reader.sections()[0].labelTables.empty());

    // One to three bytes after the sections are too short for a tag and are ignored too.
    for (size_t extra = 1; extra <= 3; ++extra) {
        ByteWriter shortTail;
        shortTail.u32(1).zstring("a").u32(0);
        std::vector<uint8_t> bytes = shortTail.data();
        bytes.insert(bytes.end(), extra, 'C');
        ASSERT_TRUE(readBytes(reader, VyrWriter().rawChunk("CZIT", bytes).bytes())) << extra;
        EXPECT_EQ(reader.sectionCount(), 1u);
    }
}

TEST(VyrReaderTest, SectionIndexOf)
{
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, VyrWriter().codeChunk(std::vector<uint8_t>(20)).sectionChunk({ { "a", 4, {} }, { "b", 10, {} } }).bytes()));
    // Code is 20 bytes with sections at 4 and 10, so each section runs to the next start or to the
    // code end. Offsets before 4, negative ones, and 20 or more give sectionCount(), 2.
    const std::pair<int64_t, uint32_t> cases[] = { { -1, 2 }, { 0, 2 }, { 3, 2 }, { 4, 0 }, { 9, 0 }, { 10, 1 }, { 19, 1 }, { 20, 2 } };
    for (auto [offset, expected] : cases)
        EXPECT_EQ(reader.sectionIndexOf(offset), expected) << offset;
}

TEST(VyrReaderTest, CompactValues)
{
    ResourceTable table;
    uint32_t name = table.poolString("r");
    // A first byte below 0x80 holds a 5-bit signed value (0x10 is -16, 0x0F is 15). 0x80 + n is
    // followed by n + 1 bytes, low byte first and sign-extended, so 0x81 00 80 reads 0x8000 as
    // -32768.
    const std::pair<std::vector<uint8_t>, int32_t> cases[] = {
        { { 0x10 }, -16 },
        { { 0x0F }, 15 },
        { { 0x80, 0xFF }, -1 },
        { { 0x81, 0x00, 0x80 }, -32768 },
        { { 0x82, 0xFF, 0xFF, 0x7F }, 0x7FFFFF },
        { { 0x83, 0xFF, 0xFF, 0xFF, 0x7F }, 2147483647 },
    };
    for (auto& [bytes, value] : cases) {
        // Each record is three pool references, a property count of 1, the property name, then the
        // compact value under test.
        ByteWriter record;
        for (int i = 0; i < 3; ++i)
            ResourceTable::writePoolReference(record, name);
        record.u8(1);
        ResourceTable::writePoolReference(record, name);
        record.bytes(bytes);
        table.addRaw(record.data());
    }
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, VyrWriter().resourceChunk(table).bytes()));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(reader.getResource(static_cast<int>(i))->properties[0].integer, cases[i].second) << i;
}

// The marker only sees successful getResource calls made after it is attached. The earlier call
// and the two out-of-range ones leave only index 1.
TEST(VyrReaderTest, ResourceLookupsAndReadMarks)
{
    struct Marker : ResourceReadMarker {
        std::vector<int> marked;
        void markResourceRead(int32_t index) override { marked.push_back(index); }
    } marker;
    ResourceTable table;
    table.add("", "image", "file-iar").add("x", "image", "file-iar");
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, VyrWriter().resourceChunk(table).bytes()));
    // An empty name finds nothing, even though resource 0 is named with an empty string.
    EXPECT_EQ(reader.findResourceIndex(""), -1);
    EXPECT_EQ(reader.findResourceIndex("y"), -1);
    reader.getResource(0); // no marker yet
    reader.attachReadCheckList(&marker);
    EXPECT_EQ(reader.getResource(-1), nullptr);
    EXPECT_EQ(reader.getResource(2), nullptr);
    EXPECT_NE(reader.getResource(1), nullptr);
    EXPECT_EQ(marker.marked, std::vector<int> { 1 });

    ruvo::io::ByteArrayOutputStream out;
    writeResourceIndex(out, reader, 1);
    writeResourceIndex(out, reader, -1);
    // The two saved indices are followed by the string gone, which names no resource, so the third
    // read throws.
    ByteWriter saved;
    saved.bytes(out.data(), out.length()).string("gone");
    ruvo::io::MemoryInputStream in(saved.data().data(), saved.data().data() + saved.size());
    EXPECT_EQ(readResourceIndex(in, reader), 1);
    EXPECT_EQ(readResourceIndex(in, reader), -1);
    EXPECT_THROW(readResourceIndex(in, reader), ruvo::io::IOFormatException);
}

TEST(VyrReaderTest, MalformedFilesAreRefused)
{
    // deep wraps an integer in the given number of one-element tuples under a map; deepType wraps
    // a primitive in one-element arrays. 300 levels are refused and 200 load.
    auto deep = [](int levels) {
        auto node = OptionNode::integer(1);
        for (int i = 0; i < levels; ++i)
            node = OptionNode::tuple({ node });
        return OptionNode::map({ { "deep", node } });
    };
    auto deepType = [](int levels) {
        auto node = TypeNode::primitive(0);
        for (int i = 0; i < levels; ++i)
            node = TypeNode::array(1, node);
        return node;
    };
    // Raw resource records for the resource cases below, each named for the defect its case
    // checks.
    ResourceTable poolPastEnd;
    poolPastEnd.addRaw({ 0x90, 0x00, 0x90, 0x00, 0x90, 0x00, 0x00 }).appendPoolBytes({ 0x08, 0, 0, 0, 'a' });
    ResourceTable badCompact;
    badCompact.poolString("a");
    badCompact.addRaw({ 0x90, 0x00, 0x90, 0x00, 0x90, 0x00, 0x84, 0x00 });
    ResourceTable negativeCount;
    negativeCount.poolString("a");
    negativeCount.addRaw({ 0x90, 0x00, 0x90, 0x00, 0x90, 0x00, 0x1F });
    ResourceTable nameNotPoolString;
    nameNotPoolString.poolString("a");
    nameNotPoolString.addRaw({ 0x01, 0x90, 0x00, 0x90, 0x00, 0x00 });
    ResourceTable negativeOffset;
    negativeOffset.poolString("a");
    negativeOffset.addRaw({ 0x90, 0xFF, 0x90, 0x00, 0x90, 0x00, 0x00 });

    struct Case {
        const char* name;
        VyrWriter writer;
    };
    // Each writer breaks one rule. The rules cover wrong header fields, broken chunk framing, a
    // field past its chunk, and a count larger than the chunk could hold. Others are an unknown
    // tag or kind, a size or depth limit, and a type that refers forward or repeats a name.
    Case cases[] = {
        { "wrong magic", VyrWriter().magic("VYR4") },
        { "wrong version", VyrWriter().version(110001) },
        { "missing ENDS", VyrWriter().charChunk(932, 932, 932).omitEnds() },
        { "truncated tag", VyrWriter().rawBytes({ 'E', 'N' }).omitEnds() },
        { "short chunk", VyrWriter().rawChunk("CODE", { 1, 2, 3 }, 1000).omitEnds() },
        { "huge declared chunk", VyrWriter().rawChunk("OPTN", { 0 }, 0xFFFFFFF0).omitEnds() },
        { "unknown chunk past the end", VyrWriter().rawChunk("ZZZZ", { 1 }, 500).omitEnds() },
        { "field past the chunk", VyrWriter().rawChunk("CHAR", u32Bytes({ 932, 932, 932 })) },
        { "invalid code page", VyrWriter().rawChunk("CHAR", u32Bytes({ 932, 936, 932, 0 })) },
        { "runtime file count beyond the chunk", VyrWriter().rawChunk("RTFC", u32Bytes({ 0x40000000 })) },
        { "unterminated runtime file", VyrWriter().rawChunk("RTFC", { 1, 0, 0, 0, 'a' }) },
        { "option tag 7", VyrWriter().optionChunk(OptionNode::map({ { "x", OptionNode::raw({ 7 }) } })) },
        { "option root not a map", VyrWriter().optionChunk(OptionNode::integer(1)) },
        { "option map count beyond the chunk", VyrWriter().rawChunk("OPTN", { 0, 0xFF, 0xFF, 0xFF, 0x0F }) },
        { "option binary 0x10001 bytes", VyrWriter().optionChunk(OptionNode::map({ { "b", OptionNode::binary(std::string(0x10001, 'b')) } })) },
        { "option string over the limit", VyrWriter().rawChunk("OPTN", { 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0x10, 0 }) },
        { "option nodes nested too deeply", VyrWriter().optionChunk(deep(300)) },
        { "section count beyond the chunk", VyrWriter().rawChunk("CZIT", u32Bytes({ 1000 })) },
        { "label table count beyond the chunk", VyrWriter().rawChunk("CZIT", { 1, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 'C', 'Z', 'P', 'T', 0, 0, 0, 0x10 }) },
        { "type tag 2", VyrWriter().typeChunk({ { "t", TypeNode::raw({ 2, 0, 0, 0, 0 }) } }) },
        { "primitive kind 9", VyrWriter().typeChunk({ { "t", TypeNode::primitive(9) } }) },
        { "forward type reference", VyrWriter().typeChunk({ { "t", TypeNode::ref(0) } }) },
        { "array size overflow", VyrWriter().typeChunk({ { "t", TypeNode::array(0xFFFFFFFF, TypeNode::primitive(3)) } }) },
        { "types nested too deeply", VyrWriter().typeChunk({ { "t", deepType(300) } }) },
        { "duplicate type name", VyrWriter().typeChunk({ { "t", TypeNode::primitive(0) }, { "t", TypeNode::primitive(1) } }) },
        { "pool string past the pool", VyrWriter().resourceChunk(poolPastEnd) },
        { "compact value 0x84", VyrWriter().resourceChunk(badCompact) },
        { "property count -1", VyrWriter().resourceChunk(negativeCount) },
        { "resource name not a pool string", VyrWriter().resourceChunk(nameNotPoolString) },
        { "negative pool offset", VyrWriter().resourceChunk(negativeOffset) },
        { "resource count beyond the chunk", VyrWriter().rawChunk("RES2", u32Bytes({ 0, 0x10000000 })) },
        { "debug count above the limit", VyrWriter().rawChunk("DSPI", u32Bytes({ 0, 0x100001 })) },
        { "debug text above the limit", VyrWriter().rawChunk("DSPI", u32Bytes({ 0x100001 })) },
        { "export count beyond the chunk", VyrWriter().rawChunk("EXPL", u32Bytes({ 2, 0 })) },
        { "short VARI", VyrWriter().rawChunk("VARI", u32Bytes({ 1 })) },
    };
    // A fresh reader per case; a refused file must leave the game variable type index at -1.
    for (auto& c : cases) {
        VyrReader reader;
        EXPECT_FALSE(readBytes(reader, c.writer.bytes())) << c.name;
        EXPECT_EQ(reader.gameVariableTypeIndex(), -1) << c.name;
    }
    // A byte string at the limit and a depth just inside it still load.
    VyrReader reader;
    EXPECT_TRUE(readBytes(reader, VyrWriter().optionChunk(deep(200)).typeChunk({ { "t", deepType(200) } }).bytes()));
}

TEST(VyrReaderTest, FailedReloadKeepsThePreviousScenario)
{
    // Counts loaded notifications: the first readFile gives none, and only a successful load()
    // adds one.
    struct Listener : VyrReaderEventListener {
        int calls = 0;
        void loaded(VyrReader&) override { ++calls; }
    } listener;

    tyr::testsupport::TempDir dir;
    std::string path = dir.file("reload.vyr5");
    ResourceTable resources;
    resources.add("a", "image", "file-iar");
    VyrWriter first;
    first.codeChunk({ 1, 2, 3 }).exportChunk({ { "f", 1 } }).resourceChunk(resources).variableChunk(0, 0);
    first.writeFile(path);

    VyrReader reader;
    reader.addListener(&listener);
    ASSERT_TRUE(reader.readFile(wide(path)));
    EXPECT_EQ(listener.calls, 0);
    // directory() ends with a slash, so resolvePath can append a relative name directly.
    EXPECT_FALSE(reader.directory().empty());
    EXPECT_EQ(reader.directory().back(), u'/');
    EXPECT_EQ(reader.resolvePath(u"x.iar"), reader.directory() + u"x.iar");
    // Kept to check that a failed load leaves the same buffer in place.
    auto codeBefore = reader.codeBuffer();

    // New code and exports, then a malformed chunk: nothing of it may stay.
    VyrWriter broken;
    // The CHAR chunk comes after the code and export chunks, so refusing it must also undo the
    // chunks already read from this file.
    broken.codeChunk({ 9, 9 }).exportChunk({ { "g", 2 } }).rawChunk("CHAR", u32Bytes({ 1 }));
    broken.writeFile(path);
    EXPECT_FALSE(reader.load());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(reader.codeBuffer(), codeBefore);
    EXPECT_EQ(reader.codeLength(), 3u);
    EXPECT_EQ(reader.exportedFunctions()[0].name, "f");

    // A good reload replaces the chunks it has and keeps the others.
    VyrWriter second;
    // Only a code chunk, so the exports and resources from the first file stay.
    second.codeChunk({ 7, 7, 7, 7 });
    second.writeFile(path);
    EXPECT_TRUE(reader.load());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(reader.codeLength(), 4u);
    EXPECT_EQ(codeBefore->size(), 3u); // a holder of the old buffer still has it
    EXPECT_EQ(reader.exportedFunctions()[0].name, "f");
    EXPECT_EQ(reader.findResourceIndex("a"), 0);

    // A missing file fails to read.
    EXPECT_FALSE(reader.readFile(wide(dir.file("missing.vyr5"))));
}

// Each lookup checks the node's kind: a string read as an int, an int read as a string or map, and
// a map read as a tuple all give the default or null.
TEST(VyrReaderTest, OptionLookupsGiveDefaultsForOtherKinds)
{
    VyrReader reader;
    ASSERT_TRUE(readBytes(reader, VyrWriter().charChunk(65001, 65001, 65001)
                                      .optionChunk(OptionNode::map({ { "s", OptionNode::string(u"\u3042") }, { "i", OptionNode::integer(3) }, { "m", OptionNode::map({}) } }))
                                      .bytes()));
    EXPECT_EQ(reader.getOptionString("s", u""), u"\u3042");
    EXPECT_EQ(reader.getOptionInt("s", -1), -1);
    EXPECT_EQ(reader.getOptionString("i", u"d"), u"d");
    EXPECT_FALSE(reader.getOptionMap("i"));
    EXPECT_TRUE(reader.getOptionMap("m"));
    EXPECT_FALSE(reader.getOptionTuple("m"));
    EXPECT_FALSE(getVyrOptionMap(nullptr, "m"));
}
