/*
 * Tests MessageHistoryBuffer, a ring of 32768 bytes holding message-history entries linked both
 * ways, and the script commands and natives that write into it. Each entry has a 10-byte header
 * with its kind, the offset of the previous entry and the offset where it ends, followed by its
 * payload; head, last and tail give the oldest entry, the newest and the free position. The
 * entries helper walks that chain and checks each link, so tests compare whole contents. Later
 * tests build scenarios with a MessageHistoryCmdExecutor and the history natives and run them
 * through a Decoder.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "message/MessageHistoryBuffer.h"
#include "message/MessageHistoryCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tyr;
using namespace tyr::test;

namespace {

// One entry as read back: text kinds fill text, other kinds fill values with their payload's
// 32-bit words, so marks leave both empty.
struct Entry {
    uint16_t kind;
    std::u16string text;          // text, ruby base and reading entries
    std::vector<uint32_t> values; // voice entries
    bool operator==(const Entry&) const = default;
};

// Prints the kind in hex, the text only by its length and the values as signed numbers, so -1
// shows as -1.
std::ostream& operator<<(std::ostream& out, const Entry& e)
{
    out << "{" << std::hex << e.kind << std::dec << " text[" << e.text.size() << "]";
    for (uint32_t v : e.values)
        out << " " << int32_t(v);
    return out << "}";
}

// Walks the ring from the oldest entry, checking every link on the way.
std::vector<Entry> entries(const MessageHistoryBuffer& b)
{
    std::vector<Entry> out;
    if (b.isEmpty())
        return out;
    // The oldest entry's previous link points at itself, so previous starts equal to head.
    uint32_t p = b.head();
    uint32_t previous = p;
    // The guard caps the walk at 10000 steps so a broken chain fails the test instead of looping.
    for (int guard = 0; guard < 10000; ++guard) {
        MessageHistoryEntryHeader h = b.readHeader(p);
        EXPECT_EQ(h.previous, previous) << "at " << p;
        Entry e { h.kind, {}, {} };
        // Text payloads are read as UTF-16; other payloads as 32-bit words after the 10-byte
        // header, leaving out a remainder shorter than 4 bytes.
        if (h.kind == HistoryText || h.kind == HistoryRubyBase || h.kind == HistoryRubyReading)
            e.text = b.readText(p);
        else
            for (uint32_t i = 0; i + 4 <= b.payloadLength(p); i += 4)
                e.values.push_back(b.readUInt32(p + 10 + i));
        out.push_back(e);
        // The newest entry must end exactly at tail; every other entry's end is the next entry's
        // offset.
        if (p == b.last()) {
            EXPECT_EQ(h.end, b.tail());
            return out;
        }
        previous = p;
        p = h.end;
    }
    ADD_FAILURE() << "the walk does not end";
    return out;
}

Entry text(std::u16string t) { return { HistoryText, std::move(t), {} }; }
Entry mark(uint16_t kind) { return { kind, {}, {} }; }
Entry voice(uint32_t index, int32_t audioClass) { return { HistoryVoice, {}, { index, uint32_t(audioClass) } }; }

// Serialized bytes let tests compare whole states, the disabled flag included.
std::vector<uint8_t> saved(MessageHistoryBuffer& b)
{
    ruvo::io::ByteArrayOutputStream out;
    b.save(out);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

bool loadFrom(MessageHistoryBuffer& b, const std::vector<uint8_t>& bytes)
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    return b.load(in);
}

// Fills the ring with 100-byte text entries separated by line breaks until less than 120 bytes are free.
void fill(MessageHistoryBuffer& b)
{
    // Each round adds 45 UTF-16 characters, 90 bytes plus a 10-byte header, then a 10-byte line
    // break, 110 bytes in all, so with at least 120 free no older entry is pushed out.
    while (b.freeSpace() >= 120) {
        ASSERT_TRUE(b.appendText(std::u16string(45, u'x')));
        ASSERT_TRUE(b.beginEntry(HistoryLineBreak));
    }
}

}

TEST(MessageHistoryBuffer, TextMergesUntilAnotherEntryComesBetween)
{
    MessageHistoryBuffer b;
    uint8_t byte = 1;
    // Raw bytes need an entry already begun, whereas appendText begins a text entry itself.
    EXPECT_FALSE(b.appendBytes(&byte, 1)); // no current entry
    EXPECT_TRUE(b.appendText(u"あい"));
    EXPECT_TRUE(b.appendText(u"う"));
    EXPECT_TRUE(b.beginEntry(HistoryLineBreak));
    EXPECT_TRUE(b.appendText(u"え"));
    // Consecutive appendText calls extend the same text entry; the line break ends it, so "え"
    // starts a new one.
    EXPECT_EQ(entries(b), (std::vector<Entry> { text(u"あいう"), mark(HistoryLineBreak), text(u"え") }));

    b.removeLastEntry();
    EXPECT_EQ(entries(b), (std::vector<Entry> { text(u"あいう"), mark(HistoryLineBreak) }));
    // After "え" is removed, tail is 10 header bytes plus 6 bytes for the three characters of
    // "あいう", plus the line break's 10-byte header.
    EXPECT_EQ(b.tail(), 10u + 6 + 10);
    b.removeLastEntry();
    b.removeLastEntry();
    EXPECT_TRUE(b.isEmpty());
    // Once empty, all three offsets are 0.
    EXPECT_EQ(b.head() + b.last() + b.tail(), 0u);

    // Disabled recording refuses both kinds of write and leaves the buffer as it was.
    b.setEnabled(false);
    EXPECT_FALSE(b.appendText(u"x"));
    EXPECT_FALSE(b.beginEntry(HistoryPageEnd));
    EXPECT_TRUE(b.isEmpty());
}

TEST(MessageHistoryBuffer, AFullRingDropsTheOldestEntriesAndWholeGroups)
{
    MessageHistoryBuffer b;
    // The group closes two entries later; the "after" text lies outside it.
    ASSERT_TRUE(b.beginEntry(HistoryVoiceGroupOpen));
    ASSERT_TRUE(b.appendText(u"group"));
    ASSERT_TRUE(b.beginEntry(HistoryVoiceGroupClose));
    ASSERT_TRUE(b.appendText(u"after"));
    ASSERT_TRUE(b.beginEntry(HistoryPageEnd));
    fill(b);
    std::vector<Entry> before = entries(b);
    ASSERT_GT(before.size(), 100u);

    // One byte more than is free needs only the group's opening entry to go, but the whole group
    // goes with it; the text after it stays.
    ASSERT_TRUE(b.makeRoom(b.freeSpace() + 1));
    std::vector<Entry> after = entries(b);
    // The group's open entry, its text and its close go, three entries in all.
    ASSERT_EQ(after.size(), before.size() - 3);
    EXPECT_EQ(after.front(), text(u"after"));

    // The 400 appends of 35 characters merge into one 28000-byte text entry, which pushes older
    // entries out and wraps past the end of the ring, so tail ends up below head.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(b.appendText(u"wrapping around the end of the ring"));
    EXPECT_EQ(entries(b).back().text.size(), 400u * 35);
    EXPECT_LT(b.tail(), b.head());

    // A group that never closes is dropped to the end of the ring.
    b.clear();
    ASSERT_TRUE(b.beginEntry(HistoryMessageOpen));
    fill(b);
    ASSERT_TRUE(b.makeRoom(b.freeSpace() + 1));
    EXPECT_TRUE(b.isEmpty());
}

TEST(MessageHistoryBuffer, RoomLimits)
{
    MessageHistoryBuffer b;
    fill(b);
    // Asking for 32768 bytes fails and drops nothing, while 32767 empties the ring.
    EXPECT_FALSE(b.makeRoom(32768));
    EXPECT_FALSE(b.isEmpty());
    EXPECT_TRUE(b.makeRoom(32767));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(b.freeSpace(), 32767u);
}

TEST(MessageHistoryBuffer, AnAppendLargerThanTheRingIsRefusedAndChangesNothing)
{
    MessageHistoryBuffer b;
    fill(b);
    ASSERT_TRUE(b.appendText(u"current"));
    std::vector<uint8_t> before = saved(b);
    std::vector<uint8_t> big(32767 - 10 - 14 + 1, 0x41); // one byte more than an otherwise empty ring holds
    EXPECT_FALSE(b.appendBytes(big.data(), uint32_t(big.size())));
    EXPECT_EQ(saved(b), before);
    // One byte less fits: everything older goes, the current entry stays and is consistent.
    big.pop_back();
    // The bytes join the open "current" entry: 10 header bytes, 14 text bytes and 32743 new bytes
    // make 32767, exactly the room there is, so free space ends at 0.
    ASSERT_TRUE(b.appendBytes(big.data(), uint32_t(big.size())));
    std::vector<Entry> after = entries(b);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].kind, HistoryText);
    EXPECT_EQ(b.freeSpace(), 0u);
    // A text too long for any ring is refused without leaving an empty entry behind.
    b.clear();
    ASSERT_TRUE(b.beginEntry(HistoryPageEnd));
    // 16384 UTF-16 characters are 32768 bytes, more than the ring's 32767 free, so the call fails
    // and the page end stays the only entry.
    EXPECT_FALSE(b.appendText(std::u16string(16384, u'a')));
    EXPECT_EQ(entries(b), std::vector<Entry> { mark(HistoryPageEnd) });
}

TEST(MessageHistoryBuffer, SaveAndLoad)
{
    MessageHistoryBuffer b;
    fill(b);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(b.appendText(u"wrapped text wrapped text"));
    b.setEnabled(false);
    std::vector<uint8_t> bytes = saved(b);
    // A 17-byte header followed by the full 32768-byte ring.
    ASSERT_EQ(bytes.size(), 17u + 32768);

    MessageHistoryBuffer copy;
    ASSERT_TRUE(loadFrom(copy, bytes));
    EXPECT_EQ(entries(copy), entries(b));
    EXPECT_FALSE(copy.isEnabled());
    // Saving the loaded copy gives the same bytes, so load keeps the ring's layout and offsets,
    // not only the entries.
    EXPECT_EQ(saved(copy), bytes);

    // reset empties the buffer and switches recording back on.
    EXPECT_TRUE(copy.reset());
    EXPECT_TRUE(copy.isEnabled());
    EXPECT_TRUE(copy.isEmpty());
}

TEST(MessageHistoryBuffer, LoadRefusesForeignOrBrokenRecords)
{
    MessageHistoryBuffer b;
    ASSERT_TRUE(b.appendText(u"abc"));
    ASSERT_TRUE(b.beginEntry(HistoryLineBreak));
    ASSERT_TRUE(b.appendText(u"d"));
    const std::vector<uint8_t> good = saved(b);
    auto setU32 = [](std::vector<uint8_t> bytes, size_t at, uint32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return bytes;
    };
    // The first entry starts right after the 17-byte header; the cases below patch fields at
    // offsets counted from there.
    const size_t ring = 17;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case changes one 32-bit field of a good record; load must return false and leave the
    // target's own contents untouched.
    const Case refused[] = {
        { "capacity 16384", setU32(good, 13, 16384) },
        { "tail past the capacity", setU32(good, 9, 32768) },
        { "tail inside an entry", setU32(good, 9, 30) },
        { "last is not on the chain", setU32(good, 5, 12) },
        { "end out of range", setU32(good, ring + 6, 40000) },
        { "entry shorter than a header", setU32(good, ring + 6, 4) },
        { "broken back link", setU32(good, ring + 16, 7) },
        { "oldest entry not pointing at itself", setU32(good, ring, 16) },
    };
    MessageHistoryBuffer target;
    ASSERT_TRUE(target.appendText(u"kept"));
    for (const Case& c : refused) {
        EXPECT_FALSE(loadFrom(target, c.bytes)) << c.what;
        EXPECT_EQ(entries(target), std::vector<Entry> { text(u"kept") }) << c.what;
    }
    // Truncated records, from empty to one byte short, throw IOFormatException, and the target
    // again keeps its entry.
    for (size_t n : { size_t(0), size_t(3), size_t(17), good.size() - 1 }) {
        std::vector<uint8_t> shortRecord(good.begin(), good.begin() + n);
        EXPECT_THROW(loadFrom(target, shortRecord), ruvo::io::IOFormatException) << n;
        EXPECT_EQ(entries(target), std::vector<Entry> { text(u"kept") });
    }
    // The good record still loads and replaces the target's contents.
    ASSERT_TRUE(loadFrom(target, good));
    EXPECT_EQ(entries(target), (std::vector<Entry> { text(u"abc"), mark(HistoryLineBreak), text(u"d") }));
}

// ---- commands and natives ----

namespace {

// Builds a scenario with game and system variable records, int8Type for string operands and seven
// imported function ids, then runs it with a MessageHistoryCmdExecutor and the history natives
// over one shared buffer.
class MessageHistoryCommandsTest : public ::testing::Test {
protected:
    // The fake clock is installed once for the suite, before any test drives timer tasks.
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    MessageHistoryCommandsTest()
        : c(builder.code())
    {
        uint32_t gameType = builder.type("Game", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        uint32_t systemType = builder.type("System", TypeNode::record({ { "j", TypeNode::primitive(2) } }));
        int8Type = builder.type("int8", TypeNode::primitive(0));
        builder.variables(int32_t(gameType), int32_t(systemType));
        struct Id {
            uint32_t d1;
            uint16_t d2, d3;
            uint8_t d4[8];
        };
        // Listed under IMPORT_FUNS in this order; run requires bindScenarioFunctions to accept
        // them.
        const Id ids[] = {
            { 0x075B14BA, 0x5D68, 0x4205, { 0x85, 0x60, 0x16, 0xB6, 0xC4, 0x12, 0x50, 0xF2 } },
            { 0x0A284B72, 0xDBAD, 0x4D21, { 0xA2, 0xE8, 0xAC, 0x2B, 0x8B, 0x2F, 0xE9, 0x77 } },
            { 0xB3713FF2, 0x2AF5, 0x4780, { 0xA7, 0x67, 0x9B, 0x0B, 0x3C, 0xBF, 0x96, 0xFA } },
            { 0xE5844480, 0x6054, 0x4F4D, { 0xB4, 0x2C, 0x73, 0x43, 0x39, 0x27, 0xEE, 0xA6 } },
            { 0x3F64A517, 0x8483, 0x49C2, { 0x9D, 0x37, 0x74, 0xE2, 0x5F, 0x2C, 0xAE, 0x4E } },
            { 0xEA33081E, 0xB0EC, 0x4DF9, { 0x95, 0xD5, 0x8B, 0x19, 0xF7, 0x91, 0xD6, 0x7F } },
            { 0xA501BB5A, 0xC49D, 0x45FB, { 0x9E, 0xEC, 0x3E, 0x43, 0xB7, 0x2F, 0x4D, 0xF4 } },
        };
        std::vector<OptionNode> imports;
        for (const Id& id : ids)
            imports.push_back(OptionNode::binary(OptionNode::functionId(id.d1, id.d2, id.d3, id.d4)));
        builder.option("IMPORT_FUNS", OptionNode::tuple(imports));
    }

    void run()
    {
        // The code is ended before building; the reader, variables and decoder are made only now
        // because they depend on the built scenario.
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(reader.readStream(stream));
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        // Natives are registered before the imported ids are bound, and a failed bind stops the
        // test.
        initMessageHistoryFunctions(natives, buffer, reader);
        ASSERT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));
        decoder->registerExecutor(&executor);
        ASSERT_TRUE(decoder->start(0));
        // Runs timer tasks until the decoder is no longer scheduled, at most 1000 rounds, so a
        // stuck script cannot hang the test.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }

    static CommandAssembler::Operand integer(uint8_t tag, int32_t v) { return CommandAssembler::intValue(tag, v); }
    // The sjis bytes are pushed as an 8-bit string of int8Type.
    CommandAssembler::Operand string(uint8_t tag, const std::string& sjis) const
    {
        uint32_t type = int8Type;
        return CommandAssembler::expression(tag, [type, sjis](ExpressionAssembler& e) { e.pushString8(type, sjis); });
    }
    // An operand with an unknown tag, which the command evaluates and ignores: it calls native n.
    CommandAssembler::Operand native(int32_t n, uint8_t argumentCount = 0,
        std::function<void(ExpressionAssembler&)> arguments = nullptr) const
    {
        return CommandAssembler::expression(9, [=](ExpressionAssembler& e) { e.callNativeFunction(n, argumentCount, arguments); });
    }

    ScenarioBuilder builder;
    CommandAssembler c;
    uint32_t int8Type { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    std::shared_ptr<MessageHistoryBuffer> buffer = std::make_shared<MessageHistoryBuffer>();
    MessageHistoryCmdExecutor executor { buffer };
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
};

}

TEST_F(MessageHistoryCommandsTest, CommandsWriteEntriesInOperandOrder)
{
    // Consecutive strings merge into one text; tag-1 integers add that many line breaks and tag-2
    // integers that many page ends, so 2 gives two breaks, 1 one page end, and 0 or -5 nothing.
    c.command(0x81, { string(0, "\x82\xa0"), string(0, "\x82\xa2"), integer(1, 2), integer(2, 1), integer(1, 0),
                        integer(2, -5), string(0, "b") });
    // Tag-0 operands add voice entries, 10 with class 3 and 11 with -1; the tag-7 operand adds
    // nothing.
    c.command(0x82, { integer(0, 10), integer(0, 11), integer(1, 3), integer(7, 99) });
    // These four 0x83 commands yield two entries, a group open and a group close, written in
    // command order.
    c.command(0x83, { integer(0, 0), integer(0, 2) });
    c.command(0x83, { integer(0, 4) });
    c.command(0x83, { integer(0, 3) });
    c.command(0x99, { integer(0, 1) }); // not ours: skipped by the decoder
    run();
    EXPECT_EQ(entries(*buffer), (std::vector<Entry> {
                                    text(u"あい"),
                                    mark(HistoryLineBreak),
                                    mark(HistoryLineBreak),
                                    mark(HistoryPageEnd),
                                    text(u"b"),
                                    voice(10, 3),
                                    voice(11, -1),
                                    mark(HistoryVoiceGroupOpen),
                                    mark(HistoryVoiceGroupClose),
                                }));
}

TEST_F(MessageHistoryCommandsTest, NativesWriteTheSameEntries)
{
    uint32_t type = int8Type;
    // Native 0 after the "z" text leaves no trace of it in the result.
    c.command(0x81, { string(0, "z"), native(0) });
    // In one command: native 2 writes its string argument as text, 3 a line break, 4 a page end, 5
    // with two arguments a voice, and 6 with 1 a message close, while 6 with 9 adds nothing.
    c.command(0x81, {
                        native(2, 1, [type](ExpressionAssembler& e) { e.pushString8(type, "\x82\xa4"); }),
                        native(3),
                        native(4),
                        native(5, 2, [](ExpressionAssembler& e) { e.pushInt(7).pushInt(-1); }),
                        native(6, 1, [](ExpressionAssembler& e) { e.pushInt(1); }),
                        native(6, 1, [](ExpressionAssembler& e) { e.pushInt(9); }),
                        native(5, 1, [](ExpressionAssembler& e) { e.pushInt(7); }), // too few: nothing
                    });
    run();
    EXPECT_EQ(entries(*buffer), (std::vector<Entry> {
                                    text(u"う"),
                                    mark(HistoryLineBreak),
                                    mark(HistoryPageEnd),
                                    voice(7, -1),
                                    mark(HistoryMessageClose),
                                }));
}

TEST_F(MessageHistoryCommandsTest, DisabledRecordingAddsNothingButClearingWorks)
{
    c.command(0x81, { string(0, "a") });
    // While recording is off, text, breaks, voices, groups and native writes are dropped; the "a"
    // written earlier is gone too, and only "d" remains after recording is switched on again.
    c.command(0x80, { integer(1, 0) });
    c.command(0x81, { string(0, "b"), integer(1, 3), native(3), native(4) });
    c.command(0x82, { integer(0, 1) });
    c.command(0x83, { integer(0, 1) });
    c.command(0x81, { native(2, 1, [t = int8Type](ExpressionAssembler& e) { e.pushString8(t, "c"); }) });
    c.command(0x80, { integer(0, 1) });
    c.command(0x81, { native(1, 1, [](ExpressionAssembler& e) { e.pushInt(5); }), string(0, "d") });
    run();
    EXPECT_TRUE(buffer->isEnabled());
    EXPECT_EQ(entries(*buffer), std::vector<Entry> { text(u"d") });
}

TEST_F(MessageHistoryCommandsTest, HugeBreakCountsFillTheRingWithoutHanging)
{
    // Two billion line breaks cannot fit: each is a 10-byte entry, so the ring ends with 3276 of
    // them, 32760 bytes, the "a" pushed out, and the command still has to finish.
    c.command(0x81, { string(0, "a"), integer(1, 2000000000) });
    run();
    std::vector<Entry> all = entries(*buffer);
    EXPECT_EQ(all.size(), 3276u);
    for (const Entry& e : all)
        EXPECT_EQ(e.kind, HistoryLineBreak);
}
