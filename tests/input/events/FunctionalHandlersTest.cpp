/*
 * Tests functional event handlers: handlers added through natives that call an exported script
 * function with a data object and integers when a layer gets mouse or key input or a timer fires,
 * side by side with the event manager's script handlers. FunHarness builds a layer world and a
 * scenario whose exported dispatch functions record what they receive, then, during load, wires
 * the handler manager, its four handler types, the layer and timer event sources with their
 * command executors, and three test natives. Each test adds handlers in setup code that runs at
 * start, then drives clicks, keys and clock steps and reads the variables. The cases cover
 * arguments, first-wins rules, removal, script failures, and save and load.
 */
#include "core/GlobalTimerTaskManager.h"
#include "core/HandledException.h"
#include "core/MainLoop.h"
#include "core/MessagePump.h"
#include "input/events/EventManager.h"
#include "input/events/FunctionalEventHandlers.h"
#include "input/events/LayerEventSources.h"
#include "input/timers/TimerEvents.h"
#include "input/timers/TimerManager.h"
#include "layers/LayerNatives.h"
#include "scenario/NativeFunctionManager.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/input/EventScenario.h"
#include "tests/support/input/LayerWorld.h"
#include "tests/support/scenario/OptionNode.h"
#include "ui/KeyCommandMap.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using E = ExpressionAssembler;
using ruvo::test::FakeClock;

namespace {

constexpr int kLeftButton = 0x1;
constexpr int kKeyA = 0x41;
constexpr int kKeyB = 0x42;
// A test native that deletes layer 11, called from inside a dispatch function.
const char kDeleteLayerNative[] = "00112233445566778899aabbccddeeff";
// A test native whose work fails with an error that was told already.
const char kToldFailureNative[] = "ffeeddccbbaa99887766554433221100";
// A test native that delivers the queued messages, as a loop run inside a dispatch function would.
const char kPumpNative[] = "0123456789abcdeffedcba9876543210";

// Inserted first in the root's list; it counts left presses that reach the root, which a handler
// taking the press keeps from happening.
struct RootListener final : ruvo::imagecompo::RoutedMouseEventListener {
    void leftPressed(ruvo::imagecompo::RoutedEventArgs&) override { ++presses; }
    int presses { 0 };
};

// Layers 10 (with child 11) and 13 take input, 12 does not. The exported dispatch functions copy
// the data object's member 0 into v20 and their integers into v0.., and count their calls: mouse
// v8, key v7, timer v9. Script handlers of the event manager: M counts into v16 and blocks, T
// counts into v17 and copies the firing count into v18.
struct FunHarness {
    using Setup = std::function<void(FunHarness&)>;

    // The dispatch functions end with insideMouse (the mouse's) or insideOthers (the key's and the
    // timer's) before they return.
    explicit FunHarness(Setup setup = nullptr, std::function<void(E&)> insideMouse = nullptr,
        std::function<void(E&)> insideOthers = nullptr)
    {
        // Layer 10 spans 20 to 70 on both axes; its child 11 sits at 5,5 inside it, which puts it
        // at 25 to 35 on screen; 12 and 13 lie to the right.
        world.addBox(10, 20, 20, 50, 50);
        world.addBox(11, 5, 5, 10, 10, 10);
        world.addBox(12, 100, 20, 30, 30, -3, false);
        world.addBox(13, 140, 20, 30, 30);
        dataType = s.builder().type("Data", TypeNode::record({ { "tag", TypeNode::primitive(2) } }));
        std::vector<TypeNode::Member> six, seven;
        // For i below 6 the member goes into six and again into seven; i = 6 goes into seven only,
        // so six holds m0..m5 and seven m0..m6.
        for (int i = 0; i < 7; ++i) {
            const std::string index = std::to_string(i);
            (i < 6 ? six : seven).push_back({ "m" + index, TypeNode::primitive(2) });
            if (i < 6)
                seven.push_back({ "m" + index, TypeNode::primitive(2) });
        }
        record6 = s.builder().type("Record6", TypeNode::record(six));
        record7 = s.builder().type("Record7", TypeNode::record(seven));
        // The setup code is emitted first, so it runs when the script starts, before the wait.
        if (setup)
            setup(*this);
        s.wait().end();
        // M blocks inside its run, so the test decides when it returns.
        s.bind(handlerM).increment(16).block().ret();
        s.bind(handlerT).increment(17).copy(1, 18).ret();
        writeExports(insideMouse, insideOthers);
        // Runs once the scenario is read: the types are registered with the manager before the
        // init functions that take them, and each event source is built before the executor that
        // uses it.
        s.load([this] {
            fehm = std::make_shared<FunctionalEventHandlerManager>();
            initFunctionalEventHandlerFunctions(*s.natives, *fehm);
            mouseType = std::make_shared<LayerMouseFunctionalEventHandlerType>(*s.variables, *s.natives, s.reader, *world.layers);
            keyType = std::make_shared<LayerKeyFunctionalEventHandlerType>(*s.variables, *s.natives, s.reader, *world.layers);
            cmdKeyType = std::make_shared<LayerCmdKeyFunctionalEventHandlerType>(*s.variables, *s.natives, s.reader, *world.layers);
            timers = std::make_shared<TimerManager>();
            timerType = std::make_shared<TimerFunctionalEventHandlerType>(*s.variables, *s.natives, s.reader, *timers);
            fehm->registerType(mouseType);
            fehm->registerType(keyType);
            fehm->registerType(cmdKeyType);
            fehm->registerType(timerType);
            initLayerMouseFunctionalEventHandlerFunctions(*s.natives, *fehm, *mouseType, *world.layers, world.root.get());
            initLayerKeyFunctionalEventHandlerFunctions(*s.natives, *fehm, *keyType);
            initLayerCmdKeyFunctionalEventHandlerFunctions(*s.natives, *fehm, *cmdKeyType, s.reader);
            initTimerFunctions(*s.natives, *timers);
            initTimerFunctionalEventHandlerFunctions(*s.natives, *fehm, *timerType);

            mouseSource = std::make_shared<LayerMouseEventSource>(*s.events, *world.layers, s.reader, nullptr);
            s.events->registerEventType(mouseSource);
            keySource = std::make_shared<LayerKeyEventSource>(*s.events, *world.layers, s.reader);
            layerCommands = std::make_unique<LayerEventCmdExecutor>(*s.events, *mouseSource, *keySource);
            timerSource = std::make_shared<TimerEventSource>(s.reader, timers);
            timerSource->setEventManager(s.events.get());
            s.events->registerEventType(timerSource);
            timerCommands = std::make_unique<TimerEventCmdExecutor>(*s.events, *timerSource, *timers);
            s.decoder->registerExecutor(layerCommands.get());
            s.decoder->registerExecutor(timerCommands.get());
            LayerManager* layers = world.layers.get();
            // The test natives are registered under the id their hex text gives, the same text the
            // script imports them by.
            s.natives->registerFunction(nativeIdFromHex(kDeleteLayerNative), [layers](ketvm::ExecutionContext&) {
                layers->removeLayer(11);
            });
            s.natives->registerFunction(nativeIdFromHex(kToldFailureNative), [](ketvm::ExecutionContext&) {
                throw ruvo::core::HandledException("told already");
            });
            s.natives->registerFunction(nativeIdFromHex(kPumpNative), [](ketvm::ExecutionContext&) {
                ruvo::core::MessagePump::getInstance().process();
            });
        });
        s.holders = { timers.get(), fehm.get() };
        world.root->insertRoutedListenerFirst(ruvo::imagecompo::InputableComponent::LeftPressList, &rootListener);
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    }
    ~FunHarness()
    {
        // rootListener is destroyed before world, so it is taken out of the root's list first.
        world.root->removeRoutedListener(ruvo::imagecompo::InputableComponent::LeftPressList, &rootListener);
        fehm->removeAllHandlers();
    }

    // Stores member 0 of the data object (argument 0 of `count`) into v20 and the other arguments
    // into v0.., then counts the call into `counter`.
    void dispatchFunction(EventScenario::Label entry, int arguments, int counter, std::function<void(E&)> inside)
    {
        // Argument 0 is the data object and the integers follow, hence arguments + 1: 7 for the
        // mouse, 6 for keys and 3 for timers.
        E e(s.code().code());
        const uint8_t count = uint8_t(arguments + 1);
        e.function(entry);
        // v20 is set from member 0 of argument 0, the data object.
        e.presetReference(0).member(20).loadArgument(0, count).toReference().member(0).loadI32().storeI32();
        for (int i = 0; i < arguments; ++i)
            e.presetReference(0).member(i).loadArgument(uint8_t(i + 1), count).storeI32();
        // The counter is raised before inside runs, so a nested call already sees the outer call
        // counted.
        e.presetReference(0).member(counter).presetReference(0).member(counter).loadI32().pushInt(1).addI32().storeI32();
        if (inside)
            inside(e);
        e.returnFromFunction();
    }
    void writeExports(std::function<void(E&)> insideMouse, std::function<void(E&)> insideOthers)
    {
        auto mouse = s.newLabel(), key = s.newLabel(), timer = s.newLabel(), stop = s.newLabel();
        dispatchFunction(mouse, 6, 8, insideMouse);
        dispatchFunction(key, 5, 7, insideOthers);
        dispatchFunction(timer, 2, 9, insideOthers);
        // The stop entry does nothing but halt; it is exported as __std_stop_exec beside the three
        // dispatch functions.
        E(s.code().code()).bind(stop).halt();
        s.builder().exportFunction("__std_dispatch_mouse_event", mouse);
        s.builder().exportFunction("__std_dispatch_key_event", key);
        s.builder().exportFunction("__std_dispatch_timer_event", timer);
        s.builder().exportFunction("__std_stop_exec", stop);
    }
    // A new data object with member 0 set to the tag.
    std::function<void(E&)> data(int32_t tag) const
    {
        // Copying the type into a local lets the lambda capture a plain value instead of the
        // harness.
        const uint32_t type = dataType;
        return [=](E& e) { e.newObject(type).dup().toReference().member(0).pushInt(tag).storeI32(); };
    }
    void call(const char* native, uint8_t count, std::function<void(E&)> push)
    {
        const int32_t index = s.importNative(native);
        // The native's result is popped so the evaluation leaves nothing on the stack.
        s.evaluate([=](E& e) { e.callNativeFunction(index, count, push).pop(); });
    }
    void click(int32_t x, int32_t y)
    {
        // Press and release are pumped apart, so whatever the press queues runs before the
        // release.
        world.root->leftDown(x, y, kLeftButton, false);
        s.pump();
        world.root->leftUp(x, y, 0);
        s.pump();
    }
    void key(int code, bool pressed = true)
    {
        // handled is not read; only what the pump then runs matters.
        bool handled = false;
        world.root->key(handled, code, pressed, false);
        s.pump();
    }
    void advance(uint32_t ms, uint32_t step = 10)
    {
        // Steps of 10 ms by default: advance(50) makes five steps, each moving the clock, running
        // due timer tasks and pumping; advance(130, 130) makes a single late step.
        for (uint32_t done = 0; done < ms; done += step) {
            FakeClock::advanceMs(step);
            ruvo::core::GlobalTimerTaskManager::getInstance().process();
            s.pump();
        }
    }
    // Reads v0 onward, where the dispatch functions and the bound script handlers put their
    // integers.
    std::vector<int32_t> arguments(int count) const
    {
        std::vector<int32_t> v;
        for (int i = 0; i < count; ++i)
            v.push_back(s.var(i));
        return v;
    }

    LayerWorld world;
    EventScenario s;
    EventScenario::Label handlerM = s.newLabel();
    EventScenario::Label handlerT = s.newLabel();
    uint32_t dataType { 0 }, record6 { 0 }, record7 { 0 };
    std::shared_ptr<FunctionalEventHandlerManager> fehm;
    std::shared_ptr<LayerMouseFunctionalEventHandlerType> mouseType;
    std::shared_ptr<LayerKeyFunctionalEventHandlerType> keyType;
    std::shared_ptr<LayerCmdKeyFunctionalEventHandlerType> cmdKeyType;
    std::shared_ptr<TimerManager> timers;
    std::shared_ptr<TimerFunctionalEventHandlerType> timerType;
    std::shared_ptr<LayerMouseEventSource> mouseSource;
    std::shared_ptr<LayerKeyEventSource> keySource;
    std::unique_ptr<LayerEventCmdExecutor> layerCommands;
    std::shared_ptr<TimerEventSource> timerSource;
    std::unique_ptr<TimerEventCmdExecutor> timerCommands;
    RootListener rootListener;
};

const char kAddMouse[] = "e2e2a48b92e29f47bba132be67181b4a";
const char kDispatchMouse[] = "a2281bce0cf87f4194834a8628c97b1a";
const char kAddKey[] = "5398687c71bbee45bc413742e70b5e67";
const char kAddCmdKey[] = "664e5048c14a0c419a05b5a09da62a6b";
const char kAddTimer[] = "1c143974cb54424e8d015076c1145601";
const char kRemove[] = "77b9d3134a739f44ae1a3c74131bd9b8";
const char kRemoveRange[] = "ab01882ab765c249babd57234dbf2f3d";

class FunctionalHandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { FakeClock::install(); }
};

}

TEST_F(FunctionalHandlersTest, ScriptHandlersAndTimerCountsAndFunctionalCallsTogether)
{
    FunHarness h([](FunHarness& h) {
        h.s.bindArguments(0, 6);
        // Script handler M goes on with operands 10 and 2; the six arguments it later receives
        // begin with those two.
        h.s.command(0x1c0, { Op::codeAddress(1, h.handlerM), Op::intValue(3, 10), Op::intValue(4, 2) });
        // These three commands set up timer 1 and give it to handler T.
        h.s.command(0x1d1, { Op::intValue(0, 1), Op::intValue(2, 100) });
        h.s.command(0x1d0, { Op::codeAddress(1, h.handlerT), Op::intValue(3, 1) });
        h.s.command(0x1d3, { Op::intValue(0, 1) });
        auto data = h.data(42);
        // The pushed values are the key 1, layer 13 and kind 2, followed by a data object tagged
        // 42.
        h.call(kAddMouse, 4, [=](E& e) {
            e.pushInt(1).pushInt(13).pushInt(2);
            data(e);
        });
    });
    EventScenario& s = h.s;
    s.start();
    h.advance(50);
    h.click(40, 45); // layer 10: the script handler runs with its six arguments, and blocks
    EXPECT_EQ(s.var(16), 1);
    // Coordinates are relative to the layer: the click at 40,45 on layer 10, whose corner is
    // 20,20, arrives as 20,25.
    EXPECT_EQ(h.arguments(6), (std::vector<int32_t> { 10, 2, 20, 25, 0, kLeftButton }));
    h.advance(300); // three firings meanwhile
    EXPECT_EQ(s.var(17), 0);
    // Releasing the block lets M return; the three timer firings from meanwhile reach T as one run
    // with the count 3 in v18.
    h.s.blocker.release();
    s.pump();
    EXPECT_EQ(s.var(17), 1); // once, with the count
    EXPECT_EQ(s.var(18), 3);

    h.click(150, 33); // layer 13: the exported function gets the data object and six integers
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(s.var(20), 42);
    // Layer 13's corner is 140,20, so the click at 150,33 arrives as 10,13.
    EXPECT_EQ(h.arguments(6), (std::vector<int32_t> { 13, 2, 10, 13, 0, kLeftButton }));
    // The handler took the press, so the root's listener never hears it.
    EXPECT_EQ(h.rootListener.presses, 0);
    EXPECT_EQ(s.decoder->state(), Decoder::Executing); // the wait goes on undisturbed
}

TEST_F(FunctionalHandlersTest, KeyHandlersRawAnyKeyAndKeyCommand)
{
    // The current key map is process-wide: it is saved here and set back at the end, with B's
    // release bound to Test.Act in between.
    ruvo::qiv::KeyCommandMap saved = ruvo::qiv::KeyCommandMap::getCurrent();
    ruvo::qiv::KeyCommandMap map;
    map.addStroke(u"Test.Act", { kKeyB, 0, false });
    ruvo::qiv::KeyCommandMap::setCurrent(map);
    FunHarness h([](FunHarness& h) {
        auto any = h.data(7), command = h.data(8), ignored = h.data(9);
        const uint32_t int8 = h.s.int8Type();
        h.call(kAddKey, 5, [=](E& e) {
            // Key 1 on layer 10 for key -1: this handler answers any key press, A and B alike, as
            // the counts below show.
            e.pushInt(1).pushInt(10).pushInt(-1).pushInt(0);
            any(e);
        });
        h.call(kAddCmdKey, 4, [=](E& e) {
            // Key 2 on layer 10 for the command Test.Act, named by an 8-bit string.
            e.pushInt(2).pushInt(10).pushString8(int8, "Test.Act");
            command(e);
        });
        h.call(kAddKey, 5, [=](E& e) { // key 1 is in use: the first handler stays
            e.pushInt(1).pushInt(10).pushInt(kKeyA).pushInt(1);
            ignored(e);
        });
    });
    EventScenario& s = h.s;
    s.start();
    EXPECT_EQ(h.fehm->handlerCount(), 2u);
    // Layer 10 takes the focus so the key input goes to its handlers.
    h.world.layers->setFocusLayer(10);
    h.key(kKeyA);
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.var(20), 7);
    // The A press reaches the any-key handler with data tag 7 and 0 as its third argument.
    EXPECT_EQ(h.arguments(5), (std::vector<int32_t> { 10, kKeyA, 0, 0, 0 }));
    h.key(kKeyA, false); // released: only the key command could take it, and A is not bound
    EXPECT_EQ(s.var(7), 1);
    // B's press goes to the any-key handler too; its release goes to the command handler, with
    // data tag 8 and 1 as the third argument.
    h.key(kKeyB);
    EXPECT_EQ(s.var(7), 2);
    h.key(kKeyB, false); // the command, bound to B's release
    EXPECT_EQ(s.var(7), 3);
    EXPECT_EQ(s.var(20), 8);
    EXPECT_EQ(h.arguments(5), (std::vector<int32_t> { 10, kKeyB, 1, 0, 0 }));
    ruvo::qiv::KeyCommandMap::setCurrent(saved);
}

TEST_F(FunctionalHandlersTest, TimerLatenessReachesTheScriptInWholeMilliseconds)
{
    struct Case {
        int64_t ns;
        int32_t ms;
    };
    // Nanoseconds round up to whole milliseconds and only 0 gives 0: 999999 gives 1, 2000000 gives
    // 2, 2000001 gives 3.
    for (Case c : { Case { 0, 0 }, Case { 1, 1 }, Case { 999999, 1 }, Case { 1000000, 1 }, Case { 2000000, 2 },
             Case { 2000001, 3 } })
        EXPECT_EQ(latenessToScriptMs(c.ns), c.ms) << c.ns;

    FunHarness h([](FunHarness& h) {
        auto data = h.data(5);
        h.call("bc7c2db9da6d9f4f94fab9ab4316447c", 4, [](E& e) { e.pushInt(3).pushInt(0).pushInt(100).pushInt(1); });
        h.call("7ed43f56958dbf40ab5f7c690981b153", 1, [](E& e) { e.pushInt(3); });
        h.call(kAddTimer, 3, [=](E& e) {
            e.pushInt(4).pushInt(3);
            data(e);
        });
    });
    EventScenario& s = h.s;
    s.start();
    h.advance(130, 130); // one late pass: 30 ms late
    EXPECT_EQ(s.var(9), 1);
    // The lateness of 30 ms arrives as the second argument, after 3.
    EXPECT_EQ(h.arguments(2), (std::vector<int32_t> { 3, 30 }));
    EXPECT_EQ(s.var(20), 5);

    // The timer goes: the handler stays under its key and never fires again.
    h.timers->remove(3);
    // Recreating and starting timer 3 under the same number does not reach the handler bound to
    // the removed timer.
    h.timers->create(3, 0, 100, false);
    h.timers->start(3);
    h.advance(200);
    EXPECT_EQ(s.var(9), 1);
    EXPECT_TRUE(h.fehm->findHandler(4));
}

TEST_F(FunctionalHandlersTest, HandlerMayRemoveItselfOrDeleteItsLayerInsideTheRun)
{
    for (bool deleteLayer : { false, true }) {
        int32_t native = -1;
        FunHarness h(
            [&](FunHarness& h) {
                // The inside code, run during the dispatch call, either removes key 6, which is
                // the handler itself, or deletes layer 11, the handler's layer.
                native = h.s.importNative(deleteLayer ? kDeleteLayerNative : kRemove);
                auto data = h.data(1);
                h.call(kAddMouse, 4, [=](E& e) {
                    e.pushInt(6).pushInt(11).pushInt(2);
                    data(e);
                });
            },
            [&](E& e) {
                if (deleteLayer)
                    e.callNativeFunction(native, 0, [](E&) {}).pop();
                else
                    e.callNativeFunction(native, 1, [](E& a) { a.pushInt(6); }).pop();
            });
        h.s.start();
        ASSERT_EQ(h.fehm->handlerCount(), 1u) << deleteLayer;
        // 27,28 lies inside child layer 11, which spans 25 to 35.
        h.click(27, 28); // layer 11
        EXPECT_EQ(h.s.var(8), 1) << deleteLayer;
        // Deleting the layer leaves the handler registered, while removing itself empties the
        // manager; either way the second click calls nothing.
        EXPECT_EQ(h.fehm->handlerCount(), deleteLayer ? 1u : 0u) << deleteLayer;
        EXPECT_EQ(h.world.layers->findLayer(11) == nullptr, deleteLayer);
        h.click(27, 28);
        EXPECT_EQ(h.s.var(8), 1) << deleteLayer;
    }
}

TEST_F(FunctionalHandlersTest, FirstListenerAddedToTheLayerWins)
{
    for (bool functionalFirst : { true, false }) {
        FunHarness h([&](FunHarness& h) {
            auto data = h.data(3);
            auto functional = [&] {
                h.call(kAddMouse, 4, [=](E& e) {
                    e.pushInt(1).pushInt(10).pushInt(2);
                    data(e);
                });
            };
            if (functionalFirst)
                functional();
            // Script handler M listens on layer 10 with kind 2 as well; whichever of the two was
            // added first takes the press and the other is not called.
            h.s.command(0x1c0, { Op::codeAddress(1, h.handlerM), Op::intValue(3, 10), Op::intValue(4, 2) });
            if (!functionalFirst)
                functional();
        });
        h.s.start();
        h.click(30, 30);
        EXPECT_EQ(h.s.var(8), functionalFirst ? 1 : 0) << functionalFirst;
        EXPECT_EQ(h.s.var(16), functionalFirst ? 0 : 1) << functionalFirst;
    }
}

TEST_F(FunctionalHandlersTest, DetachedHandlersSurviveSaveAndLoadAndMissingLayersFailIt)
{
    FunHarness h([](FunHarness& h) {
        auto a = h.data(1), b = h.data(2);
        h.call(kAddMouse, 4, [=](E& e) {
            e.pushInt(1).pushInt(10).pushInt(2);
            a(e);
        });
        h.call(kAddMouse, 4, [=](E& e) {
            e.pushInt(2).pushInt(13).pushInt(2);
            b(e);
        });
        // Refused: a kind outside the table, a layer without input, a missing layer.
        h.call(kAddMouse, 4, [=](E& e) { e.pushInt(3).pushInt(10).pushInt(4).pushNull(); });
        h.call(kAddMouse, 4, [=](E& e) { e.pushInt(4).pushInt(12).pushInt(2).pushNull(); });
        h.call(kAddMouse, 4, [=](E& e) { e.pushInt(5).pushInt(77).pushInt(2).pushNull(); });
    });
    EventScenario& s = h.s;
    s.start();
    // The three refused calls leave only the two good handlers.
    EXPECT_EQ(h.fehm->handlerCount(), 2u);
    h.world.layers->removeLayer(10); // the handler stays, and never fires
    EXPECT_EQ(h.fehm->handlerCount(), 2u);
    // Saved while layer 10 is gone, so the record holds a detached handler, and the restore
    // accepts it.
    const std::vector<uint8_t> detached = s.save();
    ASSERT_TRUE(s.restore(detached));
    EXPECT_EQ(h.fehm->handlerCount(), 2u);
    // A new layer 10 does not bring the detached handler back: the click on it calls nothing.
    h.world.addBox(10, 20, 20, 50, 50);
    h.click(30, 30);
    EXPECT_EQ(s.var(8), 0);
    h.click(150, 30); // layer 13's handler was rebuilt with its data object
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(s.var(20), 2);

    // This record names layer 13 as attached; with that layer removed, the restore fails.
    const std::vector<uint8_t> attached = s.save();
    h.world.layers->removeLayer(13);
    EXPECT_FALSE(s.restore(attached));
}

TEST_F(FunctionalHandlersTest, DispatchNativeRoutesARecordAsInputToTheLayer)
{
    struct Case {
        const char* name;
        bool sevenMembers;
        int32_t kind;
        int expectedCalls;
    };
    for (Case c : { Case { "left press", true, 2, 1 }, Case { "six members", false, 2, 0 },
             Case { "kind 4", true, 4, 0 } }) {
        FunHarness h([&](FunHarness& h) {
            auto data = h.data(9);
            h.call(kAddMouse, 4, [=](E& e) {
                e.pushInt(1).pushInt(10).pushInt(2);
                data(e);
            });
            const uint32_t type = c.sevenMembers ? h.record7 : h.record6;
            const int32_t kind = c.kind;
            // Member 1 is the layer, 10, and member 2 the kind; 5 and 6 arrive where a click's
            // coordinates would. With seven members and kind 2 the record reaches handler 1 on
            // layer 10.
            const std::vector<int32_t> values { 0, 10, kind, 5, 6, 0, kLeftButton };
            const int members = c.sevenMembers ? 7 : 6;
            h.call(kDispatchMouse, 1, [=](E& e) {
                e.newObject(type);
                for (int i = 0; i < members; ++i)
                    e.dup().toReference().member(i).pushInt(values[size_t(i)]).storeI32();
            });
            h.call(kDispatchMouse, 1, [](E& e) { e.pushNull(); }); // nothing
        });
        h.s.start();
        // A six-member record and kind 4 are both ignored, so those cases make no call.
        EXPECT_EQ(h.s.var(8), c.expectedCalls) << c.name;
        if (c.expectedCalls) {
            EXPECT_EQ(h.arguments(6), (std::vector<int32_t> { 10, 2, 5, 6, 0, kLeftButton })) << c.name;
        }
    }
}

TEST_F(FunctionalHandlersTest, RemovalNativesAndTheManagerReset)
{
    FunHarness h([](FunHarness& h) {
        for (int32_t key : { 1, 2, 3, 9 }) {
            auto data = h.data(key);
            h.call(kAddMouse, 4, [=](E& e) {
                e.pushInt(key).pushInt(10).pushInt(2);
                data(e);
            });
        }
        // Removes keys 2 and 3, leaving 1 and 9.
        h.call(kRemoveRange, 2, [](E& e) { e.pushInt(2).pushInt(3); });
        h.call(kRemoveRange, 2, [](E& e) { e.pushInt(9).pushInt(1); }); // last < first: nothing
    });
    h.s.start();
    EXPECT_EQ(h.fehm->handlerCount(), 2u);
    EXPECT_TRUE(h.fehm->findHandler(1));
    EXPECT_TRUE(h.fehm->findHandler(9));
    h.click(30, 30);
    EXPECT_EQ(h.s.var(20), 1); // handler 1 joined the layer's list first and marks the press handled
    // reset reports success and drops every handler, so the next click calls nothing and v8 stays
    // 1.
    EXPECT_TRUE(h.fehm->reset());
    EXPECT_EQ(h.fehm->handlerCount(), 0u);
    h.click(30, 30);
    EXPECT_EQ(h.s.var(8), 1);
}

// A handler whose script fails is ended: it leaves its layer or timer, so that later input goes past
// it (here to the screen's own listener) and later firings do not call it; the failure is told once
// as failed engine work, naming the dispatch function, or only logged when it was told already. The
// handler keeps its key, and a load attaches it again as it was saved.
TEST_F(FunctionalHandlersTest, AHandlerWhoseScriptFailsIsEndedUntilALoad)
{
    enum Kind { Mouse, Key, CmdKey, Timer };
    struct Row {
        const char* what;
        Kind kind;
        bool toldAlready;
        int counter; // of the dispatch function's calls
        const char* function;
    };
    const Row rows[] = {
        { "mouse", Mouse, false, 8, "__std_dispatch_mouse_event" },
        { "key", Key, false, 7, "__std_dispatch_key_event" },
        { "key command", CmdKey, false, 7, "__std_dispatch_key_event" },
        { "timer", Timer, false, 9, "__std_dispatch_timer_event" },
        { "timer, told already", Timer, true, 9, "__std_dispatch_timer_event" },
    };
    std::vector<std::string> reports;
    // Failures told as failed engine work reach this reporter; the test collects them and unsets
    // it at the end.
    ruvo::core::MainLoop::setHandledErrorReporter([&reports](const char* what) { reports.push_back(what); });
    ruvo::qiv::KeyCommandMap saved = ruvo::qiv::KeyCommandMap::getCurrent();
    ruvo::qiv::KeyCommandMap map;
    map.addStroke(u"Test.Act", { kKeyB, 0, false });
    ruvo::qiv::KeyCommandMap::setCurrent(map);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        reports.clear();
        int32_t told = -1;
        // Fails either by dividing 1 by 0, which is told, or through the native that throws
        // HandledException, which is never reported.
        auto fail = [&](E& e) {
            if (row.toldAlready)
                e.callNativeFunction(told, 0, [](E&) {}).pop();
            else
                e.pushInt(1).pushInt(0).divI32().pop();
        };
        FunHarness h(
            [&](FunHarness& h) {
                told = h.s.importNative(kToldFailureNative);
                auto data = h.data(1);
                const uint32_t int8 = h.s.int8Type();
                switch (row.kind) {
                case Mouse:
                    h.call(kAddMouse, 4, [=](E& e) {
                        e.pushInt(1).pushInt(10).pushInt(2);
                        data(e);
                    });
                    break;
                case Key:
                    h.call(kAddKey, 5, [=](E& e) {
                        e.pushInt(1).pushInt(10).pushInt(kKeyA).pushInt(0);
                        data(e);
                    });
                    break;
                case CmdKey:
                    h.call(kAddCmdKey, 4, [=](E& e) {
                        e.pushInt(1).pushInt(10).pushString8(int8, "Test.Act");
                        data(e);
                    });
                    break;
                case Timer:
                    h.s.command(0x1d1, { Op::intValue(0, 3), Op::intValue(2, 100) });
                    h.s.command(0x1d3, { Op::intValue(0, 3) });
                    h.call(kAddTimer, 3, [=](E& e) {
                        e.pushInt(1).pushInt(3);
                        data(e);
                    });
                    break;
                }
            },
            fail, fail);
        EventScenario& s = h.s;
        // The focus on layer 10 gives the key rows their target; the mouse and timer rows do not
        // use it.
        h.world.layers->setFocusLayer(10);
        // Three triggers per round: the first call fails and ends the handler, so the other two do
        // not call it.
        auto fire = [&] {
            for (int i = 0; i < 3; ++i) {
                if (row.kind == Mouse)
                    h.click(30, 30);
                if (row.kind == Key)
                    h.key(kKeyA);
                if (row.kind == CmdKey)
                    h.key(kKeyB, false);
                if (row.kind == Timer)
                    h.advance(100);
            }
        };
        s.start();
        fire();
        // Only the first of the three triggers reached the dispatch function.
        EXPECT_EQ(s.var(row.counter), 1);
        std::shared_ptr<FunctionalEventHandler> handler = h.fehm->findHandler(1);
        ASSERT_TRUE(handler);
        EXPECT_TRUE(handler->ended());
        EXPECT_EQ(handler->failures(), 1u);
        // For the mouse row, the two clicks after the handler ended go past it to the root's
        // listener.
        EXPECT_EQ(h.rootListener.presses, row.kind == Mouse ? 2 : 0);
        ASSERT_EQ(reports.size(), row.toldAlready ? 0u : 1u);
        if (!row.toldAlready) {
            // The report begins with the division message followed by the name of the dispatch
            // function that failed.
            EXPECT_EQ(reports[0].rfind("Division by zero. (" + std::string(row.function) + ", code byte ", 0), 0u)
                << reports[0];
        }

        // A save and restore attaches the ended handler again as it was saved, so firing again
        // gives one more call and, unless told already, one more report.
        ASSERT_TRUE(s.restore(s.save()));
        ASSERT_TRUE(h.fehm->findHandler(1));
        EXPECT_FALSE(h.fehm->findHandler(1)->ended());
        fire();
        EXPECT_EQ(s.var(row.counter), 2);
        EXPECT_EQ(reports.size(), row.toldAlready ? 0u : 2u);
    }
    ruvo::qiv::KeyCommandMap::setCurrent(saved);
    ruvo::core::MainLoop::setHandledErrorReporter({});
}

// A call may still be under way when its handler ends: here the mouse script routes a press to its
// own layer and has it delivered at once, as a loop run inside the call would, before it fails. The
// call that press starts fails first and ends the handler: that failure is told; the later one, of
// the call that was under way, goes to the log only, and the handler counts both.
TEST_F(FunctionalHandlersTest, AFailureAfterTheHandlerEndedIsOnlyLogged)
{
    std::vector<std::string> reports;
    ruvo::core::MainLoop::setHandledErrorReporter([&reports](const char* what) { reports.push_back(what); });
    int32_t dispatch = -1, pump = -1;
    uint32_t record = 0;
    FunHarness h(
        [&](FunHarness& h) {
            dispatch = h.s.importNative(kDispatchMouse);
            pump = h.s.importNative(kPumpNative);
            record = h.record7;
            auto data = h.data(1);
            h.call(kAddMouse, 4, [=](E& e) {
                e.pushInt(1).pushInt(10).pushInt(2);
                data(e);
            });
        },
        [&](E& e) {
            // Only the first call (v8 is 1) presses layer 10 again; every call fails.
            auto fail = e.newLabel();
            // The counter is already raised when this runs: the outer call sees v8 = 1 and
            // dispatches, the nested one sees 2 and jumps straight to fail.
            e.presetReference(0).member(8).loadI32().pushInt(1).gtI32().jumpIf(fail);
            // A seven-member record for layer 10 with kind 2: a left press on the handler's own
            // layer.
            e.callNativeFunction(dispatch, 1, [&](E& a) {
                a.newObject(record);
                const int32_t values[] = { 0, 10, 2, 5, 6, 0, kLeftButton };
                for (int i = 0; i < 7; ++i)
                    a.dup().toReference().member(i).pushInt(values[size_t(i)]).storeI32();
            });
            // The pump native delivers the routed press at once, so the nested call runs, fails
            // and ends the handler before the outer call reaches its own division.
            e.pop().callNativeFunction(pump, 0, [](E&) {}).pop();
            e.bind(fail).pushInt(1).pushInt(0).divI32().pop();
        });
    // Captures the log so the line for the second failure can be counted.
    testsupport::LogCapture logged(3);
    h.s.start();
    h.click(30, 30);
    // Two calls: the outer one and the nested one.
    EXPECT_EQ(h.s.var(8), 2);
    std::shared_ptr<FunctionalEventHandler> handler = h.fehm->findHandler(1);
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler->ended());
    // Both failures are counted, though only the first ended the handler and was reported.
    EXPECT_EQ(handler->failures(), 2u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("Division by zero. (__std_dispatch_mouse_event, code byte ", 0), 0u) << reports[0];
    EXPECT_EQ(logged.count(u"The script of an event handler failed again: Division by zero. (__std_dispatch_mouse_event"), 1u)
        << logged.text();
    ruvo::core::MainLoop::setHandledErrorReporter({});
}
