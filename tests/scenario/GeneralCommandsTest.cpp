/*
 * Builds small scenarios with the command assembler, writes them and an image archive into a
 * temporary directory, reads them back and runs them on a decoder that has the calculation,
 * resource, image, wait and clipboard executors registered, with time taken from a fake clock.
 * Each fixture test emits commands through `c` and then calls load(), either directly or through
 * runToEnd(). It then reads game-variable members back through place() and checks them. load()
 * ends the code and serializes the builder, so every command must be emitted before it. The
 * standalone tests check real formatting, whole-text decimal parsing and the saved bytes of a
 * wait.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/IOException.h"
#include "core/LocalTime.h"
#include "core/MemoryInputStream.h"
#include "core/MessagePump.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "scenario/CalcCmdExecutor.h"
#include "scenario/ClipboardCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/DecoderListener.h"
#include "scenario/ExecSpeed.h"
#include "scenario/ImageResource.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/PauseState.h"
#include "scenario/RandomGenerator.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/ResourceCmdExecutor.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "scenario/WaitCmdExecutor.h"
#include "tests/scenario/ScenarioRuntimeTestHelpers.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/image/IarWriter.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"

#include <boost/random/mersenne_twister.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using E = ExpressionAssembler;
using ruvo::test::FakeClock;

namespace {

// Game variables: int32 n0..n9, int8 flags f0..f7, objects s0 and s1, doubles r0..r4.
enum Member : uint8_t { N0, N1, N2, N3, N4, N5, N6, N7, N8, N9, F0, F1, F2, F3, F4, F5, F6, F7, S0, S1, R0, R1, R2, R3, R4,
    MemberCount };

// The imported natives, in the order of the scenario's import list.
struct Import {
    // The four parts go unchanged to OptionNode::functionId in the constructor.
    uint32_t d1;
    uint16_t d2, d3;
    uint8_t d4[8];
};
// A native's position in this array is the index that callInto and callNative use, so reordering
// entries changes which native each test calls.
const Import kImports[] = {
    { 0xE4244749, 0x689E, 0x46EC, { 0x8E, 0xF6, 0xB8, 0x7B, 0x09, 0x6E, 0xA3, 0xD0 } }, // 0 floor
    { 0xDE6DE4A5, 0x47E5, 0x48DC, { 0x96, 0xE1, 0x10, 0x29, 0xBD, 0x22, 0x6B, 0x70 } }, // 1 ceiling
    { 0x2CA78A24, 0x78E5, 0x46E8, { 0xB6, 0x2E, 0xE9, 0xDB, 0xC9, 0x52, 0x55, 0x8C } }, // 2 truncate
    { 0xAF048542, 0x1AC2, 0x4769, { 0x8C, 0xA6, 0xC4, 0x17, 0xDA, 0x81, 0xDC, 0x0B } }, // 3 sine
    { 0x3286D527, 0x4D19, 0x4FBE, { 0xA0, 0xB8, 0x1F, 0x96, 0xC6, 0x04, 0x5C, 0x00 } }, // 4 cosine
    { 0xAAA5B8C6, 0xB6CB, 0x4720, { 0x9E, 0x65, 0x38, 0x85, 0x97, 0x60, 0x40, 0x8B } }, // 5 tangent
    { 0xE021453F, 0xBC13, 0x4119, { 0x8C, 0xE8, 0x99, 0x8F, 0xFC, 0x66, 0xC7, 0x57 } }, // 6 square root
    { 0x1194086E, 0x644D, 0x435F, { 0x89, 0xEB, 0x81, 0x9B, 0xFD, 0x5D, 0x84, 0x19 } }, // 7 is NaN
    { 0xF57112C1, 0x9E74, 0x4C5D, { 0x9B, 0x8F, 0xB6, 0xF2, 0x94, 0x56, 0x93, 0xD9 } }, // 8 is finite
    { 0x2E81EE6A, 0xCB78, 0x4BBB, { 0xBF, 0x9E, 0x5F, 0x7F, 0xEF, 0xB2, 0x3A, 0x4E } }, // 9 Rand
    { 0xE91B3867, 0x17B0, 0x4379, { 0xA6, 0x58, 0x8B, 0xF8, 0x6C, 0x81, 0xEB, 0x9D } }, // 10 IntToStr
    { 0xC209175F, 0x8666, 0x4348, { 0x98, 0x16, 0x2A, 0x22, 0x17, 0x5F, 0x8B, 0x42 } }, // 11 FloatToStr
    { 0x286A6CFE, 0x3CB0, 0x4952, { 0x98, 0x16, 0xDC, 0x27, 0x8F, 0x60, 0xEE, 0xDF } }, // 12 StrToInt
    { 0x27BEFB37, 0x5E18, 0x4A7F, { 0x8B, 0x7F, 0x22, 0x95, 0x25, 0x64, 0x8F, 0x6C } }, // 13 StrToFloat
    { 0xC6649D54, 0xA341, 0x459F, { 0xBD, 0x5B, 0x9F, 0x78, 0x82, 0x5E, 0x33, 0x3A } }, // 14 is read
    { 0x8AC87D14, 0x5FC2, 0x4BB9, { 0xB4, 0x02, 0x9F, 0xB6, 0x70, 0x84, 0xF9, 0x49 } }, // 15 is read
    { 0xF481CDC6, 0xCB9D, 0x4B51, { 0x89, 0xD7, 0x03, 0xF7, 0xF6, 0xB8, 0x44, 0xD7 } }, // 16 is read
    { 0x1C609885, 0xBA7B, 0x4B03, { 0xBA, 0xE7, 0x92, 0xFC, 0xCC, 0xE3, 0x84, 0xB3 } }, // 17 image loads
};

// setText keeps the last text written and counts every write in puts, so a test can check both
// what was put on the clipboard and how many times.
class FakeClipboard final : public ClipboardAccess {
public:
    bool setText(const std::u16string& value) override
    {
        text = value;
        held = true;
        ++puts;
        return true;
    }
    bool getText(std::u16string& value) override
    {
        // Until setText has run once, a read fails. The clipboard test expects such a read to
        // leave the flag operand at 0 and to store an empty, non-null string.
        if (!held)
            return false;
        value = text;
        return true;
    }

    std::u16string text;
    bool held { false };
    int puts { 0 };
};

// Keeps the reason of every stop in order. runToEnd() requires exactly one stop, with reason 1.
class StopRecorder final : public DecoderListener {
public:
    void stopped(Decoder&, int32_t reason) override { reasons.push_back(reason); }
    std::vector<int32_t> reasons;
};

// The constructor installs this as the calculation time source, so the date command reads a fixed
// instant instead of the wall clock.
int64_t fixedTime()
{
    return 1700000000; // 2023-11-14 22:13:20 UTC, a Tuesday
}

// A scenario with the general command families registered on a decoder, run on the fake clock.
// Resources 0 and 1 are entries of "img/pics.iar" (4x3 with origin (1, 2), and 7x5), 2 is missing,
// 3 to 5 are plain names.
class GeneralCommandsTest : public ::testing::Test {
protected:
    // The fake clock is installed once for the whole suite, so advance() moves the time that the
    // timer tasks see.
    static void SetUpTestSuite() { FakeClock::install(); }

    // `c` is built from builder.code(), which works only because builder is declared before c.
    // Types, variables, imports and resources all go into the builder here, before any test body
    // emits commands.
    GeneralCommandsTest()
        : c(builder.code())
    {
        std::vector<TypeNode::Member> game;
        for (int i = 0; i < MemberCount; ++i) {
            // The primitive kind follows the enum ranges, and callInto uses the same ranges. For
            // example, i = 12 (F2) is above N9 but not above F7, so it gets kind 0, and i = 20
            // (R0) gets kind 5. Members are named "m" plus their index, so a member's number
            // equals its enum value.
            uint32_t kind = i <= N9 ? 2 : i <= F7 ? 0 : i <= S1 ? 6 : 5;
            const std::string index = std::to_string(i);
            game.push_back({ "m" + index, TypeNode::primitive(kind) });
        }
        uint32_t gameType = builder.type("Game", TypeNode::record(game));
        uint32_t systemType = builder.type("System", TypeNode::record({ { "seen", TypeNode::primitive(2) } }));
        // int8Type is the element type that str() and pushString8 use for 8-bit text. frameType is
        // the record type that commands 0x12 and 0x13 push and pop.
        int8Type = builder.type("int8", TypeNode::primitive(0));
        frameType = builder.type("Frame", TypeNode::record({ { "i", TypeNode::primitive(2) } }));
        builder.variables(int32_t(gameType), int32_t(systemType));
        std::vector<OptionNode> imports;
        // Imports are added in kImports order, so the native index in a call matches the array
        // position.
        for (const Import& i : kImports)
            imports.push_back(OptionNode::binary(OptionNode::functionId(i.d1, i.d2, i.d3, i.d4)));
        builder.option("IMPORT_FUNS", OptionNode::tuple(imports));
        // Resource 0 is archive entry 0 (4x3, origin (1, 2)), resource 1 names a file that load()
        // never writes, and resource 2 is entry 1 (7x5). Resources 3 to 5 are plain audio names.
        // The tests expect resource 0 to load, so its upper-case, backslash path must resolve to
        // the file written as "img/pics.iar".
        builder.resources()
            .add("pic0", "image", "file-iar", { { "path", std::string("IMG\\Pics.IAR") }, { "arc-index", 0 } })
            .add("pic1", "image", "file-vgf", { { "path", std::string("img\\none.vgf") }, { "arc-index", 0 } })
            .add("pic2", "image", "file-iar", { { "path", std::string("img\\pics.iar") }, { "arc-index", 1 } })
            .add("res3", "audio", "file-wav")
            .add("res4", "audio", "file-wav")
            .add("res5", "audio", "file-wav");
        // The time source is static, so it is set for each test and cleared again in the
        // destructor.
        CalcCmdExecutor::setTimeSource(&fixedTime);
    }

    // This keeps the fixed time source from leaking into tests that run later.
    ~GeneralCommandsTest() override { CalcCmdExecutor::setTimeSource(nullptr); }

    void SetUp() override
    {
        // The log and the image cache are process-wide. Clearing them keeps log-count assertions
        // and shared images from carrying over from an earlier test.
        CapturedLog::instance().clear();
        clearImageResourceCache();
    }

    // Writes the scenario and its image archive, reads it and wires everything up.
    Decoder& load()
    {
        // end() closes the code before the builder turns it into bytes, so load() is called once,
        // after the last command.
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        tyr::testsupport::writeWholeFile(dir.file("game.vyr5"), std::string(bytes.begin(), bytes.end()));
        std::filesystem::create_directory(dir.file("img"));
        ruvo::test::IarArchive archive;
        auto first = ruvo::image::createImageBRGB(4, 3);
        first->setOrigin(1, 2);
        // Two archive entries, 4x3 with origin (1, 2) and 7x5, which the image test reads back as
        // width, height and origin.
        archive.entries = { ruvo::test::makePlainEntry(*first), ruvo::test::makePlainEntry(*ruvo::image::createImageBRGB(7, 5)) };
        std::vector<uint8_t> iar = ruvo::test::writeIar(archive);
        tyr::testsupport::writeWholeFile(dir.file("img/pics.iar"), std::string(iar.begin(), iar.end()));
        EXPECT_TRUE(reader.readFile(dir.wideFile("game.vyr5")));

        // These objects need the scenario already read, which is why they are created here rather
        // than in the constructor.
        variables = std::make_unique<VariableManager>(reader);
        readChecks = std::make_unique<ResourceReadCheckList>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        calc = std::make_unique<CalcCmdExecutor>(*variables, random, natives);
        resources = std::make_unique<ResourceCmdExecutor>(*variables, *readChecks);
        images = std::make_unique<ImageResourceCmdExecutor>(reader, *variables);
        clipboardCommands = std::make_unique<ClipboardCmdExecutor>(*variables, clipboard);
        // The resource and image natives are added to natives before the import list is bound.
        initResourceFunctions(natives, *readChecks);
        initImageResourceFunctions(natives, reader);
        EXPECT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));
        for (CodeCmdExecutor* executor : std::initializer_list<CodeCmdExecutor*> { &own, calc.get(), resources.get(),
                 images.get(), &wait, clipboardCommands.get() })
            decoder->registerExecutor(executor);
        decoder->addListener(&stops);
        // Pause changes reach the decoder as pump messages, so the wait tests call deliver() after
        // pause() or resume() before checking the wait state.
        pauses.addListener(decoder.get());
        return *decoder;
    }

    // One pass runs the timer tasks that are due at the current fake time.
    static void pass() { ruvo::core::GlobalTimerTaskManager::getInstance().process(); }
    static void deliver() { ruvo::core::MessagePump::getInstance().process(); }
    // Runs passes while the decoder is scheduled.
    void runPasses()
    {
        // The loop stops once the decoder is no longer scheduled, for example while a wait holds
        // it, so timed waits need advance(). The cap turns a decoder that never stops into a
        // failed check rather than a hang.
        for (int n = 0; n < 10000 && decoder->isScheduled(); ++n)
            pass();
    }
    void runToEnd()
    {
        // Starts at code offset 0, runs until the decoder stops, and requires a single stop with
        // reason 1.
        ASSERT_TRUE(load().start(0));
        runPasses();
        ASSERT_EQ(stops.reasons, std::vector<int32_t> { 1 });
    }
    // Moves the clock in steps of ms and runs the passes due.
    void advance(uint32_t ms)
    {
        // The clock moves in one jump. One pass then fires whatever became due, and runPasses()
        // lets a released decoder carry on.
        FakeClock::advanceMs(ms);
        pass();
        runPasses();
    }

    // Operands.
    static Op::Operand var(uint8_t tag, uint8_t member)
    {
        // An operand that references member `member` of the game variables. The tag selects the
        // operand's role in the command.
        return Op::expression(tag, [member](E& e) { e.presetReference(0).member(member); });
    }
    Op::Operand str(uint8_t tag, const std::string& text) const
    {
        uint32_t type = int8Type;
        // The type is copied into the capture because the lambda runs later, inside the assembler.
        return Op::expression(tag, [type, text](E& e) { e.pushString8(type, text); });
    }
    static Op::Operand setInt(uint8_t tag, uint8_t member, int32_t value)
    {
        // A statement that stores `value` into an int32 member.
        return Op::expression(tag, [member, value](E& e) { e.presetReference(0).member(member).pushInt(value).storeI32(); });
    }
    // A statement that stores the result of native `index` into an int32, double or object member.
    static Op::Operand callInto(uint8_t member, int32_t index, uint8_t argumentCount, std::function<void(E&)> arguments)
    {
        // The store follows the member ranges: N0..N9 use storeI32, R0..R4 use storeF64, and
        // anything else, which here means S0 or S1, uses storeObject. A flag member would also
        // fall through to storeObject.
        return Op::expression(0x40, [=](E& e) {
            e.presetReference(0).member(member).callNativeFunction(index, argumentCount, arguments);
            if (member <= N9)
                e.storeI32();
            else if (member >= R0)
                e.storeF64();
            else
                e.storeObject();
        });
    }

    ketvm::Reference place(uint8_t member) const
    {
        // The reference points into the live game-variables record, so the typed read must match
        // the member's kind (int32, int8, double or object).
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        reference.selectRecordMember(member);
        return reference;
    }
    int32_t intAt(uint8_t member) const { return place(member).asInt32().get(); }
    int32_t flagAt(uint8_t member) const { return place(member).asInt8().get(); }
    double realAt(uint8_t member) const { return place(member).asDouble().get(); }
    std::u16string textAt(uint8_t member) const
    {
        // Text is decoded with the scenario's own code page.
        return stringObjectToWString(place(member).asObject().get(), reader.vmStringCodePage());
    }
    // This tells a null object apart from an empty string, which the tests check separately.
    bool isNullAt(uint8_t member) const { return place(member).asObject().get() == nullptr; }

    // Members are destroyed in reverse order, so the temporary directory goes last, after the
    // reader and the decoder that used its files.
    tyr::testsupport::TempDir dir;
    ScenarioBuilder builder;
    Op c;
    uint32_t int8Type { 0 };
    uint32_t frameType { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    PauseState pauses;
    RandomGenerator random;
    // The same ExecSpeed is handed to the wait executor, so setFastForwardMode() in a test reaches
    // it.
    std::shared_ptr<ExecSpeed> execSpeed = std::make_shared<ExecSpeed>();
    FakeClipboard clipboard;
    DecoderCmdExecutor own;
    WaitCmdExecutor wait { execSpeed };
    StopRecorder stops;
    // These are created in load(). In reverse order, the decoder is destroyed before the variables
    // and read checks it points to.
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<ResourceReadCheckList> readChecks;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<CalcCmdExecutor> calc;
    std::unique_ptr<ResourceCmdExecutor> resources;
    std::unique_ptr<ImageResourceCmdExecutor> images;
    std::unique_ptr<ClipboardCmdExecutor> clipboardCommands;
};

}

// ---- calculation commands ----

TEST_F(GeneralCommandsTest, GuardedAndIfChainEvaluation)
{
    // statement A, condition false, statement B, condition true, statement C
    auto block = [](uint8_t n) {
        // A guard covers only the statement that follows it.
        return std::vector<Op::Operand> { setInt(1, n, 1), Op::boolValue(0, false), setInt(1, uint8_t(n + 1), 1),
            Op::boolValue(0, true), setInt(1, uint8_t(n + 2), 1) };
    };
    // In 0x10, statement A runs, B is skipped after the false guard, and C runs after the true
    // one, giving n0..n2 = 1, 0, 1.
    c.command(0x10, block(N0));
    // 0x11 with the same operands runs only C; with conditions true, true only the first branch
    // runs and the second condition is skipped without being evaluated (it would set f0).
    c.command(0x11, { setInt(1, N3, 1), Op::boolValue(0, false), setInt(1, N4, 1), Op::boolValue(0, true), setInt(1, N5, 1) });
    // The middle condition stores 1 into f0 before pushing its value, so f0 staying 0 shows it was
    // never evaluated.
    c.command(0x11, { Op::boolValue(0, true), Op::expression(1, [](E& e) { e.presetReference(0).member(F1).pushInt(1).storeI8(); }),
        Op::expression(0, [](E& e) { e.presetReference(0).member(F0).pushInt(1).storeI8().pushInt(1); }),
        Op::expression(1, [](E& e) { e.presetReference(0).member(F2).pushInt(1).storeI8(); }) });
    runToEnd();
    EXPECT_EQ(std::vector<int32_t>({ intAt(N0), intAt(N1), intAt(N2) }), std::vector<int32_t>({ 1, 0, 1 }));
    EXPECT_EQ(std::vector<int32_t>({ intAt(N3), intAt(N4), intAt(N5) }), std::vector<int32_t>({ 0, 0, 1 }));
    EXPECT_EQ(flagAt(F1), 1);
    EXPECT_EQ(flagAt(F0), 0);
    EXPECT_EQ(flagAt(F2), 0);
}

TEST_F(GeneralCommandsTest, RandomNumbersFollowTheSeededGenerator)
{
    // Seeds the generator with 99, which fixes every draw below.
    c.command(0x14, { Op::intValue(0, 99) });
    c.command(0x15, { var(0, N0), Op::intValue(1, 1), Op::intValue(2, 6) });
    c.command(0x15, { var(0, N1) }); // 0 to 100
    // Equal bounds store the bound itself without consuming a draw. The expected generator below
    // makes no draw for it, so N3 still matches the next value.
    c.command(0x15, { var(0, N2), Op::intValue(1, 5), Op::intValue(2, 5) }); // draws nothing
    c.command(0x0010, { callInto(N3, 9, 2, [](E& e) { e.pushInt(-3).pushInt(3); }) });
    runToEnd();
    // A second generator with the same seed replays the draws in command order. Comparing next()
    // afterwards shows the commands drew exactly three values.
    RandomGenerator expected;
    expected.seed(99);
    EXPECT_EQ(intAt(N0), expected.uniform(1, 6));
    EXPECT_EQ(intAt(N1), expected.uniform(0, 100));
    EXPECT_EQ(intAt(N2), 5);
    EXPECT_EQ(intAt(N3), expected.uniform(-3, 3));
    EXPECT_EQ(random.next(), expected.next());

    // With seed 99, the first raw value equals that of a Mersenne Twister seeded with 99.
    boost::random::mt19937 reference(99u);
    RandomGenerator reseeded;
    reseeded.seed(99);
    EXPECT_EQ(reseeded.next(), reference());
}

TEST_F(GeneralCommandsTest, RandomSequenceSurvivesSaveAndLoad)
{
    // One draw advances the generator's state before it is saved.
    c.command(0x15, { var(0, N0), Op::intValue(1, 0), Op::intValue(2, 1000000) });
    runToEnd();
    ruvo::io::ByteArrayOutputStream saved;
    random.save(saved);
    std::vector<int32_t> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(random.uniform(0, 1000000));
    // Drawing the ten values moved the generator on. reset() and load() must bring it back to the
    // saved state for the same ten values to follow.
    random.reset();
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(random.load(in));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(random.uniform(0, 1000000), first[size_t(i)]);
}

TEST_F(GeneralCommandsTest, DateStringAndConversionCommands)
{
    // Selector 0 gives the year and selector 2 the weekday. The check converts fixedTime() with
    // the same local-time function, so it holds in any time zone.
    c.command(0x16, { var(0, N0), Op::intValue(1, 0) });
    c.command(0x16, { var(0, N1), Op::intValue(1, 2) });
    // n2 is preset to 77 in the same command, so the 77 that remains shows that selector 7 stores
    // nothing.
    c.command(0x16, { setInt(0, N2, 77), var(0, N2), Op::intValue(1, 7) }); // selector 7 stores nothing
    // The pieces are joined in order: "x=", then -42 in decimal, then "!", giving "x=-42!".
    c.command(0x17, { var(0, S0), str(1, "x="), Op::intValue(2, -42), str(1, "!") });
    // 0x18 stores the length of "hello", which is 5. With no text operand it stores 0.
    c.command(0x18, { var(0, N3), str(1, "hello") });
    c.command(0x18, { var(0, N4) });
    c.command(0x1a, { var(0, R0), Op::intValue(1, -7) });
    // A count of 3 with no character operand gives three spaces.
    c.command(0x1c, { var(0, S1), Op::intValue(1, 3) });
    runToEnd();
    ruvo::util::LocalTime now = ruvo::util::toLocalTime(fixedTime());
    EXPECT_EQ(intAt(N0), now.year);
    EXPECT_EQ(intAt(N1), now.weekday);
    EXPECT_EQ(intAt(N2), 77);
    EXPECT_EQ(textAt(S0), u"x=-42!");
    EXPECT_EQ(intAt(N3), 5);
    EXPECT_EQ(intAt(N4), 0);
    EXPECT_EQ(realAt(R0), -7.0);
    EXPECT_EQ(textAt(S1), u"   ");
}

TEST_F(GeneralCommandsTest, RepeatedCharactersAndEmptyCounts)
{
    // A negative count gives an empty string that is still a real object, not null.
    c.command(0x1c, { var(0, S0), Op::intValue(1, -4), Op::intValue(2, 'z') });
    c.command(0x1c, { var(0, S1), Op::intValue(1, 2), Op::intValue(2, 0x10041) }); // low 16 bits: 'A'
    runToEnd();
    EXPECT_FALSE(isNullAt(S0));
    EXPECT_EQ(textAt(S0), u"");
    EXPECT_EQ(textAt(S1), u"AA");
}

TEST_F(GeneralCommandsTest, RealToIntegerRoundingAndOverflow)
{
    struct Case {
        double value;
        int32_t mode;
        int32_t expected;
        int32_t overflow;
    };
    // Worked results: 2.5 gives 2 in mode 1 and 3 in mode 2. -2.5 gives -2 in mode 0. 3e9 and -3e9
    // clamp to INT32_MAX and INT32_MIN and set the flag. NaN gives -1 and sets the flag.
    const Case cases[] = { { 2.5, 1, 2, 0 }, { 2.5, 2, 3, 0 }, { 2.5, 7, 0, 0 }, { -2.5, 0, -2, 0 }, { 3e9, 0, INT32_MAX, 1 },
        { -3e9, 2, INT32_MIN, 1 }, { NAN, 0, -1, 1 }, { 2147483647.0, 2, INT32_MAX, 0 } };
    // Each case writes n0+i and f0+i, and eight flags exist, so eight cases is the limit. N9 is
    // left for the last command.
    ASSERT_LE(std::size(cases), size_t(8));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        c.command(0x1b, { var(0, uint8_t(N0 + i)), Op::doubleValue(1, k.value), Op::intValue(2, k.mode), var(3, uint8_t(F0 + i)),
            Op::intValue(4, -1) });
    }
    // The int32 9 is read as the real 9.0 and converts back to 9.
    c.command(0x1b, { var(0, N9), Op::intValue(1, 9), var(3, F0) }); // an int32 value reads as a real
    runToEnd();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(intAt(uint8_t(N0 + i)), cases[i].expected) << cases[i].value << " mode " << cases[i].mode;
        EXPECT_EQ(flagAt(uint8_t(F0 + i)), cases[i].overflow) << cases[i].value;
    }
    EXPECT_EQ(intAt(N9), 9);
}

TEST_F(GeneralCommandsTest, SquareRootAndTrigonometryFollowTheCurrentValue)
{
    // The command keeps a current value that operands with tags 1 and 0 set, and tags 16 to 19
    // store a function of it, so operand order matters. Tag 17 runs before any value is set and
    // gives cos 0 = 1. After 90 is set with tag 1, tag 18 gives 1. After 2.25 is set with tag 0,
    // tag 16 gives 1.5 and tag 19 gives tan(2.25).
    c.command(0x1d, { var(17, R0), Op::doubleValue(1, 90), var(18, R1), Op::doubleValue(0, 2.25), var(16, R2), var(19, R3),
        Op::intValue(0, 4), var(16, R4) });
    runToEnd();
    EXPECT_EQ(realAt(R0), 1.0); // cos(0) before any value
    EXPECT_EQ(realAt(R1), 1.0); // sin(90 degrees)
    EXPECT_EQ(realAt(R2), 1.5);
    EXPECT_EQ(realAt(R3), std::tan(2.25));
    EXPECT_EQ(realAt(R4), 2.0); // an int32 operand reads as a real
}

TEST_F(GeneralCommandsTest, AutoVariableFramesAndTheirCall)
{
    auto sub = c.newLabel();
    auto back = c.newLabel();
    // Pushes a frame of frameType and calls sub. sub returns with command 4 to the next command,
    // bound as back, which pops the frame.
    c.command(0x12, { Op::intValue(0, int32_t(frameType)), Op::codeAddress(2, sub) });
    c.bind(back).command(0x13, { Op::intValue(0, int32_t(frameType)) });
    c.command(0x13, { Op::intValue(0, int32_t(frameType)) }); // no frame left: reported, goes on
    c.command(0x13, {}); // index -1: reported, goes on
    c.command(0x10, { setInt(1, N1, 5) });
    c.command(1);
    c.bind(sub).command(0x10, { setInt(1, N0, int32_t(0)),
        Op::expression(1, [](E& e) { e.presetReference(0).member(N0).pushPreset(2).truthObject().storeI32(); }) });
    c.command(4);
    runToEnd();
    EXPECT_EQ(intAt(N0), 1); // the frame existed inside the call
    EXPECT_EQ(intAt(N1), 5); // returned after the enter command and went on past the failures
    // Two failed pops each log a line, and every pushed frame has been popped.
    EXPECT_TRUE(variables->frames().empty());
    EXPECT_GE(CapturedLog::instance().lines.size(), 2u);
}

TEST_F(GeneralCommandsTest, CalculationNatives)
{
    // Returns an argument pusher for one double.
    auto real = [](double v) { return [v](E& e) { e.pushF64(v); }; };
    c.command(0x10, {
        callInto(R0, 0, 1, real(-2.5)), // floor
        callInto(R1, 1, 1, real(-2.5)), // ceiling
        callInto(N0, 2, 1, real(-2.9)), // truncate
        callInto(N1, 2, 1, real(NAN)),
        callInto(N2, 2, 1, real(3e9)),
        callInto(R2, 3, 1, real(0.5)),
        callInto(R3, 4, 1, real(0.5)),
        callInto(R4, 6, 1, real(-1)), // square root of a negative: NaN
        callInto(N3, 7, 1, real(NAN)),
        callInto(N4, 8, 1, real(INFINITY)),
        callInto(N5, 8, 1, real(1.0)),
        callInto(S0, 10, 1, [](E& e) { e.pushInt(-1234); }),
    });
    runToEnd();
    EXPECT_EQ(realAt(R0), -3.0);
    EXPECT_EQ(realAt(R1), -2.0);
    EXPECT_EQ(intAt(N0), -2);
    // Truncating NaN or 3e9 both give INT32_MIN here. The 0x1b command gives different results for
    // the same inputs.
    EXPECT_EQ(intAt(N1), INT32_MIN);
    EXPECT_EQ(intAt(N2), INT32_MIN);
    EXPECT_EQ(realAt(R2), std::sin(0.5));
    EXPECT_EQ(realAt(R3), std::cos(0.5));
    EXPECT_TRUE(std::isnan(realAt(R4)));
    EXPECT_EQ(intAt(N3), 1);
    EXPECT_EQ(intAt(N4), 0);
    EXPECT_EQ(intAt(N5), 1);
    EXPECT_EQ(textAt(S0), u"-1234");
    // None of these calls logs anything, including NaN arguments and the negative square root.
    EXPECT_TRUE(CapturedLog::instance().lines.empty());
}

TEST(CalcFormatting, FormatReal)
{
    struct Case {
        double value;
        int32_t width, precision, letter, pad;
        std::u16string expected;
    };
    // A pad of 48 ('0') fills the width with zeros and a pad of 32 fills it with spaces. For
    // example, 3.14159 with width 8 and precision 3 gives "0003.142" or "   3.142".
    const Case cases[] = {
        { 3.14159, 0, 2, 'f', 32, u"3.14" },
        { 3.14159, 8, 3, 'f', 48, u"0003.142" },
        { 3.14159, 8, 3, 'f', 32, u"   3.142" },
        { 3.14159, 0, 3, 'f', 48, u"3.142" }, // no "0" flag without a width
        { 1234567.0, 0, 6, 'q', 32, u"1.23457e+06" }, // an unknown letter formats as g
        { 0.5, 0, 1, 'E', 32, u"5.0E-01" },
        { 3.14159, -1, 2, 'f', 32, u"" }, // width 65535: longer than 255 characters
        { 1e300, 0, 2, 'f', 32, u"" },
        { -0.0, 0, 0, 'g', 32, u"-0" },
    };
    for (const Case& k : cases)
        EXPECT_EQ(formatReal(k.value, k.width, k.precision, k.letter, k.pad), k.expected) << k.value << " " << k.width;
}

TEST(CalcFormatting, ParsersTakeOnlyWholeTexts)
{
    // A leading space and a leading sign are accepted, and both INT32 bounds parse exactly.
    const std::pair<std::string, int32_t> ints[] = { { " 42", 42 }, { "-7", -7 }, { "+8", 8 }, { "2147483647", INT32_MAX },
        { "-2147483648", INT32_MIN } };
    for (const auto& [text, expected] : ints) {
        int32_t value = 0;
        EXPECT_TRUE(parseDecimalInt(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Trailing spaces, empty text, overflow, hex, a lone sign and an embedded NUL (a two-character
    // string) are all rejected, and the output stays at 5.
    for (std::string text : std::initializer_list<std::string> { "42 ", "", "99999999999", "2147483648", "0x10", "-", " ", "4 2", std::string("4\0", 2) }) {
        int32_t value = 5;
        EXPECT_FALSE(parseDecimalInt(text, value)) << text;
        EXPECT_EQ(value, 5);
    }
    // A missing integer part (".5") or a missing fraction ("7.") is accepted.
    const std::pair<std::string, double> reals[] = { { " 1.5", 1.5 }, { "-2e3", -2000.0 }, { ".5", 0.5 }, { "7.", 7.0 },
        { "+1E-2", 0.01 } };
    for (const auto& [text, expected] : reals) {
        double value = 0;
        EXPECT_TRUE(parseDecimalReal(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Text that only looks numeric ("inf", "nan", hex floats) and values that overflow or
    // underflow are rejected without touching the output.
    for (const char* text : { "1.5 ", "", ".", "e5", "1e", "inf", "nan", "0x1p3", "1e999", "1e-999" }) {
        double value = 5;
        EXPECT_FALSE(parseDecimalReal(text, value)) << text;
        EXPECT_EQ(value, 5);
    }
}

TEST_F(GeneralCommandsTest, StringNativesAndTypeChecks)
{
    uint32_t type = int8Type;
    auto textThen = [type](const std::string& text, std::function<void(E&)> then) {
        return [type, text, then](E& e) {
            e.pushString8(type, text);
            then(e);
        };
    };
    c.command(0x10, {
        callInto(S0, 11, 5, [](E& e) { e.pushF64(3.14159).pushInt(8).pushInt(3).pushInt('f').pushInt(48); }),
        callInto(N0, 12, 2, textThen(" 42", [](E& e) { e.pushInt(-1); })),
        callInto(N1, 12, 2, textThen("42 ", [](E& e) { e.pushInt(-1); })),
        callInto(N2, 12, 2, [](E& e) { e.pushNull().pushInt(-3); }),
        callInto(R0, 13, 2, textThen("-2.5e1", [](E& e) { e.pushF64(0.5); })),
        callInto(R1, 13, 2, textThen("x", [](E& e) { e.pushF64(0.5); })),
    });
    // Each failing call ends its own operand's run; the others go on.
    c.command(0x10, { callInto(R2, 0, 1, [](E& e) { e.pushInt(1); }) });
    c.command(0x10, { callInto(N3, 14, 1, [](E& e) { e.pushI64(1); }) });
    c.command(0x10, { callInto(N4, 12, 2, [](E& e) { e.pushInt(1).pushInt(2); }) });
    c.command(0x10, { Op::expression(1, [](E& e) { e.callNative(3, 9); }) }); // Rand on a bare stack
    runToEnd();
    EXPECT_EQ(textAt(S0), u"0003.142");
    EXPECT_EQ(intAt(N0), 42);
    EXPECT_EQ(intAt(N1), -1);
    EXPECT_EQ(intAt(N2), -3);
    EXPECT_EQ(realAt(R0), -25.0);
    EXPECT_EQ(realAt(R1), 0.5);
    std::vector<std::string> lines = CapturedLog::instance().narrowLines();
    // Three type mismatches from the separate commands above, then the short stack from the bare
    // Rand call, in that order.
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(lines[i].find("Type mismatch."), std::string::npos) << lines[i];
    EXPECT_NE(lines[3].find("Short stack size."), std::string::npos) << lines[3];
}

// ---- resources and images ----

TEST_F(GeneralCommandsTest, ReadResourceCountsBranchesAndMarks)
{
    auto allRead = c.newLabel();
    auto someUnread = c.newLabel();
    auto afterFirst = c.newLabel();
    auto afterSecond = c.newLabel();
    // Resource 3 ends up marked read. The values -5 and 99 are not resources.
    c.command(0x32, { Op::intValue(0, 3), Op::intValue(1, -5), Op::intValue(2, 99), Op::boolValue(3, false) });
    // Repeated indexes each count, so three mentions of the read resource 3 give 3.
    c.command(0x30, { var(0, N0), Op::intValue(1, 3), Op::intValue(2, 3), Op::intValue(3, 3) });
    c.command(0x30, { var(0, N1), Op::intValue(1, 4), Op::intValue(2, -1), Op::intValue(5, 3) });
    // Goes to the tag-0 target only if every listed resource is read. Resource 4 is unread, so
    // control goes to someUnread.
    c.command(0x31, { Op::codeAddress(0, allRead), Op::codeAddress(1, someUnread), Op::intValue(2, 3), Op::intValue(3, 4) });
    c.bind(allRead).command(0x10, { setInt(1, N2, 1) });
    // An empty list counts as all read, so this jumps to afterFirst and n3 is never set.
    c.bind(someUnread).command(0x31, { Op::codeAddress(0, afterFirst) }); // nothing listed: all read
    c.command(0x10, { setInt(1, N3, 1) });
    // Resource 3 reads as read (1). Resource 5 is not read yet (0).
    c.bind(afterFirst).command(0x10, { callInto(N4, 14, 1, [](E& e) { e.pushInt(3); }),
                                       callInto(N5, 16, 1, [](E& e) { e.pushInt(5); }) });
    c.command(0x32, { Op::boolValue(3, true) });
    // This jumps to afterSecond, skipping the n6 statement, and leaves resource 5 marked read, as
    // the final check shows.
    c.command(0x31, { Op::intValue(4, 5), Op::codeAddress(0, afterSecond) });
    c.command(0x10, { setInt(1, N6, 1) });
    c.bind(afterSecond);
    runToEnd();
    EXPECT_EQ(intAt(N0), 3);
    EXPECT_EQ(intAt(N1), 0); // 4 not read, -1 not a resource; tag 5 only evaluated
    EXPECT_EQ(intAt(N2), 0); // 4 unread: went to the tag-1 target
    EXPECT_EQ(intAt(N3), 0);
    EXPECT_EQ(intAt(N4), 1);
    EXPECT_EQ(intAt(N5), 0);
    EXPECT_EQ(intAt(N6), 0);
    EXPECT_TRUE(readChecks->isRead(5));
}

TEST_F(GeneralCommandsTest, ImageResourcesAreCheckedQueriedAndShared)
{
    auto failed = c.newLabel();
    auto allLoaded = c.newLabel();
    // Loads resources 0, 2 and 1. Two succeed, counted into n0, and one fails, counted into n1.
    // Because one failed, the tag-4 jump goes to failed.
    c.command(0x34, { Op::intValue(0, 0), Op::intValue(0, 2), Op::intValue(0, 1), var(1, N0), var(2, N1),
        Op::codeAddress(3, allLoaded), Op::codeAddress(4, failed) });
    c.command(0x10, { setInt(1, N9, 1) }); // skipped by the tag-4 jump
    // Queries resource 0: present (f0 = 1), width 4, height 3 and origin (1, 2).
    c.bind(failed).command(0x35, { Op::intValue(0, 0), var(1, F0), var(2, N2), var(3, N3), var(4, N4), var(5, N5) });
    c.command(0x10, { setInt(1, N6, 9) });
    // n6 is preset to 9 just before, so the 0 stored here shows that a query with no index still
    // writes a size.
    c.command(0x35, { var(1, F1), var(2, N6) }); // index -1: not there, size 0
    // Native 17 reports that resource 2 loads (1) and resource 1 does not (0).
    c.command(0x10, { callInto(N7, 17, 1, [](E& e) { e.pushInt(2); }), callInto(N8, 17, 1, [](E& e) { e.pushInt(1); }) });
    // Only resource 0 is listed. It loads, so n9 gets the count 1 and the tag-3 jump skips the
    // store of 100.
    c.command(0x34, { Op::intValue(0, 0), Op::codeAddress(3, allLoaded), var(1, N9) });
    c.command(0x10, { setInt(1, N9, 100) }); // skipped by the tag-3 jump
    c.bind(allLoaded);
    runToEnd();
    EXPECT_EQ(intAt(N0), 2);
    EXPECT_EQ(intAt(N1), 1);
    EXPECT_EQ(intAt(N9), 1);
    EXPECT_EQ(flagAt(F0), 1);
    EXPECT_EQ(std::vector<int32_t>({ intAt(N2), intAt(N3), intAt(N4), intAt(N5) }), std::vector<int32_t>({ 4, 3, 1, 2 }));
    EXPECT_EQ(flagAt(F1), 0);
    EXPECT_EQ(intAt(N6), 0);
    EXPECT_EQ(intAt(N7), 1);
    EXPECT_EQ(intAt(N8), 0);
    // Loading an image through 0x34 marks it read.
    EXPECT_TRUE(readChecks->isRead(0) && readChecks->isRead(2));

    // Held images are shared with the layers that show them.
    auto held = getImageResource(&reader, 0);
    EXPECT_EQ(getImageResource(&reader, 0), held);
}

// ---- wait ----

TEST_F(GeneralCommandsTest, WaitsFollowTheClockPauseAndFastForward)
{
    // Waits of 0 and -5 ms finish within the first run of passes.
    c.command(0x3c, { Op::intValue(0, 0) });
    c.command(0x3c, { Op::intValue(0, -5) });
    c.command(0x10, { setInt(1, N0, 1) });
    c.command(0x3c, { Op::intValue(0, 1000) });
    c.command(0x10, { setInt(1, N1, 1) });
    c.command(0x3c, { Op::intValue(0, 500) }); // fast forward ends it at once
    c.command(0x3c, { Op::intValue(0, 200), Op::boolValue(1, true) }); // kept during fast forward
    c.command(0x10, { setInt(1, N2, 1) });
    c.command(0x3c, { Op::intValue(0, 100), Op::boolValue(2, false) }); // not skippable
    c.command(0x10, { setInt(1, N3, 1) });
    ASSERT_TRUE(load().start(0));
    runPasses();
    EXPECT_EQ(intAt(N0), 1); // waits of 0 and -5 ms finished at once
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Waiting);
    // 300 ms elapse before the pause. The 5000 ms while paused do not count.
    advance(300);
    pauses.pause();
    deliver();
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Paused);
    advance(5000);
    EXPECT_EQ(intAt(N1), 0);
    pauses.resume();
    deliver();
    // 300 + 699 = 999 ms of unpaused time, one short of 1000.
    advance(699);
    EXPECT_EQ(intAt(N1), 0);
    // The mode is set before the 500 ms wait starts, so that wait sees it.
    execSpeed->setFastForwardMode(2); // read only when a wait starts
    advance(1);
    EXPECT_EQ(intAt(N1), 1); // 700 ms after the resume
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Waiting); // the 500 ms wait ended at once; 200 ms keeps its time
    // The 200 ms wait keeps its full time, so n2 is set only after 199 + 1 ms.
    advance(199);
    EXPECT_EQ(intAt(N2), 0);
    advance(1);
    EXPECT_EQ(intAt(N2), 1);
    execSpeed->setFastForwardMode(0);
    // With fast forward off, neither skipFeed() nor finishNow() ends a wait whose tag-2 operand is
    // false. It still needs its full 100 ms.
    decoder->skipFeed();
    wait.finishNow();
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Waiting);
    advance(100);
    EXPECT_EQ(intAt(N3), 1);
    EXPECT_EQ(stops.reasons, std::vector<int32_t> { 1 });
}

TEST_F(GeneralCommandsTest, SkippingEndsASkippableWait)
{
    // A wait with no extra operands can be skipped.
    c.command(0x3c, { Op::intValue(0, 10000) });
    c.command(0x10, { setInt(1, N0, 1) });
    ASSERT_TRUE(load().start(0));
    runPasses();
    // finishNow() ends the wait, the decoder runs on to set n0, and the executor goes idle and
    // unscheduled.
    wait.finishNow();
    runPasses();
    EXPECT_EQ(intAt(N0), 1);
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Idle);
    EXPECT_FALSE(wait.isScheduled());
}

TEST_F(GeneralCommandsTest, APausedWaitIsSavedAndResumedAfterLoading)
{
    c.command(0x3c, { Op::intValue(0, 1000) });
    c.command(0x10, { setInt(1, N0, 1) });
    ASSERT_TRUE(load().start(0));
    runPasses();
    // 300 of the 1000 ms have elapsed when the game is paused and saved.
    advance(300);
    pauses.pause();
    deliver();
    ruvo::io::ByteArrayOutputStream saved;
    decoder->save(saved);

    // The running game is dropped; a new one loads the save while paused.
    decoder->reset();
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Idle);
    runPasses();
    ruvo::io::MemoryInputStream in(saved.data(), saved.data() + saved.length());
    ASSERT_TRUE(decoder->load(in));
    // Loading while paused restores the wait as Paused. The 2000 ms that follow do not count.
    ASSERT_TRUE(decoder->postLoad());
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Paused);
    advance(2000);
    pauses.resume();
    deliver();
    // The save had 700 ms remaining, so 699 ms is one short and the next 1 ms ends the wait.
    advance(699);
    EXPECT_EQ(intAt(N0), 0);
    advance(1);
    EXPECT_EQ(intAt(N0), 1);
}

TEST(WaitCmdExecutor, SavedStateBytes)
{
    WaitCmdExecutor wait(nullptr);
    uint8_t block[9] = { 1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80 }; // a negative time counts as 0
    ruvo::io::MemoryInputStream in(block, block + 9);
    // The restored time is written back as zeros, so only a non-negative remaining time reaches
    // the saved state.
    wait.restoreState(in, 0x3c, nullptr, nullptr, true);
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Paused);
    ruvo::io::ByteArrayOutputStream out;
    wait.saveState(out);
    EXPECT_EQ(std::vector<uint8_t>(out.data(), out.data() + out.length()), std::vector<uint8_t>({ 1, 0, 0, 0, 0, 0, 0, 0, 0 }));
    wait.abort();
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Idle);
    // Five bytes are too few for the block. The restore throws and leaves the executor idle.
    ruvo::io::MemoryInputStream cut(block, block + 5);
    EXPECT_THROW(wait.restoreState(cut, 0x3c, nullptr, nullptr, false), ruvo::io::IOFormatException);
    EXPECT_EQ(wait.state(), WaitCmdExecutor::Idle);
}

// ---- clipboard ----

TEST_F(GeneralCommandsTest, ClipboardTextIsBuiltFromTheOperands)
{
    // Width 5 and the integer 42 give "00042". Reading it back sets f0 to 1.
    c.command(0x88, { Op::intValue(1, 5), Op::intValue(2, 42) });
    c.command(0x89, { var(0, S0), var(1, F0) });
    c.command(0x88, { Op::intValue(2, 42), Op::intValue(1, 200), str(3, "x"), Op::intValue(2, 7) });
    c.command(0x89, { var(0, S1) });
    // Text is left-aligned and padded with spaces: "ab" at width 6 becomes "ab    ". Width 0
    // leaves "|" and 0.25 as they are. -1.5 at width 8 gets zeros after the sign: "-00001.5".
    c.command(0x88, { Op::intValue(1, 6), str(3, "ab"), Op::intValue(1, 0), str(3, "|"), Op::doubleValue(4, 0.25),
        Op::intValue(1, 8), Op::doubleValue(4, -1.5) });
    runToEnd();
    EXPECT_EQ(textAt(S0), u"00042");
    EXPECT_EQ(flagAt(F0), 1);
    // Width 200 is 100; the decimal formatter fills at most 65 characters.
    EXPECT_EQ(textAt(S1), u"42x" + std::u16string(99, u' ') + std::u16string(64, u'0') + u"7");
    EXPECT_EQ(clipboard.text, u"ab    |0.25-00001.5");
}

TEST_F(GeneralCommandsTest, ClipboardDisabledPiecesAndAnEmptyClipboard)
{
    // The first operand is a statement, not a text variable. It still runs and stores n0 = 1, but
    // nothing is read and f0 stays 0.
    c.command(0x89, { setInt(0, N0, 1), var(1, F0) }); // no text variable: nothing read or stored
    c.command(0x89, { var(0, S0), var(1, F1) });
    // The false condition turns off the pieces after it. The clipboard is still written once, with
    // an empty text.
    c.command(0x88, { Op::boolValue(0, false), str(3, "hidden"), Op::intValue(2, 1) });
    runToEnd();
    EXPECT_EQ(intAt(N0), 1);
    EXPECT_EQ(flagAt(F0), 0);
    EXPECT_FALSE(isNullAt(S0));
    EXPECT_EQ(textAt(S0), u"");
    EXPECT_EQ(flagAt(F1), 0);
    EXPECT_EQ(clipboard.puts, 1);
    EXPECT_EQ(clipboard.text, u"");
}
