/*
 * Tests how NativeFunctionManager binds a scenario's IMPORT_FUNS list of 16-byte ids to registered
 * native callbacks, and how CodeExecution runs and reports calls through that table. Each test
 * builds bytecode with ScenarioBuilder and ExpressionAssembler and loads it into the fixture's
 * VyrReader. It then binds the imports, runs code at a label and compares the result with the
 * lines captured in CapturedLog. A VMException thrown by a native becomes the reason in the logged
 * failure line.
 */
#include "scenario/CodeExecution.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/VyrReader.h"
#include "tests/scenario/ScenarioRuntimeTestHelpers.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using ketvm::ExecutionContext;

namespace {

constexpr uint8_t kCalcData4[8] = { 0x8E, 0xF6, 0xB8, 0x7B, 0x09, 0x6E, 0xA3, 0xD0 };
constexpr uint8_t kOtherData4[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
// Both ids are built from the same parts that SetUp passes to registerFunction, so binding them
// finds those two natives.
const std::string kCalcId = OptionNode::functionId(0xE4244749, 0x689E, 0x46EC, kCalcData4);
const std::string kAddId = OptionNode::functionId(0x11111111, 0x2222, 0x3333, kOtherData4);

// A native that returns a constant (no arguments).
NativeFunction constant(int32_t value)
{
    // The top cell is left untouched and the result goes into the cell just under it, so fewer
    // than two cells means the call was not set up.
    return [value](ExecutionContext& c) {
        if (c.size() < 2)
            throw ketvm::VMException("Short stack size.");
        c.cellAt(c.size() - 2) = ketvm::Value::makeInt32(value);
    };
}

// add(int32 a, int32 b) -> a + b, with the convention's checks.
void addNative(ExecutionContext& c)
{
    // Counting down from the top: one untouched cell, then b, then a, then the result cell. For
    // example, with cells [r, 3, 4, x] the size is 4, a is 3, b is 4, and r becomes 7.
    if (c.size() < 4)
        throw ketvm::VMException("Short stack size.");
    const ketvm::Value& a = c.cellAt(c.size() - 3);
    const ketvm::Value& b = c.cellAt(c.size() - 2);
    // Only Int32 operands are added, so a Float32 argument such as 1.5 gives the mismatch failure
    // checked below.
    if (a.tag != ketvm::ValueTag::Int32 || b.tag != ketvm::ValueTag::Int32)
        throw ketvm::VMException("Type mismatch.");
    c.cellAt(c.size() - 4) = ketvm::Value::makeInt32(a.i32 + b.i32);
}

class NativeFunctionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is a shared singleton, so it is cleared first so that each test sees only its
        // own lines.
        CapturedLog::instance().clear();
        // The first registration under these parts is the one bindings use, which the
        // duplicate-registration test relies on.
        natives.registerFunction(0xE4244749, 0x689E, 0x46EC, kCalcData4, constant(41));
        natives.registerFunction(0x11111111, 0x2222, 0x3333, kOtherData4, addNative);
    }

    // Reads the scenario and binds its imports.
    bool bind(ScenarioBuilder& builder)
    {
        readScenario(reader, builder);
        // The result is false for any unknown or malformed entry. The tests show that a missing or
        // empty list still returns true but leaves no function table.
        return natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS"));
    }

    // Runs the code at the label; returns the run's result and leaves the int result in value.
    bool runAt(ScenarioBuilder::Label label, int32_t& value, ScenarioBuilder& builder)
    {
        // The start offset comes from the builder, so the reader must have been loaded from that
        // same builder.
        CodeExecution execution(nullptr, reader.code(), reader.codeLength(), builder.code().offsetOf(label),
            reader.typeManager(), &natives);
        bool ok = execution.run();
        // The result is read even after a failed run; the tests expect 0 then, and also 0 for a
        // float result.
        value = execution.resultInt();
        return ok;
    }

    // The lines logged, each without the code position that ends a failure's line.
    std::vector<std::string> log() const
    {
        std::vector<std::string> lines = CapturedLog::instance().narrowLines();
        for (std::string& line : lines)
            line = line.substr(0, line.rfind(" (code byte "));
        return lines;
    }
    static std::string failure(const std::string& because)
    {
        // Builds the full text a failed run logs, so tests only supply the reason.
        return "Failed to evaluate expression in this scenario program.\n[]\nBecause: " + because;
    }

    VyrReader reader;
    NativeFunctionManager natives;
};

}

TEST_F(NativeFunctionTest, ImportListWithAnEmptyEntryCallsTheFilledOnes)
{
    ScenarioBuilder b;
    // The middle entry is an empty id. Binding still succeeds, and only a call through that slot
    // fails.
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId), OptionNode::binary(""), OptionNode::binary(kAddId) }));
    ExpressionAssembler e(b.code());
    auto first = e.newLabel(), empty = e.newLabel(), add = e.newLabel();
    e.bind(first).callNativeFunction(0, 0, nullptr).halt();
    e.bind(empty).callNativeFunction(1, 0, nullptr).halt();
    // The arguments are the import index, the argument count and a callback that pushes the
    // arguments, here 3 and 4.
    e.bind(add).callNativeFunction(2, 2, [](ExpressionAssembler& a) { a.pushInt(3).pushInt(4); }).halt();
    ASSERT_TRUE(bind(b));
    ASSERT_NE(natives.functionTable(), nullptr);

    int32_t value = -1;
    EXPECT_TRUE(runAt(first, value, b));
    EXPECT_EQ(value, 41);
    EXPECT_TRUE(runAt(add, value, b));
    EXPECT_EQ(value, 7);
    // This is the only run that logs; the two successful runs before it add no lines.
    EXPECT_FALSE(runAt(empty, value, b));
    EXPECT_EQ(value, 0); // the failed run leaves nothing
    EXPECT_EQ(log(), std::vector<std::string> { failure("Invalid native function call.") });
}

TEST_F(NativeFunctionTest, WrongArgumentCountsAndTypesGiveTheConventionsErrors)
{
    ScenarioBuilder b;
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kAddId) }));
    ExpressionAssembler e(b.code());
    auto shortCall = e.newLabel(), floatCall = e.newLabel();
    // Only a spare top cell and one argument: the native finds too few cells.
    e.bind(shortCall).pushInt(1).pushZero().callNative(3, 0).halt();
    // The arguments are 3 and 1.5, so b is a Float32 and addNative throws the type mismatch.
    e.bind(floatCall).callNativeFunction(0, 2, [](ExpressionAssembler& a) { a.pushInt(3).pushF32(1.5f); }).halt();
    ASSERT_TRUE(bind(b));

    int32_t value = -1;
    EXPECT_FALSE(runAt(shortCall, value, b));
    EXPECT_FALSE(runAt(floatCall, value, b));
    // Each message thrown by the native ends up as the Because part of its own failure line, in
    // run order.
    EXPECT_EQ(log(), (std::vector<std::string> { failure("Short stack size."), failure("Type mismatch.") }));
}

TEST_F(NativeFunctionTest, ImportIdsCarryTheGuidBytes)
{
    // The first three parts are laid out least significant byte first, followed by the eight data
    // bytes as given, for 16 bytes in all.
    EXPECT_EQ(kCalcId, std::string("\x49\x47\x24\xE4\x9E\x68\xEC\x46\x8E\xF6\xB8\x7B\x09\x6E\xA3\xD0", 16));
    EXPECT_TRUE(natives.isRegistered(NativeFunctionId::fromParts(0xE4244749, 0x689E, 0x46EC, kCalcData4)));
}

TEST_F(NativeFunctionTest, UnknownIdIsReportedInHexAndFailsTheBinding)
{
    // Binding null first starts from no table. The good list then builds a table that the failing
    // bind below must drop.
    natives.bindScenarioFunctions(nullptr);
    ScenarioBuilder good;
    good.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId) }));
    ASSERT_TRUE(bind(good));

    ScenarioBuilder b;
    std::string unknown = kCalcId;
    // Changing only the last byte gives an id with no registration.
    unknown[15] = '\xD1';
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId), OptionNode::binary(unknown) }));
    EXPECT_FALSE(bind(b));
    EXPECT_EQ(natives.functionTable(), nullptr); // the previous table is gone too
    // The id is printed as lowercase hex of its stored bytes in stored order, so the changed last
    // byte shows as the trailing d1.
    EXPECT_EQ(log(), std::vector<std::string> {
        "Native function '494724e49e68ec468ef6b87b096ea3d1' specified by scenario program is not found." });
}

TEST_F(NativeFunctionTest, ImportsOfOtherKindsOrLengthsFail)
{
    ScenarioBuilder wrongKind;
    // An integer entry is not a binary id. Its position, counted from 0, appears in the log as
    // entry 1.
    wrongKind.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId), OptionNode::integer(5) }));
    EXPECT_FALSE(bind(wrongKind));
    ASSERT_EQ(log().size(), 1u); // reported, not silent
    EXPECT_NE(log()[0].find("entry 1"), std::string::npos);

    CapturedLog::instance().clear();
    ScenarioBuilder shortId;
    // A 15-byte id gets no special message. It is reported as not found and shown with 30 hex
    // digits.
    shortId.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId.substr(0, 15)) }));
    EXPECT_FALSE(bind(shortId));
    EXPECT_EQ(log(), std::vector<std::string> {
        "Native function '494724e49e68ec468ef6b87b096ea3' specified by scenario program is not found." });
}

TEST_F(NativeFunctionTest, MissingOrEmptyImportListBindsNothing)
{
    ScenarioBuilder none;
    ExpressionAssembler e(none.code());
    auto call = e.newLabel();
    // Without IMPORT_FUNS the table stays null, so the call through slot 0 fails at run time even
    // though binding succeeded.
    e.bind(call).callNativeFunction(0, 0, nullptr).halt();
    EXPECT_TRUE(bind(none));
    EXPECT_EQ(natives.functionTable(), nullptr);
    int32_t value = -1;
    EXPECT_FALSE(runAt(call, value, none)); // preset 3 is null

    ScenarioBuilder empty;
    empty.option("IMPORT_FUNS", OptionNode::tuple({}));
    EXPECT_TRUE(bind(empty));
    EXPECT_EQ(natives.functionTable(), nullptr);
}

TEST_F(NativeFunctionTest, DuplicateRegistrationKeepsTheFirstFunction)
{
    // This second registration under the same parts does not replace the first, so the import
    // still yields 41, not 99.
    natives.registerFunction(0xE4244749, 0x689E, 0x46EC, kCalcData4, constant(99));
    ScenarioBuilder b;
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId) }));
    ExpressionAssembler e(b.code());
    auto call = e.newLabel();
    e.bind(call).callNativeFunction(0, 0, nullptr).halt();
    ASSERT_TRUE(bind(b));
    int32_t value = 0;
    EXPECT_TRUE(runAt(call, value, b));
    EXPECT_EQ(value, 41);
}

TEST_F(NativeFunctionTest, HandlesWrittenByScriptAreRefused)
{
    ScenarioBuilder b;
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(kCalcId) }));
    ExpressionAssembler e(b.code());
    auto forge = e.newLabel();
    // table[0].data := 12345, then call it.
    e.bind(forge).presetReference(3).element(0).member(1).pushI64(12345).storeI64();
    // The store replaces the bound entry's value, and the call through it then fails with the same
    // message as an empty slot.
    e.callNativeFunction(0, 0, nullptr).halt();
    ASSERT_TRUE(bind(b));
    int32_t value = 0;
    EXPECT_FALSE(runAt(forge, value, b));
    EXPECT_EQ(log(), std::vector<std::string> { failure("Invalid native function call.") });
}

TEST_F(NativeFunctionTest, CodeExecutionResults)
{
    ScenarioBuilder b;
    ExpressionAssembler e(b.code());
    auto seven = e.newLabel(), real = e.newLabel(), bad = e.newLabel();
    // The raw opcode and its 32-bit operand are expected to leave 7 as the int result.
    e.bind(seven).op(0x15).u32(7).halt();
    e.bind(real).pushF32(2.5f).halt();
    // Here 0xf0 is expected to be rejected as an unknown opcode.
    e.bind(bad).pushInt(1).op(0xf0).halt();
    // Only the code is read and no imports are bound; none of these runs calls a native.
    readScenario(reader, b);

    int32_t value = -1;
    EXPECT_TRUE(runAt(seven, value, b));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(runAt(real, value, b));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(runAt(bad, value, b));
    EXPECT_EQ(log(), std::vector<std::string> { failure("Invalid opecode.") });

    // A start offset 10 bytes past the end of the code is reported as an instruction buffer
    // overrun, with no native manager given.
    CodeExecution atEnd(nullptr, reader.code(), reader.codeLength(), reader.codeLength() + 10, reader.typeManager(), nullptr);
    EXPECT_FALSE(atEnd.run());
    EXPECT_EQ(log().back(), failure("Instruction buffer overrun."));
}

TEST_F(NativeFunctionTest, ExportedFunctionRunsWithItsArgumentsAndReturnsToTheStopCode)
{
    std::string recorded;
    // This native only records each cell as tag:i32 and writes nothing back, so it sees the stack
    // exactly as the exported call built it.
    natives.registerFunction(0x33333333, 0, 0, kOtherData4, [&](ExecutionContext& c) {
        for (uint32_t i = 0; i < c.size(); ++i)
            recorded += std::to_string(static_cast<int>(c.cellAt(i).tag)) + ":" + std::to_string(c.cellAt(i).i32) + " ";
    });
    ScenarioBuilder b;
    b.option("IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(OptionNode::functionId(0x33333333, 0, 0, kOtherData4)) }));
    ExpressionAssembler e(b.code());
    auto function = e.newLabel(), stop = e.newLabel();
    // The function records the stack it finds (arguments, then the return address) and returns.
    e.bind(function).callNative(3, 0).ret();
    e.bind(stop).halt();
    b.exportFunction("__std_dispatch_timer_event", function);
    readScenario(reader, b);
    ASSERT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));

    // Without a __std_stop_exec export the function is not called, even though it is exported.
    EXPECT_EQ(runExportedFunction(reader, nullptr, &natives, "__std_dispatch_timer_event", nullptr).outcome,
        ExportedCall::NotCalled);
    EXPECT_EQ(recorded, ""); // no "__std_stop_exec": nothing runs

    // The copy keeps b's code and its first export and adds the stop export. The reader is then
    // reloaded from the copy.
    ScenarioBuilder withStop = b;
    withStop.exportFunction("__std_stop_exec", stop);
    readScenario(reader, withStop);
    // The callback pushes the arguments before the run: a null object and the ints 20 and 22.
    const ExportedCall call = runExportedFunction(reader, nullptr, &natives, "__std_dispatch_timer_event",
        [](CodeExecution& execution) {
            execution.pushObject(nullptr);
            execution.pushInt(20);
            execution.pushInt(22);
        });
    EXPECT_EQ(call.outcome, ExportedCall::Halted);
    EXPECT_EQ(call.function, withStop.code().offsetOf(function));
    const uint32_t stopAt = withStop.code().offsetOf(stop);
    // The four cells are the null object, 20, 22 and the offset of the stop code. The ret jumps to
    // that offset, so the run ends Halted.
    EXPECT_EQ(recorded, "4:0 0:20 0:22 6:" + std::to_string(stopAt) + " ");
    EXPECT_TRUE(log().empty());
    // A name that is not exported also gives NotCalled.
    EXPECT_EQ(runExportedFunction(reader, nullptr, &natives, "__std_dispatch_mouse_event", nullptr).outcome,
        ExportedCall::NotCalled);
}
