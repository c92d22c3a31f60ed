/*
 * Tests scenario commands 0xb0 and 0xb1 and two imported natives that start user commands by name
 * and switch them on or off, run by a real Decoder over bytes built with ScenarioBuilder. The
 * fixture declares an int8 type, imports the two natives by id and adds the commands Skip and Exit
 * to the manager. Each test appends commands through c and calls run, which ends the script, reads
 * the bytes, builds the decoder and UserCmdCmdExecutor, binds the natives, then drives the decoder
 * through the global timer tasks until it stops. The last test calls the natives directly on an
 * execution context to check their stack and type checks.
 */
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdCmdExecutor.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/DecoderListener.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/NativeCall.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using E = ExpressionAssembler;

namespace {

// Finishes inside execute, so a run never stays running and runs counts each start that went
// through.
class CountingCmd final : public UserCmd {
public:
    using UserCmd::UserCmd;
    void execute() override
    {
        ++runs;
        finish(true);
    }
    int runs { 0 };
};

struct StopRecorder final : DecoderListener {
    void stopped(Decoder&, int32_t reason) override { reasons.push_back(reason); }
    std::vector<int32_t> reasons;
};

// Copies the bytes one for one into a string, the form the binary option nodes and native ids
// take.
std::string idBytes(std::initializer_list<uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Their order in IMPORT_FUNS below gives the native indices used by callNative: 0 for start, 1 for
// enable.
const std::string kStartNative = idBytes({ 0xe4, 0x4c, 0x26, 0x7f, 0x6c, 0xf2, 0x6a, 0x43, 0x9e, 0x82, 0xec, 0x98, 0xc0, 0x62, 0xdc, 0x31 });
const std::string kEnableNative = idBytes({ 0x98, 0xe5, 0xc7, 0x31, 0x1d, 0xd0, 0xa8, 0x41, 0x8a, 0xcc, 0xe6, 0x95, 0x36, 0x8a, 0xba, 0x4d });

// Scenario commands 0xb0 and 0xb1 and the two natives on a decoder, with the commands "Skip" and
// "Exit" registered.
class UserCmdScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }

    // builder is declared before c, so c binds to a built builder's code.
    UserCmdScriptTest()
        : c(builder.code())
    {
        // String operands are pushed as 8-bit strings of this type.
        int8Type = builder.type("int8", TypeNode::primitive(0));
        builder.option("IMPORT_FUNS",
            OptionNode::tuple({ OptionNode::binary(kStartNative), OptionNode::binary(kEnableNative) }));
        manager->add(skip);
        manager->add(exit);
    }

    Op::Operand name(uint8_t tag, const std::string& text) const
    {
        uint32_t type = int8Type;
        return Op::expression(tag, [type, text](E& e) { e.pushString8(type, text); });
    }
    // An operand that 0xb0 evaluates for its side effect: a call of native 0 (start) or 1 (enable).
    Op::Operand callNative(int32_t index, const std::string& text, int enable = -1) const
    {
        uint32_t type = int8Type;
        return Op::expression(0x40, [=](E& e) {
            e.callNativeFunction(index, enable < 0 ? 1 : 2, [=](E& a) {
                a.pushString8(type, text);
                if (enable >= 0)
                    a.pushInt(enable);
            });
        });
    }

    // Call only after the test has appended its commands: c.end() closes the script, and nothing
    // added afterwards is read.
    void run()
    {
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        ASSERT_TRUE(reader.readStream(stream));
        decoder = std::make_unique<Decoder>(nullptr, &natives, reader);
        executor = std::make_unique<UserCmdCmdExecutor>(natives, reader, manager);
        ASSERT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));
        // The decoder's own executor is registered before the user command executor.
        decoder->registerExecutor(&own);
        decoder->registerExecutor(executor.get());
        decoder->addListener(&stops);
        ASSERT_TRUE(decoder->start(0));
        // At most 1000 passes, so a decoder that never stops ends the loop and fails the stop
        // check below.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
        // The script must have stopped exactly once, with reason 1.
        ASSERT_EQ(stops.reasons, std::vector<int32_t> { 1 });
    }

    ScenarioBuilder builder;
    Op c;
    uint32_t int8Type { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    DecoderCmdExecutor own;
    StopRecorder stops;
    std::shared_ptr<UserCmdManager> manager = std::make_shared<UserCmdManager>();
    std::shared_ptr<CountingCmd> skip = std::make_shared<CountingCmd>(u"Skip");
    std::shared_ptr<CountingCmd> exit = std::make_shared<CountingCmd>(u"Exit");
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<UserCmdCmdExecutor> executor;
};

}

TEST_F(UserCmdScriptTest, StartCommandRunsTheLastNamedCommandAndIgnoresEmptyNames)
{
    // Only the last named command runs: Skip, not Exit; the int operand changes nothing.
    c.command(0xb0, { name(0, "Exit"), name(0, "Skip"), Op::intValue(7, 1) });
    // An empty name, no operand and an unknown name start nothing.
    c.command(0xb0, { name(0, "") });
    c.command(0xb0, {});
    c.command(0xb0, { name(0, "Unknown") });
    run();
    EXPECT_EQ(skip->runs, 1);
    EXPECT_EQ(exit->runs, 0);
}

TEST_F(UserCmdScriptTest, SetEnabledNeedsTheFlagOperand)
{
    // Without a flag operand the command does nothing.
    c.command(0xb1, { name(0, "Skip") });                          // no flag: nothing
    c.command(0xb1, { name(0, "Exit"), Op::boolValue(1, false) }); // disabled
    c.command(0xb1, { name(0, "Exit"), Op::boolValue(1, false) }); // again: counts once
    // Exit is disabled, so this start is refused and exit->runs stays 0.
    c.command(0xb0, { name(0, "Exit") });
    // Of the two flags, the later false one decides: Skip ends disabled.
    c.command(0xb1, { name(0, "Skip"), Op::boolValue(1, true), Op::boolValue(1, false) });
    run();
    EXPECT_TRUE(executor->disabledCommands().isDisabled(u"Skip"));
    EXPECT_EQ(exit->getDisableCount(), 1);
    EXPECT_EQ(skip->getDisableCount(), 1);
    EXPECT_EQ(exit->runs, 0);
}

TEST_F(UserCmdScriptTest, NativesStartAndSwitchCommands)
{
    // Flag 0 disables Skip, so the next start of Skip is refused; flag 5, being nonzero, enables
    // it again, so the last start runs.
    c.command(0xb0, { callNative(1, "Skip", 0) });
    c.command(0xb0, { callNative(0, "Skip") });
    c.command(0xb0, { callNative(0, "Exit") });
    c.command(0xb0, { callNative(1, "Skip", 5) });
    c.command(0xb0, { callNative(0, "Skip") });
    run();
    EXPECT_EQ(exit->runs, 1);
    EXPECT_EQ(skip->runs, 1);
    EXPECT_EQ(skip->getDisableCount(), 0);
}

// Each native reads its arguments and the top cell above them, and checks every argument's type.
TEST_F(UserCmdScriptTest, NativesCheckTheirCellsAndTypes)
{
    run();
    auto i8 = ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int8);
    auto i16 = ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int16);
    auto i32 = ketvm::makePrimitiveType(ketvm::PrimitiveKind::Int32);
    // The name object is built for the reader's code page and adopted, so skipName owns its
    // reference.
    ketvm::ObjectRef skipName
        = ketvm::ObjectRef::adopt(createStringObjectForCodePage(u"Skip", reader.vmStringCodePage(), i8, i16, i32));
    enum Cell { Name, Int, Real };
    struct Case {
        const std::string& native;
        std::vector<Cell> cells;
        const char* error;
    };
    // start needs two cells (the name and a cell above it) and enable three; a cell of the wrong
    // type throws even when the count is right.
    const Case cases[] = {
        { kStartNative, { Name }, "Short stack size." },
        { kStartNative, { Int, Int }, "Type mismatch." },
        { kStartNative, { Name, Int }, "" }, // runs Skip
        { kEnableNative, { Name, Int }, "Short stack size." },
        { kEnableNative, { Int, Int, Int }, "Type mismatch." },
        { kEnableNative, { Name, Real, Int }, "Type mismatch." },
        { kEnableNative, { Name, Int, Int }, "" }, // switches Skip off
    };
    ketvm::ExecutionContext context(nullptr, nullptr);
    for (const Case& k : cases) {
        // Each case starts from an empty stack; cells are pushed from the bottom up.
        context.clear();
        for (Cell cell : k.cells) {
            if (cell == Name)
                context.pushObject(skipName.get());
            else if (cell == Int)
                context.pushInt32(0);
            else
                context.pushDouble(0);
        }
        std::string error;
        try {
            callNativeById(natives, k.native, context);
        } catch (const ketvm::VMException& e) {
            error = e.what();
        }
        EXPECT_EQ(error, k.error) << (&k.native == &kStartNative ? "start" : "enable") << " with "
                                  << k.cells.size() << " cells";
    }
    context.clear();
    // Only the passing cases act: start ran Skip once, and enable with flag 0 disabled it once.
    EXPECT_EQ(skip->runs, 1);
    EXPECT_EQ(skip->getDisableCount(), 1);
}
