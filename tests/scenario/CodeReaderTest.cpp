/*
 * Exercises CodeReader, which walks scenario code in units whose size follows the code text code
 * page. It reads text up to control units, skips operand blocks, keeps a bounded return stack,
 * evaluates tagged operands and converts their results, and saves its state as a "CoRd" block. The
 * fixture reads a ScenarioBuilder into a VyrReader and makes a reader on it. CapturedLog is
 * cleared before each test, so a test can check that evaluations logged nothing or exactly one
 * failure. readOperandBlock, which hands each operand of a block to the first table row taking its
 * tag, is tested last.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "scenario/CodeReader.h"
#include "scenario/OperandTable.h"
#include "scenario/VariableManager.h"
#include "scenario/VMException.h"
#include "scenario/VyrReader.h"
#include "tests/scenario/ScenarioRuntimeTestHelpers.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

class CodeReaderTest : public ::testing::Test {
protected:
    void SetUp() override { CapturedLog::instance().clear(); }

    // Reads into the single vyr member, then replaces any earlier reader with a new one on the
    // result.
    CodeReader& load(const ScenarioBuilder& builder)
    {
        readScenario(vyr, builder);
        // Made without a VariableManager; the variables test builds its own reader that has one.
        reader = std::make_unique<CodeReader>(nullptr, nullptr, vyr);
        return *reader;
    }

    VyrReader vyr;
    std::unique_ptr<CodeReader> reader;
};

// Writes one operand block's operand (tag 0) at the current position.
void operandAt(ScenarioBuilder& b, const Op::Operand& operand)
{
    Op(b.code()).operand(operand);
}

}

TEST_F(CodeReaderTest, UnitsFollowTheCodeTextCodePage)
{
    // With code text code page 1200, units are two bytes: "AB" takes 4 bytes, and the single 0x43
    // is half a unit.
    ScenarioBuilder wide(932, 1200, 932);
    Op(wide.code()).text(u"AB").raw({ 0x43 }); // one byte short of a third unit
    CodeReader& r = load(wide);
    EXPECT_EQ(r.unitSize(), 2u);
    EXPECT_EQ(r.peekUnit(), 0x41u);
    r.advanceUnit();
    r.advanceUnit();
    EXPECT_EQ(r.position(), 4);
    // When fewer bytes remain than a unit needs, peekUnit gives 0x1A instead of a partial value.
    EXPECT_EQ(r.peekUnit(), 0x1Au); // one byte left

    ScenarioBuilder wider(932, 12000, 932);
    // With 12000, the whole character comes back as one unit value, so units there are wider than
    // two bytes.
    Op(wider.code()).text(u"\U0001F600");
    EXPECT_EQ(load(wider).peekUnit(), 0x1F600u);
}

TEST_F(CodeReaderTest, TextStopsBeforeControlUnitsAndAtTheEnd)
{
    ScenarioBuilder b(932, 1200, 932);
    Op c(b.code());
    // The text is 3 units (6 bytes). Then come an escape unit, the command code 9 with its operand
    // block, "tail", one pad unit, "x" and one stray byte.
    c.text(u"Hi\u3042").command(9).text(u"tail").pad().text(u"x").raw({ 0x79 });
    CodeReader& r = load(b);
    // readText leaves the reader on the escape unit, so the caller decides how to read the
    // command.
    EXPECT_EQ(r.readText(), u"Hi\u3042");
    EXPECT_EQ(r.position(), 6);
    EXPECT_EQ(r.peekUnit(), 0x1Bu); // left on the escape unit
    r.advanceUnit();
    uint16_t code = 0;
    // After the escape unit, the command code follows as a raw 16-bit value.
    ASSERT_TRUE(r.readUInt16(code));
    EXPECT_EQ(code, 9);
    r.skipArguments();
    EXPECT_EQ(r.readText(), u"tail");
    // Steps over the pad unit that ended the "tail" text.
    r.advanceUnit();
    EXPECT_EQ(r.readText(), u"x"); // the half unit at the end is not text
    EXPECT_EQ(r.peekUnit(), 0x1Au);
}

TEST_F(CodeReaderTest, SkipArgumentsAndReadsAtTheEndStayInsideTheCode)
{
    ScenarioBuilder b;
    Op c(b.code());
    // Three blocks follow. The first is only the end tag 0xFF. The second holds tag 0 with a
    // two-byte length of 3, tag 5 with length 0 and then 0xFF, 10 bytes in all. The third holds
    // tag 0 claiming 16 bytes with only one present.
    c.raw({ 0xFF });
    c.raw({ 0x00, 0x03, 0x00, 1, 2, 3, 0x05, 0x00, 0x00, 0xFF });
    c.raw({ 0x00, 0x10, 0x00, 1 }); // a length running past the end
    CodeReader& r = load(b);
    r.skipArguments();
    EXPECT_EQ(r.position(), 1);
    r.skipArguments();
    EXPECT_EQ(r.position(), 11);
    // The claimed 16 bytes run past the 15-byte code, so the skip stops at the end instead of
    // going beyond it.
    r.skipArguments();
    EXPECT_EQ(r.position(), 15);
    // At the end, readByte yields 0xFF and does not move; that is the end tag, so a tag loop
    // reading there terminates.
    EXPECT_EQ(r.readByte(), 0xFF);
    EXPECT_EQ(r.position(), 15);
    // After setPosition(-5) the reader still reports 15.
    r.setPosition(-5);
    EXPECT_EQ(r.position(), 15);
}

TEST_F(CodeReaderTest, AReloadedShorterCodeLeavesThePositionAtItsEnd)
{
    ScenarioBuilder longer;
    Op(longer.code()).raw(std::vector<uint8_t>(100, 0x41));
    CodeReader& r = load(longer);
    r.setPosition(60);
    // The return address 80 is valid in the longer code but lies past the end of the shorter one.
    r.pushReturnAddress(80);
    ScenarioBuilder shorter;
    Op(shorter.code()).raw(std::vector<uint8_t>(10, 0x41));
    readScenario(vyr, shorter);
    // loaded swaps in the 10-byte code, and the position 60 is clamped to its end, 10.
    r.loaded(vyr);
    EXPECT_EQ(r.position(), 10);
    EXPECT_EQ(r.peekUnit(), 0x1Au);
    EXPECT_EQ(r.readByte(), 0xFF);
    int32_t back = 0;
    ASSERT_TRUE(r.popReturnAddress(back));
    // loaded left the 80 on the stack unchanged; setting it as the position clamps it to 10 as
    // well.
    r.setPosition(back);
    EXPECT_EQ(r.position(), 10);
}

TEST_F(CodeReaderTest, ReturnStackKeepsTheNewest64)
{
    ScenarioBuilder b;
    Op(b.code()).raw(std::vector<uint8_t>(200, 0x41));
    CodeReader& r = load(b);
    // Each call pushes the current position i and jumps to 100 + i. The 65th push drops the oldest
    // entry, 0, leaving 1 to 64 with 64 at the back.
    for (int i = 0; i < 65; ++i) {
        r.setPosition(i);
        r.call(100 + i);
    }
    ASSERT_EQ(r.returnStack().size(), 64u);
    EXPECT_EQ(r.returnStack().front(), 1);
    EXPECT_EQ(r.returnStack().back(), 64);
    // The last call jumped to 100 + 64.
    EXPECT_EQ(r.position(), 164);
    // A plain push at the limit also drops the oldest entry, which is now 1.
    r.pushReturnAddress(7);
    EXPECT_EQ(r.returnStack().front(), 2);
    int32_t top = 0;
    EXPECT_TRUE(r.popReturnAddress(top));
    EXPECT_EQ(top, 7);
}

TEST_F(CodeReaderTest, OperandsConvertTheirResults)
{
    ScenarioBuilder b;
    const uint32_t int8Type = b.type("int8", TypeNode::primitive(0));
    operandAt(b, Op::intValue(0, 5));
    operandAt(b, Op::doubleValue(0, 2.5));
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) { e.pushI64(-3); }));
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) { e.pushF32(0.5f); }));
    operandAt(b, Op::codeAddress(0, 1234u));
    operandAt(b, Op::expression(0, [](ExpressionAssembler&) {})); // empty stack
    // The VM halts before the end of the operand: the reader still moves past all of it.
    operandAt(b, Op::bytecode(0, { 0x15, 9, 0, 0, 0, 0xFF, 0x15, 1, 0, 0, 0 }));
    operandAt(b, Op::expression(0, [int8Type](ExpressionAssembler& e) { e.pushString8(int8Type, "abc"); }));
    CodeReader& r = load(b);

    // Each operand is read twice: first with the "At" form on a copy of the position, then with
    // the plain form; both end at the same place.
    auto next = [&r](auto readCopy, auto readPlain) {
        EXPECT_EQ(r.readByte(), 0); // the tag
        uint32_t copy = static_cast<uint32_t>(r.position());
        readCopy(copy);
        readPlain();
        EXPECT_EQ(copy, static_cast<uint32_t>(r.position()));
    };
    // intValue(0, 5) is the tag, a two-byte length and a six-byte body, so after it the reader
    // stands at 1 + 2 + 6 = 9. The int 5 reads as the real 5.0.
    next([&](uint32_t& p) { EXPECT_EQ(r.readIntAt(p), 5); }, [&] { EXPECT_EQ(r.readReal(), 5.0); });
    EXPECT_EQ(r.position(), 1 + 2 + 6);
    // The double 2.5 reads as the int 0 here.
    next([&](uint32_t& p) { EXPECT_EQ(r.readIntAt(p), 0); }, [&] { EXPECT_EQ(r.readReal(), 2.5); });
    // An I64 result of -3 gives -3.0 as a real and 0 as a code address.
    next([&](uint32_t& p) { EXPECT_EQ(r.readRealAt(p), -3.0); }, [&] { EXPECT_EQ(r.readCodeAddress(), 0u); });
    // A float result of 0.5 is false as a bool.
    next([&](uint32_t& p) { EXPECT_EQ(r.readRealAt(p), 0.5); }, [&] { EXPECT_FALSE(r.readBool()); });
    // A code address reads as the int 0.
    next([&](uint32_t& p) { EXPECT_EQ(r.readCodeAddressAt(p), 1234u); }, [&] { EXPECT_EQ(r.readInt(), 0); });
    // An expression that leaves nothing on its stack gives 0.0 and a null object, and no log line.
    next([&](uint32_t& p) { EXPECT_EQ(r.readRealAt(p), 0.0); }, [&] { EXPECT_TRUE(r.readObject().get() == nullptr); });
    // The halted bytecode still gives true as a bool and an empty string.
    next([&](uint32_t& p) { EXPECT_TRUE(r.readBoolAt(p)); }, [&] { EXPECT_EQ(r.readString(), ""); });
    // A string8 result reads as the narrow "abc" and, read wide, as u"abc".
    next([&](uint32_t& p) { EXPECT_EQ(r.readStringAt(p), "abc"); }, [&] { EXPECT_EQ(r.readWString(), u"abc"); });
    // Every operand ended at its declared length, so the reader sits exactly at the code's end.
    EXPECT_TRUE(r.atEnd());
    // None of these conversions counts as a failure.
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

TEST_F(CodeReaderTest, AFailingOperandIsLoggedAndSkipped)
{
    ScenarioBuilder b;
    // These reads start without a tag byte. The bytes 0x06 0x00 are the body length, so each
    // operand spans 2 + 6 = 8 bytes.
    b.code().raw({ 0x06, 0x00, 0x15, 1, 0, 0, 0, 0xf0 }); // pushes 1, then an invalid opcode
    b.code().raw({ 0x06, 0x00, 0x15, 8, 0, 0, 0, 0xFF });
    b.code().raw({ 0x10 });                               // a length cut off after one byte
    CodeReader& r = load(b);
    // The failing evaluation yields 0, and the reader still moves past all 8 bytes of the operand.
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_EQ(r.position(), 8);
    EXPECT_EQ(r.readInt(), 8);
    EXPECT_EQ(r.position(), 16);
    // The log names the scenario (none here) and where the failing operand begins.
    EXPECT_EQ(CapturedLog::instance().narrowLines(), std::vector<std::string> {
        "Failed to evaluate expression in this scenario program.\n[]\nBecause: Invalid opecode. (code byte 0)" });
    // A length cut off by the end of the code is not logged and skipped like a failing body; it
    // throws VMException.
    EXPECT_THROW(r.readInt(), ketvm::VMException);
}

TEST_F(CodeReaderTest, SaveAndLoadTheCoRdBlock)
{
    ScenarioBuilder b;
    Op(b.code()).raw(std::vector<uint8_t>(100, 0x41));
    CodeReader& r = load(b);
    // call(50) pushes 10 and jumps to 50; the push of 70 then makes the stack 10, 70.
    r.setPosition(10);
    r.call(50);
    r.pushReturnAddress(70);
    ruvo::io::ByteArrayOutputStream saved;
    r.save(saved);
    ASSERT_GE(saved.length(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), 4), "CoRd");

    // reset empties the stack and rewinds to 0, so the load below is seen restoring both.
    EXPECT_TRUE(r.reset());
    EXPECT_EQ(r.position(), 0);
    EXPECT_TRUE(r.returnStack().empty());
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(r.load(in));
    EXPECT_EQ(r.position(), 50);
    EXPECT_EQ(r.returnStack(), (std::vector<int32_t> { 10, 70 }));

    // Another tag changes nothing; more than 64 entries are refused; a short block throws.
    ruvo::io::ByteArrayOutputStream other;
    // A block with a different tag makes load return false, and the position stays at 50.
    ruvo::io::writeUInt32(other, 0x64526F44);
    ruvo::io::MemoryInputStream otherIn(other.data(), other.data() + other.length());
    EXPECT_FALSE(r.load(otherIn));
    EXPECT_EQ(r.position(), 50);

    ruvo::io::ByteArrayOutputStream tooMany;
    // The tag, a byte 0, a u32 3 and a count of 65, one more than the stack holds. load returns
    // false and keeps the 2 entries restored before.
    ruvo::io::writeUInt32(tooMany, CodeReader::kSaveTag);
    tooMany.writeByte(0);
    ruvo::io::writeUInt32(tooMany, 3);
    ruvo::io::writeUInt32(tooMany, 65);
    ruvo::io::MemoryInputStream tooManyIn(tooMany.data(), tooMany.data() + tooMany.length());
    EXPECT_FALSE(r.load(tooManyIn));
    EXPECT_EQ(r.returnStack().size(), 2u);

    ruvo::io::MemoryInputStream cut(saved.data(), saved.data() + saved.length() - 1);
    EXPECT_THROW(r.load(cut), ruvo::io::IOFormatException);
}

TEST_F(CodeReaderTest, OperandsSeeTheScriptVariablesAndReturnLiveReferences)
{
    ScenarioBuilder b;
    uint32_t game = b.type("Game", TypeNode::record({ { "a", TypeNode::primitive(2) } }));
    uint32_t system = b.type("System", TypeNode::record({ { "b", TypeNode::primitive(2) } }));
    // Two record types, Game and System, each with one field that the expressions below access as
    // a 32-bit int.
    b.variables(static_cast<int32_t>(game), static_cast<int32_t>(system));
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) {
        // Stores 5 into field 0 of preset reference 0 and loads it back, so the result shows the
        // write reached the variable storage.
        e.presetReference(0).member(0).pushInt(5).storeI32().presetReference(0).member(0).loadI32();
    }));
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) { e.presetReference(1).member(0); }));
    operandAt(b, Op::intValue(0, 3)); // not a reference
    readScenario(vyr, b);
    VariableManager variables(vyr);
    // Unlike the fixture's reader, this one is given the VariableManager, so preset references
    // resolve.
    CodeReader r(&variables, nullptr, vyr);

    // Each readByte consumes an operand's tag before its value is read.
    r.readByte();
    EXPECT_EQ(r.readInt(), 5);
    int32_t stored = 0;
    std::memcpy(&stored, variables.gameVariables()->data(), 4);
    EXPECT_EQ(stored, 5);

    const size_t live = variables.liveReferenceCount();
    r.readByte();
    {
        // Held inside a scope, so the reference is released before the next operand is read.
        VariableRef reference = r.readVariable();
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(variables.liveReferenceCount(), live + 1);
        // Writing through the reference changes the storage of the system variables directly.
        setVariableInt(reference, 9);
        std::memcpy(&stored, variables.systemVariables()->data(), 4);
        EXPECT_EQ(stored, 9);
    }
    r.readByte();
    // An int operand is not a reference: readReference gives a null one and logs nothing.
    EXPECT_TRUE(r.readReference().isNull());
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

TEST_F(CodeReaderTest, TheInstructionBudgetEndsAnEndlessOperand)
{
    ScenarioBuilder b;
    // An operand that jumps to itself forever, then one that counts to 10 in a loop (about 60
    // instructions) and a plain value.
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) {
        auto loop = e.newLabel();
        e.bind(loop).jump(loop);
    }));
    operandAt(b, Op::expression(0, [](ExpressionAssembler& e) {
        auto loop = e.newLabel();
        e.pushInt(0).bind(loop).pushInt(1).addI32().dup().pushInt(10).ltI32().jumpIf(loop);
    }));
    operandAt(b, Op::intValue(0, 7));
    CodeReader& r = load(b);
    // The budget starts at 0 and is set to 1000 before any operand is evaluated.
    EXPECT_EQ(r.instructionBudget(), 0u);
    r.setInstructionBudget(1000);

    r.readByte();
    // The position right after the tag is where the operand begins, and it is the code byte named
    // in the log.
    const uint32_t firstBody = static_cast<uint32_t>(r.position());
    EXPECT_EQ(r.readInt(), 0);
    EXPECT_GT(static_cast<uint32_t>(r.position()), firstBody); // moved past the whole operand
    EXPECT_EQ(CapturedLog::instance().narrowLines(), std::vector<std::string> {
        "Failed to evaluate expression in this scenario program.\n[]\nBecause: Instruction budget exhausted. (code byte "
        + std::to_string(firstBody) + ")" });

    // Every operand gets the whole budget again: a finite loop inside it runs to its end.
    CapturedLog::instance().clear();
    r.readByte();
    EXPECT_EQ(r.readInt(), 10);
    r.readByte();
    EXPECT_EQ(r.readInt(), 7);
    EXPECT_TRUE(r.atEnd());
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

TEST_F(CodeReaderTest, AnOperandTableHandsEachOperandToTheFirstRowTakingItsTag)
{
    ScenarioBuilder b;
    const uint32_t int8Type = b.type("int8", TypeNode::primitive(0));
    Op c(b.code());
    c.operand(Op::intValue(0, 4));
    c.operand(Op::intValue(9, 1)); // no row: evaluated and dropped
    c.operand(Op::intValue(0, 5)); // a later operand of a field's tag wins
    c.operand(Op::doubleValue(3, 1.5));
    c.operand(Op::intValue(4, 7));
    for (int32_t key : { 10, 11, 12 })
        c.operand(Op::intValue(5, key));
    c.operand(Op::expression(6, [int8Type](ExpressionAssembler& e) { e.pushString8(int8Type, "x"); }));
    c.operand(Op::intValue(7, 2));  // taken by the enabled row after the disabled one
    c.operand(Op::intValue(20, 8)); // handlers of a run see their tag
    c.operand(Op::intValue(21, 9));
    c.operand(Op::expression(1, [int8Type](ExpressionAssembler& e) { e.pushString8(int8Type, "ab"); }));
    c.endOperands();
    c.operand(Op::intValue(0, 6));
    CodeReader& r = load(b);

    int32_t id = 0;
    bool given = false;
    std::optional<std::u16string> name;
    double area[2] = { -1, -1 };
    std::vector<int32_t> keys;
    std::string bytes;
    std::optional<int32_t> seven;
    int32_t disabled = 0;
    std::vector<std::pair<int, int32_t>> run;
    // Rows match by tag. Tag 0 fills id and sets given, and tag 1 fills a wide string. {3, 2,
    // area} takes tags 3 and 4 into area[0] and area[1]. The list keeps at most 2 values of tag 5,
    // and onInt(20, 2, ...) takes tags 20 and 21.
    readOperandBlock(r, {
        { 0, id, given },
        { 1, name },
        { 3, 2, area },
        Operand::list(5, keys, 2),
        { 6, bytes },
        Operand::onInt(7, [&](int32_t) { disabled = 1; }).when(false),
        { 7, seven },
        Operand::onInt(20, 2, [&](uint8_t tag, int32_t value) { run.emplace_back(tag, value); }),
    });
    EXPECT_TRUE(given);
    // Two tag-0 operands came, and the second, 5, is kept.
    EXPECT_EQ(id, 5);
    EXPECT_EQ(name, u"ab");
    EXPECT_EQ(area[0], 1.5);
    // The int 7 of tag 4 lands in the second slot as 7.0.
    EXPECT_EQ(area[1], 7.0);
    // The third key, 12, is over the list's limit of 2 and is dropped.
    EXPECT_EQ(keys, (std::vector<int32_t> { 10, 11 }));
    EXPECT_EQ(bytes, "x");
    EXPECT_EQ(seven, 2);
    // The disabled tag-7 row never ran; the enabled row after it took the value 2.
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(run, (std::vector<std::pair<int, int32_t>> { { 20, 8 }, { 21, 9 } }));
    // The block ends at its end tag; the next block is untouched.
    EXPECT_EQ(r.readByte(), 0);
    EXPECT_EQ(r.readInt(), 6);
    EXPECT_TRUE(CapturedLog::instance().lines.empty());

    // An operand cut off before its length throws, as the reader's own reads do.
    ScenarioBuilder cut;
    // The tag 0 is followed by only one byte of its two-byte length.
    Op(cut.code()).raw({ 0x00, 0x10 });
    EXPECT_THROW(readOperandBlock(load(cut), { { 0, id } }), ketvm::VMException);
}
