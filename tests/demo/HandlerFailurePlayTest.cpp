#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/WideFormat.h"
#include "input/events/FunctionalEventHandlers.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerNatives.h"
#include "message/ClickCmdExecutor.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <new>

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::DemoPlayer;
using tyr::test::ExpressionAssembler;
using tyr::test::OptionNode;
using tyr::test::TypeNode;
using Op = CommandAssembler;

namespace {

// The natives the game imports, in this order: adding a timer, a layer mouse and a layer key
// handler, and one of the test's own whose work runs out of memory.
constexpr char kAddTimer[] = "1c143974cb54424e8d015076c1145601";
constexpr char kAddMouse[] = "e2e2a48b92e29f47bba132be67181b4a";
constexpr char kAddKey[] = "5398687c71bbee45bc413742e70b5e67";
constexpr char kNoMemory[] = "5eed000301000200f0e0d0c0b0a09080";
enum Import : int32_t { AddTimer, AddMouse, AddKey, NoMemory };

constexpr int32_t kFailingLayer = 7;
constexpr int32_t kGoodLayer = 8;
constexpr int32_t kScreenArea = -1; // the engine's own layer that has the keyboard
constexpr int32_t kLeftPress = 2;
constexpr int32_t kKeyA = 0x41;
constexpr int32_t kKeyB = 0x42;

enum class Kind { Timer, Mouse, Key };
enum class Failure { NoMemory, ScriptError };

// Game variables: v0 counts the calls of the failing handlers, v1 those of the good one; v2 is set
// once the game has gone past its wait.
constexpr int kFailingCalls = 0, kGoodCalls = 1, kPastTheWait = 2;

struct Row {
    const char* what;
    Kind kind;
    Failure failure;
    int failingHandlers;
};

void op(CommandAssembler& c, const std::function<void(ExpressionAssembler&)>& expression)
{
    c.command(2, { Op::expression(9, expression) });
}

// A new data object whose member 0 is the tag: 1 makes the handler's script fail, 2 counts.
std::function<void(ExpressionAssembler&)> data(uint32_t type, int32_t tag)
{
    return [=](ExpressionAssembler& e) { e.newObject(type).dup().toReference().member(0).pushInt(tag).storeI32(); };
}

// An 800 x 600 game. Its three exported dispatch functions share one body: a handler whose data
// tag is 1 counts into v0 and fails (no memory in a native, or a division by zero), another counts
// into v1. The game adds the row's handlers (failing ones first, under keys 1 and 3; the good one
// under key 2), waits 12 s without a way to skip, then waits for a click and ends.
//   timer: timer 1 fires every second, with every handler listening;
//   mouse: a left press on layer 7 fails, one on layer 8 counts;
//   key: on the screen area, which has the keyboard, A fails and B counts.
std::string writeGame(const tyr::test::XdgSandbox& folders, const Row& row)
{
    tyr::test::ScenarioBuilder game;
    tyr::test::beginSmallGame(game, u"HandlerFailure");
    const uint32_t vars = game.type("Vars",
        TypeNode::record({ { "v0", TypeNode::primitive(2) }, { "v1", TypeNode::primitive(2) }, { "v2", TypeNode::primitive(2) } }));
    game.variables(int32_t(vars), int32_t(vars));
    const uint32_t dataType = game.type("Data", TypeNode::record({ { "tag", TypeNode::primitive(2) } }));
    std::vector<OptionNode> imports;
    for (const NativeFunctionId& id :
        { nativeIdFromHex(kAddTimer), nativeIdFromHex(kAddMouse), nativeIdFromHex(kAddKey), nativeIdFromHex(kNoMemory) })
        imports.push_back(OptionNode::binary(std::string(id.bytes.begin(), id.bytes.end())));
    game.option("IMPORT_FUNS", OptionNode::tuple(imports));

    CommandAssembler c(game.code());
    const uint8_t attr = 16;
    for (int32_t layer : { kFailingLayer, kGoodLayer }) {
        c.command(0x190, { Op::intValue(0, layer), Op::intValue(2, 0x3060A0),
                             Op::doubleValue(attr + LayerAttr::X, layer == kFailingLayer ? 100 : 400),
                             Op::doubleValue(attr + LayerAttr::Y, 300), Op::doubleValue(attr + 24, 200),
                             Op::doubleValue(attr + 25, 100), Op::doubleValue(attr + LayerAttr::MouseEnabled, 1),
                             Op::doubleValue(attr + LayerAttr::MouseTransparent, 0) });
    }
    if (row.kind == Kind::Timer)
        c.command(0x1d1, { Op::intValue(0, 1), Op::intValue(1, 1000), Op::intValue(2, 1000) });
    for (int32_t key : { 1, 2, 3 }) {
        const int32_t tag = key == 2 ? 2 : 1;
        if (key == 3 && row.failingHandlers < 2)
            break;
        auto object = data(dataType, tag);
        op(c, [&](ExpressionAssembler& e) {
            switch (row.kind) {
            case Kind::Timer:
                e.callNativeFunction(AddTimer, 3, [&](ExpressionAssembler& a) {
                    a.pushInt(key).pushInt(1);
                    object(a);
                });
                break;
            case Kind::Mouse:
                e.callNativeFunction(AddMouse, 4, [&](ExpressionAssembler& a) {
                    a.pushInt(key).pushInt(tag == 1 ? kFailingLayer : kGoodLayer).pushInt(kLeftPress);
                    object(a);
                });
                break;
            case Kind::Key:
                e.callNativeFunction(AddKey, 5, [&](ExpressionAssembler& a) {
                    a.pushInt(key).pushInt(kScreenArea).pushInt(tag == 1 ? kKeyA : kKeyB).pushInt(0);
                    object(a);
                });
                break;
            }
            e.pop();
        });
    }
    if (row.kind == Kind::Timer)
        c.command(0x1d3, { Op::intValue(0, 1) });
    c.command(0x3c, { Op::intValue(0, 12000), Op::boolValue(2, false) });
    op(c, [](ExpressionAssembler& e) { e.presetReference(0).member(kPastTheWait).pushInt(1).storeI32(); });
    c.command(0x60);
    c.end();

    // The dispatch body; the data object is argument 0 of 7 (mouse), 6 (key) or 3 (timer) cells.
    ExpressionAssembler e(game.code());
    auto increment = [&e](int variable) {
        e.presetReference(0).member(variable).presetReference(0).member(variable).loadI32().pushInt(1).addI32().storeI32();
    };
    const std::pair<const char*, uint8_t> exports[] = { { "__std_dispatch_mouse_event", 7 },
        { "__std_dispatch_key_event", 6 }, { "__std_dispatch_timer_event", 3 } };
    for (const auto& [name, cells] : exports) {
        auto entry = e.newLabel(), failing = e.newLabel();
        e.function(entry).loadArgument(0, cells).toReference().member(0).loadI32().pushInt(1).eqI32().jumpIf(failing);
        increment(kGoodCalls);
        e.returnFromFunction();
        e.bind(failing);
        increment(kFailingCalls);
        if (row.failure == Failure::NoMemory)
            e.callNativeFunction(NoMemory, 0, nullptr).pop();
        else
            e.pushInt(1).pushInt(0).divI32().pop();
        e.returnFromFunction();
        game.exportFunction(name, entry);
    }
    auto stop = e.newLabel();
    e.bind(stop).halt();
    game.exportFunction("__std_stop_exec", stop);

    std::vector<uint8_t> bytes = game.bytes();
    std::string path = folders.dir().file("handler.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

int32_t variable(DemoPlayer& p, int index)
{
    ketvm::Reference r = ketvm::Reference::toObject(ketvm::ObjectRef(p.system().variables->gameVariables()));
    r.selectRecordMember(static_cast<uint32_t>(index));
    return r.asInt32().get();
}

}

// A functional handler (of a timer, of a layer's mouse or keys) calls the game's script at every
// firing, input or key. When that script fails (no memory left, a script error), the player is told
// once, in the box of failed engine work that names the scenario and the log, and the handler is
// ended: it is not called again, however often its timer fires or its layer is clicked. Every
// failing handler has its one box. The timer goes on firing for its other listeners, the other
// handlers still run, and the game goes on to its end.
TEST(HandlerFailurePlayTest, AHandlerWhoseScriptFailsIsToldOnceAndEnded)
{
    const Row rows[] = {
        { "a timer handler out of memory", Kind::Timer, Failure::NoMemory, 1 },
        { "a timer handler with a script error", Kind::Timer, Failure::ScriptError, 1 },
        { "two failing timer handlers", Kind::Timer, Failure::ScriptError, 2 },
        { "a layer mouse handler", Kind::Mouse, Failure::NoMemory, 1 },
        { "a layer key handler", Kind::Key, Failure::ScriptError, 1 },
    };
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    // Every box counts, however close together: the log's repeat window would otherwise fold
    // boxes of the same text.
    const std::chrono::milliseconds window = ruvo::core::setLogRepeatWindow(std::chrono::milliseconds(0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tyr::test::XdgSandbox folders;
        const std::string path = writeGame(folders, row);
        // Each game opens its own log: the process would keep the first one's, whose folder went with
        // the row before it.
        ruvo::core::removeLogOutput(u"UserLog");
        std::vector<std::string> boxes;
        auto previous = ruvo::platform::setMessageBoxHandler(
            [&](const std::string&, const std::string& text) { boxes.push_back(text); });
        DemoPlayer player;
        player.setUpChain = [](InitChain& chain) {
            // Before the scenario's imports are checked.
            chain.add(91, [](SystemContainer& c) {
                c.natives->registerFunction(nativeIdFromHex(kNoMemory), [](ketvm::ExecutionContext&) { throw std::bad_alloc(); });
                return true;
            });
        };
        std::string box; // as the engine shows it, naming its log
        int exitCode = player.play(path, [&](DemoPlayer& p) {
            ASSERT_TRUE(p.waitUntil("the handlers", [&] { return p.system().functionalEventHandlerManager->handlerCount() > 0; }));
            if (row.kind == Kind::Mouse) {
                for (int i = 0; i < 5; ++i) {
                    p.click(200, 350);
                    p.click(500, 350);
                }
            }
            if (row.kind == Kind::Key) {
                for (int i = 0; i < 5; ++i) {
                    p.press(SDLK_a);
                    p.press(SDLK_b);
                }
            }
            ASSERT_TRUE(p.waitUntil("the end of the wait", [&] { return variable(p, kPastTheWait) == 1; }, 20000));
            const std::u16string message = ruvo::util::formatString(
                ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), ruvo::platform::utf8ToUtf16(path));
            box = ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(message, ruvo::core::LogLevelError));
            FunctionalEventHandlerManager& handlers = *p.system().functionalEventHandlerManager;
            EXPECT_EQ(variable(p, kFailingCalls), row.failingHandlers);
            EXPECT_GE(variable(p, kGoodCalls), row.kind == Kind::Timer ? 11 : 5);
            for (int32_t key : { 1, 3 }) {
                if (key == 3 && row.failingHandlers < 2)
                    break;
                ASSERT_TRUE(handlers.findHandler(key));
                EXPECT_TRUE(handlers.findHandler(key)->ended()) << key;
                EXPECT_EQ(handlers.findHandler(key)->failures(), 1u) << key;
            }
            ASSERT_TRUE(handlers.findHandler(2));
            EXPECT_FALSE(handlers.findHandler(2)->ended());
            ASSERT_TRUE(p.waitUntil("the click wait", [&] {
                return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait;
            }));
            p.click(700, 100);
            EXPECT_TRUE(p.waitForEnd());
        });
        ruvo::platform::setMessageBoxHandler(previous);
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(boxes, std::vector<std::string>(size_t(row.failingHandlers), box));
    }
    ruvo::core::setLogRepeatWindow(window);
}
