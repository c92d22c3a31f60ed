/*
 * Runs small scenario scripts that query and change user settings through commands 0xb8 (get) and
 * 0xb9 (set) and through two imported natives, then checks the game variables and items they
 * touched. SettingScript owns the setup: its constructor declares the game record, the imported
 * native IDs and three items. A test appends commands to c and calls run(). run() finishes the
 * code, loads it, builds the variable manager, decoder and settings executor, binds the natives,
 * presets every target to a sentinel and pumps timers until the decoder stops. place, intAt and
 * stringAt need the variables built by run(), so they only work after it.
 */
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingCmdExecutor.h"
#include "app/settings/UserSettingManager.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "scenario/Decoder.h"
#include "scenario/DecoderCmdExecutor.h"
#include "scenario/ExecutionContext.h"
#include "scenario/VMException.h"
#include "scenario/VyrOption.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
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

class TextItem final : public SettingItemString {
public:
    // The base default is empty; getString and setString work on value alone, so tests read value
    // directly to see what a set command applied.
    TextItem(std::u16string key, std::u16string value) : SettingItemString(std::move(key), u""), value(std::move(value)) {}
    int32_t getUiKind() const override { return UiFont; }
    std::u16string getString() const override { return value; }
    void setString(const std::u16string& v) override { value = v; }
    std::u16string value;
};

// An item of a kind no control shows.
class OddItem final : public SettingItemInt {
public:
    OddItem() : SettingItemInt(u"Odd", u"") {}
    // An unknown kind: the get command reports type -2 for it while still reporting that the key
    // exists.
    int32_t getUiKind() const override { return 7; }
    int32_t getIndex() const override { return 5; }
    void setIndex(int32_t) override {}
    int32_t getMinValue() const override { return 0; }
    int32_t getMaxIndex() const override { return 9; }
    std::optional<std::u16string> getMinCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getMaxCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getChoiceCaption(int32_t) const override { return std::nullopt; }
};

// Builds the raw byte string handed to OptionNode::binary for the native IDs.
std::string idBytes(std::initializer_list<uint8_t> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Commands 0xb8 and 0xb9 and the two natives (imported as 0: integer, 1: string) over a manager with
// a slider "Level" (0..10, at 4), a font item "Face" and an item "Odd" of an unknown kind. Game
// variables: int32 I0..I3, int8 B0, string object S0.
class SettingScript {
public:
    // Values are record member indexes and follow the order in which the constructor pushes
    // members: four int32s, the int8 "b", then the strings "s" and "t", so S1 is the second
    // string.
    enum Member : uint8_t { I0, I1, I2, I3, B0, S0, S1 };

    SettingScript()
        : c(builder.code())
    {
        ruvo::test::FakeClock::install();
        std::vector<TypeNode::Member> game;
        for (int i = I0; i <= I3; ++i)
            game.push_back({ "i" + std::to_string(i), TypeNode::primitive(2) });
        game.push_back({ "b", TypeNode::primitive(0) });
        game.push_back({ "s", TypeNode::primitive(6) });
        game.push_back({ "t", TypeNode::primitive(6) });
        // builder.type returns the index that variables() and the expression types refer to.
        uint32_t gameType = builder.type("Game", TypeNode::record(game));
        uint32_t systemType = builder.type("System", TypeNode::record({ { "x", TypeNode::primitive(2) } }));
        // Element type of every 8-bit string literal pushed by str, intNative and stringNative.
        int8Type = builder.type("int8", TypeNode::primitive(0));
        builder.variables(int32_t(gameType), int32_t(systemType));
        // Tuple order fixes the import index, 0 for the first ID and 1 for the second, which is
        // the index callNativeFunction uses.
        builder.option("IMPORT_FUNS",
            OptionNode::tuple({
                OptionNode::binary(idBytes({ 0x86, 0xee, 0xc1, 0x47, 0xe8, 0x2d, 0x7a, 0x4a, 0xac, 0x19, 0x04, 0x92,
                    0x07, 0x15, 0x3f, 0xaf })),
                OptionNode::binary(idBytes({ 0xe2, 0x1d, 0x27, 0x9a, 0x84, 0x9c, 0x99, 0x4d, 0x9a, 0x17, 0x10, 0xf7,
                    0x3c, 0xaa, 0xbf, 0xf0 })),
            }));
        // Items are added before run(), which hands this manager to both the executor and the
        // native functions.
        manager->addItem(level);
        manager->addItem(face);
        manager->addItem(std::make_shared<OddItem>());
    }

    Op::Operand str(uint8_t tag, const std::string& text) const
    {
        uint32_t type = int8Type;
        // Copies the type into the lambda, so the lambda keeps no pointer to this.
        return Op::expression(tag, [type, text](E& e) { e.pushString8(type, text); });
    }
    static Op::Operand var(uint8_t tag, uint8_t member)
    {
        // Preset reference 0 reaches the game variables that place() reads, so the operand names a
        // writable game member.
        return Op::expression(tag, [member](E& e) { e.presetReference(0).member(member); });
    }
    // An operand evaluated for its effect: member = native(key, default).
    Op::Operand intNative(uint8_t member, const std::string& key, int32_t fallback) const
    {
        uint32_t type = int8Type;
        return Op::expression(0x40, [=](E& e) {
            e.presetReference(0).member(member);
            // Calls import 0 with two arguments, the key and then the fallback; storeI32 writes
            // the returned integer into the member.
            e.callNativeFunction(0, 2, [=](E& a) { a.pushString8(type, key).pushInt(fallback); });
            e.storeI32();
        });
    }
    Op::Operand stringNative(uint8_t member, const std::string& key, const std::string& fallback) const
    {
        uint32_t type = int8Type;
        return Op::expression(0x40, [=](E& e) {
            e.presetReference(0).member(member);
            e.callNativeFunction(1, 2, [=](E& a) { a.pushString8(type, key).pushString8(type, fallback); });
            e.storeObject();
        });
    }

    void run()
    {
        // Closes the code stream, so run() comes after every command has been appended.
        c.end();
        std::vector<uint8_t> bytes = builder.bytes();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        // ASSERT in a void method returns from run() on failure, leaving the later members null.
        ASSERT_TRUE(reader.readStream(stream));
        variables = std::make_unique<VariableManager>(reader);
        decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
        executor = std::make_unique<UserSettingCmdExecutor>(manager, *variables);
        // Registers the settings natives that the IMPORT_FUNS IDs are then bound to.
        initUserSettingFunctions(natives, manager, *variables);
        ASSERT_TRUE(natives.bindScenarioFunctions(reader.getOptionTuple("IMPORT_FUNS")));
        decoder->registerExecutor(&own);
        decoder->registerExecutor(executor.get());
        // Sentinels: -99 and "unset" show which targets a command left alone.
        for (uint8_t m = I0; m <= I3; ++m)
            place(m).asInt32().set(-99);
        place(B0).asInt8().set(-99);
        variables->setString(place(S0), u"unset");
        ASSERT_TRUE(decoder->start(0));
        // Processes the timer queue until the decoder stops, capped at 1000 rounds so a script
        // that never ends fails the check below instead of hanging.
        for (int n = 0; n < 1000 && decoder->isScheduled(); ++n)
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
        EXPECT_FALSE(decoder->isScheduled());
    }

    ketvm::Reference place(uint8_t member) const
    {
        // Starts at the game variable object and selects one member of its record.
        ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
        reference.selectRecordMember(member);
        return reference;
    }
    int32_t intAt(uint8_t member) const { return place(member).asInt32().get(); }
    std::u16string stringAt(uint8_t member) const
    {
        // Decodes the VM string with the scenario's code page.
        return stringObjectToWString(place(member).asObject().get(), reader.vmStringCodePage());
    }

    ScenarioBuilder builder;
    Op c;
    uint32_t int8Type { 0 };
    VyrReader reader;
    NativeFunctionManager natives;
    DecoderCmdExecutor own;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<UserSettingCmdExecutor> executor;
    std::shared_ptr<UserSettingManager> manager = std::make_shared<UserSettingManager>();
    std::shared_ptr<SettingItemAnyInt> level = std::make_shared<SettingItemAnyInt>(u"Level", u"Level",
        SettingItem::UiLinear, 4, 0, 10, u"", u"");
    std::shared_ptr<TextItem> face = std::make_shared<TextItem>(u"Face", u"Serif");
};

using M = SettingScript;

}

// Operands by tag: 0 is the key, 1 the existence flag and 6 the type. Tag 2 is the integer out
// with 3 as its fallback, and tag 4 the string out with 5 as its fallback. Traced: "Face" is a
// string item, so the integer out gets the fallback 77 and the string gets "Serif". "Missing"
// gives exists 0, type -1 and both fallbacks.
TEST(UserSettingCommandsTest, GetReportsTypeAndValuesWithDefaults)
{
    struct Row {
        const char* key;
        int32_t exists;
        int32_t type;
        int32_t intValue;
        std::u16string stringValue;
    };
    const Row rows[] = {
        { "Level", 1, 0, 4, u"fallback" },
        { "Face", 1, 1, 77, u"Serif" },
        { "Odd", 1, -2, 77, u"fallback" },
        { "Missing", 0, -1, 77, u"fallback" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        SettingScript s;
        s.c.command(0xb8,
            { s.str(0, row.key), M::var(1, M::B0), M::var(6, M::I0), M::var(2, M::I1), Op::intValue(3, 77),
                M::var(4, M::S0), s.str(5, "fallback"), Op::intValue(9, 1) });
        s.run();
        EXPECT_EQ(s.place(M::B0).asInt8().get(), row.exists);
        EXPECT_EQ(s.intAt(M::I0), row.type);
        EXPECT_EQ(s.intAt(M::I1), row.intValue);
        EXPECT_EQ(s.stringAt(M::S0), row.stringValue);
    }
}

TEST(UserSettingCommandsTest, GetWithAnEmptyKeyOrMissingOperandsAssignsNothing)
{
    SettingScript s;
    // A second, empty tag-0 key makes the command assign nothing, leaving B0, I0 and I1 at -99.
    s.c.command(0xb8, { s.str(0, "Level"), M::var(1, M::B0), M::var(6, M::I0), M::var(2, M::I1), s.str(0, "") });
    s.c.command(0xb8, { s.str(0, "Level"), M::var(2, M::I2) }); // the value itself
    s.c.command(0xb8, { s.str(0, "Face"), M::var(2, M::I3) });  // a string item: the default 0
    s.run();
    EXPECT_EQ(s.place(M::B0).asInt8().get(), -99);
    EXPECT_EQ(s.intAt(M::I0), -99);
    EXPECT_EQ(s.intAt(M::I1), -99);
    EXPECT_EQ(s.intAt(M::I2), 4);
    EXPECT_EQ(s.intAt(M::I3), 0);
    EXPECT_EQ(s.stringAt(M::S0), u"unset");
}

TEST(UserSettingCommandsTest, SetAppliesValuesOfTheItemsKindOnly)
{
    SettingScript s;
    // Two values in one command apply in order, so 9 is replaced by 7.
    s.c.command(0xb9, { s.str(0, "Level"), Op::intValue(1, 9), Op::intValue(1, 7) });
    s.c.command(0xb9, { s.str(0, "Level"), s.str(2, "8") });        // a string for an integer item
    s.c.command(0xb9, { s.str(0, "Face"), Op::intValue(1, 3) });    // an integer for a string item
    s.c.command(0xb9, { s.str(0, "Face"), s.str(2, "Mono") });
    s.c.command(0xb9, { s.str(0, "Missing"), Op::intValue(1, 1) });
    s.c.command(0xb9, { s.str(0, "Level"), Op::intValue(1, 11) });  // the item refuses it
    s.c.command(0xb9, { Op::intValue(1, 2) });                       // no key
    s.run();
    // Only the 7 survives, because each of these changes nothing: the string "8", the 3 for Face,
    // the missing key, the out-of-range 11 and the keyless command.
    EXPECT_EQ(s.level->getIndex(), 7);
    EXPECT_EQ(s.face->value, u"Mono");
}

TEST(UserSettingCommandsTest, NativesGiveTheValueOrTheDefault)
{
    SettingScript s;
    // A set command with no tag-0 key applies nothing itself, so each target is written only by
    // its native call.
    s.c.command(0xb9, { s.intNative(M::I0, "Level", -1), s.intNative(M::I1, "Face", -1),
                          s.intNative(M::I2, "Missing", -2), s.stringNative(M::S0, "Face", "none"),
                          s.stringNative(M::S1, "Level", "none") });
    s.run();
    EXPECT_EQ(s.intAt(M::I0), 4);
    // A native falls back when the key is missing or names an item of the other kind, so "Face"
    // read as an integer gives -1 and "Level" read as a string gives "none".
    EXPECT_EQ(s.intAt(M::I1), -1);
    EXPECT_EQ(s.intAt(M::I2), -2);
    EXPECT_EQ(s.stringAt(M::S0), u"Serif");
    EXPECT_EQ(s.stringAt(M::S1), u"none");
}

TEST(UserSettingCommandsTest, NativesCheckTheirCells)
{
    SettingScript s;
    // run() with no commands still binds the natives, so they can be called directly.
    s.run();
    // The same 16 bytes as the first IMPORT_FUNS entry, the integer native.
    const std::string id("\x86\xee\xc1\x47\xe8\x2d\x7a\x4a\xac\x19\x04\x92\x07\x15\x3f\xaf", 16);
    auto call = [&](ketvm::ExecutionContext& context) { callNativeById(s.natives, id, context); };
    // A context built from two null pointers; only the cells pushed below act as arguments.
    ketvm::ExecutionContext context(nullptr, nullptr);
    context.pushInt32(0);
    context.pushInt32(0);
    context.pushInt32(0);
    EXPECT_THROW(call(context), ketvm::VMException); // three cells: short
    context.pushInt32(0);
    EXPECT_THROW(call(context), ketvm::VMException); // an int as the key
}
