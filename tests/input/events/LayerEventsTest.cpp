/*
 * Tests the layer mouse, key and key-command event handlers. Each test builds a LayerHarness,
 * which lays out three layers in a LayerWorld and assembles a script whose setup commands register
 * handlers before it waits. The harness also wires the layer event sources, executor and natives
 * into the EventScenario's load step. Input enters through the world's root component and is
 * pumped through the scenario. The tests then check the variables the handlers increment, the
 * handler and subscription counts, and whether the root's routed listener saw the press. The fake
 * clock is installed once for the suite, before any harness runs.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "input/events/EventManager.h"
#include "input/events/LayerEventSources.h"
#include "scenario/PauseState.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/input/EventScenario.h"
#include "tests/support/input/LayerWorld.h"
#include "ui/KeyCommandMap.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;
using ruvo::imagecompo::RoutedEventArgs;

namespace {

constexpr int kLayerLeftButton = 0x1; // MK_LBUTTON
// Key codes used as handler targets and as key-command strokes in the tests below.
constexpr int kLayerKeyA = 0x41;
constexpr int kLayerKeyB = 0x42;

// Hears a routed list of the root, to see whether routing went past the layers.
struct LayerRootListener final : ruvo::imagecompo::RoutedMouseEventListener {
    // Counts presses that reach the root's left-press list; a count of zero shows that a layer
    // marked the press handled.
    void leftPressed(RoutedEventArgs&) override { ++presses; }
    int presses { 0 };
};

// The script binds v0..v5 to the event arguments, runs `setup` (the handler commands), waits, and
// sets v10 behind the wait. Handler M counts into v8, K into v7, C into v9.
struct LayerHarness {
    using Setup = std::function<void(LayerHarness&)>;

    // Setup runs between the argument binding and the wait, so its handler-registering commands
    // execute when the script starts. The handlers themselves are bound after end(), so they run
    // only when dispatched.
    explicit LayerHarness(Setup setup = nullptr)
    {
        // Layer 10 has its origin at (20,20) and is 50 by 50: a click at (40,45) reaches it as
        // (20,25).
        world.addBox(10, 20, 20, 50, 50);
        // Child 11 sits at (5,5) inside layer 10, so root point (27,28) is (7,8) in 10's
        // coordinates.
        world.addBox(11, 5, 5, 10, 10, 10); // a child of layer 10
        // Layer 12, at x 100, takes no input, so clicks on it go on to the root listener.
        world.addBox(12, 100, 20, 30, 30, -3, false);
        s.bindArguments(0, 6);
        if (setup)
            setup(*this);
        s.wait().set(10, 99).end();
        s.bind(mouseHandler).increment(8).ret();
        s.bind(keyHandler).increment(7).ret();
        s.bind(commandHandler).increment(9).ret();
        // The sources, executor and natives are built in the load callback, which gets the
        // scenario's event manager, reader, decoder and natives.
        s.load([this] {
            mouse = std::make_shared<LayerMouseEventSource>(*s.events, *world.layers, s.reader, pause);
            keys = std::make_shared<LayerKeyEventSource>(*s.events, *world.layers, s.reader);
            s.events->registerEventType(mouse);
            s.events->registerEventType(keys);
            executor = std::make_unique<LayerEventCmdExecutor>(*s.events, *mouse, *keys);
            s.decoder->registerExecutor(executor.get());
            initLayerEventFunctions(*s.natives, *s.events, *mouse, *keys, s.reader);
        });
        // Pause and resume are reported to the decoder, which is how the paused tests hold back
        // key dispatch.
        pause->addListener(s.decoder.get());
        s.holders = { s.events.get() };
        // Inserted first so it hears any press routed past the layers. The destructor body removes
        // it before the member listener is destroyed.
        world.root->insertRoutedListenerFirst(ruvo::imagecompo::InputableComponent::LeftPressList, &rootListener);
    }
    ~LayerHarness() { world.root->removeRoutedListener(ruvo::imagecompo::InputableComponent::LeftPressList, &rootListener); }

    Op::Operand code(uint8_t tag, EventScenario::Label label) { return Op::codeAddress(tag, label); }
    // Pumps after the press and again after the release, so the press is dispatched on its own.
    void click(int32_t x, int32_t y)
    {
        world.root->leftDown(x, y, kLayerLeftButton, false);
        s.pump();
        world.root->leftUp(x, y, 0);
        s.pump();
    }
    // The handled flag is ignored; tests check the root listener or the queue instead.
    void key(int code, bool pressed = true)
    {
        bool handled = false;
        world.root->key(handled, code, pressed, false);
        s.pump();
    }
    // Reads v0..v5, the six arguments the last handler run received.
    std::vector<int32_t> arguments() const
    {
        std::vector<int32_t> v;
        for (int i = 0; i < 6; ++i)
            v.push_back(s.var(i));
        return v;
    }

    LayerWorld world;
    EventScenario s;
    // The labels need s to be constructed already, which the member order guarantees: s is
    // declared before them.
    EventScenario::Label mouseHandler = s.newLabel();
    EventScenario::Label keyHandler = s.newLabel();
    EventScenario::Label commandHandler = s.newLabel();
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    std::shared_ptr<LayerMouseEventSource> mouse;
    std::shared_ptr<LayerKeyEventSource> keys;
    std::unique_ptr<LayerEventCmdExecutor> executor;
    LayerRootListener rootListener;
};

class LayerEventsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }
};

}

TEST_F(LayerEventsTest, ClickOnTheLayerRunsTheHandlerWithItsSixArguments)
{
    LayerHarness h([](LayerHarness& h) {
        // Operand tags: 0 is the handler key, 1 the code, 3 the layer, 4 the event kind. Kind 2 is
        // left press; 12 and 11, below, are wheel and move.
        h.s.command(0x1c0, { Op::intValue(0, 100), h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 2) });
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 12) });
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 11) });
        // Refused: a kind outside the table, a missing layer, a layer without input.
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 4) });
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 77), Op::intValue(4, 2) });
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 12), Op::intValue(4, 2) });
    });
    EventScenario& s = h.s;
    s.start();
    EXPECT_EQ(s.events->handlerCount(), 3u);
    EXPECT_TRUE(s.events->findHandler(100));
    // Five of the six commands had no key and took 0x40000000 through 0x40000004, so the next key
    // is 0x40000005. The refused commands took keys too.
    EXPECT_EQ(s.events->takeHandlerKey(), 0x40000005); // every command without a key took one

    h.click(40, 45); // on layer 10, at (20, 25) in its coordinates
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, 2, 20, 25, 0, kLayerLeftButton }));
    EXPECT_EQ(h.rootListener.presses, 0); // the layer marked it handled

    // Layer 11 has no handler of its own, so the press bubbles to layer 10, arriving at 27-20,
    // 28-20 = (7,8).
    h.click(27, 28); // on the child layer 11: bubbles to layer 10, in 10's coordinates
    EXPECT_EQ(s.var(8), 2);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, 2, 7, 8, 0, kLayerLeftButton }));

    // Wheel at (30,30) becomes (10,10) in layer 10; the delta -240 goes into the fifth argument.
    h.world.root->wheel(30, 30, 0, -240);
    s.pump();
    EXPECT_EQ(s.var(8), 3);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, 12, 10, 10, -240, 0 }));
    // Move at (31,32) becomes (11,12); the 0x10 flags go into the sixth argument, the slot a click
    // fills with the button.
    h.world.root->mouseMove(31, 32, 0x10);
    s.pump();
    EXPECT_EQ(s.var(8), 4);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, 11, 11, 12, 0, 0x10 }));

    h.click(110, 30); // layer 12 takes no input
    EXPECT_EQ(s.var(8), 4);
    // The press on layer 12 went unhandled, so routing reached the root.
    EXPECT_EQ(h.rootListener.presses, 1);
}

TEST_F(LayerEventsTest, TwoHandlersShareOneListenerAndEitherKeepsEventsFlowing)
{
    LayerHarness h;
    EventScenario& s = h.s;
    s.start();
    const int32_t code = int32_t(s.offsetOf(h.mouseHandler));
    // Both handlers have the same layer and kind, yet each counts as its own subscription.
    // Removing either one leaves the other receiving clicks.
    s.events->addHandler(1, h.mouse->createHandler(code, 0, 10, 2));
    s.events->addHandler(2, h.mouse->createHandler(code, 0, 10, 2));
    EXPECT_EQ(h.mouse->subscriptionCount(), 2u);
    s.events->removeHandler(1);
    h.click(30, 30);
    EXPECT_EQ(s.var(8), 1);
    s.events->removeHandler(2);
    EXPECT_EQ(h.mouse->subscriptionCount(), 0u);
    h.click(30, 30);
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(h.rootListener.presses, 1); // no listener left on the layer
}

TEST_F(LayerEventsTest, PausedGameIgnoresMouseButQueuesKeys)
{
    LayerHarness h([](LayerHarness& h) {
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 2) });
        h.s.command(0x1c1, { h.code(1, h.keyHandler), Op::intValue(3, 10), Op::intValue(4, kLayerKeyA) });
    });
    EventScenario& s = h.s;
    s.start();
    // Key events go to the focus layer, so layer 10 must have focus for its key handler to fire.
    h.world.layers->setFocusLayer(10);
    h.pause->pause();
    // The pump lets the pause reach the script before any input arrives.
    s.pump();
    h.click(30, 30);
    EXPECT_EQ(h.rootListener.presses, 1); // not marked: routing went on
    h.key(kLayerKeyA);
    // While paused the key press is queued rather than run, unlike the mouse press, which was
    // dropped.
    EXPECT_EQ(s.events->queuedEventCount(), 1u);
    EXPECT_EQ(s.var(7), 0);
    h.pause->resume();
    s.pump();
    EXPECT_EQ(s.var(7), 1);
    // Key handlers get the layer and the key code; the remaining four arguments are zero.
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, kLayerKeyA, 0, 0, 0, 0 }));
    EXPECT_EQ(s.var(8), 0);
}

TEST_F(LayerEventsTest, MouseInputWhileNoWaitRunsIsLostButMarkedHandled)
{
    LayerHarness h;
    h.s.start();
    const int32_t code = int32_t(h.s.offsetOf(h.mouseHandler));
    h.s.events->addHandler(1, h.mouse->createHandler(code, 0, 10, 2));
    // With no wait running the click is lost, yet the layer still marks it handled, so the root
    // sees nothing.
    h.s.events->stopWaiting();
    h.click(30, 30);
    EXPECT_EQ(h.s.var(8), 0);
    EXPECT_EQ(h.rootListener.presses, 0);
}

TEST_F(LayerEventsTest, DeletingALayerRemovesItsHandlersOfBothSources)
{
    LayerHarness h([](LayerHarness& h) {
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 2) });
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 11), Op::intValue(4, 2) });
        h.s.command(0x1c1, { h.code(1, h.keyHandler), Op::intValue(3, 10), Op::intValue(4, kLayerKeyA) });
        h.s.command(0x1c2, { h.code(1, h.commandHandler), Op::intValue(3, 10), h.s.text(4, "Basic.Enter") });
    });
    EventScenario& s = h.s;
    s.start();
    ASSERT_EQ(s.events->handlerCount(), 4u);
    // Removes layer 10's mouse, key and command handlers, leaving only layer 11's mouse handler.
    // The key subscription count drops to zero, so command handlers also subscribe to the key
    // source.
    h.world.layers->removeLayer(10);
    EXPECT_EQ(s.events->handlerCount(), 1u);
    EXPECT_EQ(h.mouse->subscriptionCount(), 1u);
    EXPECT_EQ(h.keys->subscriptionCount(), 0u);
}

TEST_F(LayerEventsTest, KeyCommandHandlerFollowsTheCurrentBinding)
{
    // The current map is process-wide state, so it is saved here and put back at the end.
    ruvo::qiv::KeyCommandMap saved = ruvo::qiv::KeyCommandMap::getCurrent();
    ruvo::qiv::KeyCommandMap map;
    map.addStroke(u"Test.Act", { kLayerKeyA, 0, true });
    ruvo::qiv::KeyCommandMap::setCurrent(map);
    LayerHarness h([](LayerHarness& h) {
        h.s.command(0x1c2, { h.code(1, h.commandHandler), Op::intValue(3, 10), h.s.text(4, "Test.Act") });
        // Without a layer operand the layer is -1, which does not exist here; an empty name adds nothing.
        h.s.command(0x1c2, { h.code(1, h.commandHandler), h.s.text(4, "Test.Act") });
        h.s.command(0x1c1, { h.code(1, h.keyHandler), Op::intValue(4, kLayerKeyA) });
        h.s.command(0x1c2, { h.code(1, h.commandHandler), Op::intValue(3, 10), h.s.text(4, "") });
    });
    EventScenario& s = h.s;
    s.start();
    // Only the first command is accepted: the second and third lack a layer, and the fourth has an
    // empty name.
    EXPECT_EQ(s.events->handlerCount(), 1u);
    h.world.layers->setFocusLayer(10);
    h.key(kLayerKeyA);
    h.key(kLayerKeyA, false); // the stroke acts on press only
    EXPECT_EQ(s.var(9), 1);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, kLayerKeyA, 0, 0, 0, 0 }));

    ruvo::qiv::KeyCommandMap rebound;
    rebound.addStroke(u"Test.Act", { kLayerKeyB, 0, false });
    ruvo::qiv::KeyCommandMap::setCurrent(rebound);
    // After rebinding, A no longer maps to the command, and B acts on release only. The release
    // shows up as 1 in the third argument.
    h.key(kLayerKeyA);
    h.key(kLayerKeyB);
    EXPECT_EQ(s.var(9), 1);
    h.key(kLayerKeyB, false);
    EXPECT_EQ(s.var(9), 2);
    EXPECT_EQ(h.arguments(), (std::vector<int32_t> { 10, kLayerKeyB, 1, 0, 0, 0 }));
    ruvo::qiv::KeyCommandMap::setCurrent(saved);
}

TEST_F(LayerEventsTest, NativesAddHandlersAndReturnTheKeyUsed)
{
    LayerHarness h([](LayerHarness& h) {
        EventScenario& s = h.s;
        const int32_t mouse = s.importNative("735e5d3b3f04424792e85e656af24670");
        const int32_t raw = s.importNative("66e58edb0bca5a46818d802560febe3b");
        const int32_t command = s.importNative("14e0e88c3251cf44bc2e5c8ca5f7dc3e");
        const EventScenario::Label m = h.mouseHandler, k = h.keyHandler, c = h.commandHandler;
        const uint32_t int8 = s.int8Type();
        // Pushes the target variable, calls the native with count arguments and stores its 32-bit
        // result there.
        auto store = [&](int variable, int32_t index, uint8_t count, std::function<void(EventScenario::E&)> push) {
            s.evaluate([=](EventScenario::E& e) {
                EventScenario::pushVariable(e, variable);
                e.callNativeFunction(index, count, push).storeI32();
            });
        };
        // A key of -1 takes the next key, 0x40000000; the last argument 1 lets the handler run
        // once.
        store(12, mouse, 5, [=](auto& e) { e.pushInt(-1).pushCodeAddress(m).pushInt(10).pushInt(2).pushInt(1); });
        store(13, mouse, 5, [=](auto& e) { e.pushInt(40).pushCodeAddress(m).pushInt(99).pushInt(2).pushInt(0); });
        // Any negative key takes a new one, here 0x40000001.
        store(14, raw, 6, [=](auto& e) { e.pushInt(-5).pushCodeAddress(k).pushInt(10).pushInt(kLayerKeyA).pushInt(0).pushInt(0); });
        store(15, command, 5, [=](auto& e) { e.pushInt(41).pushCodeAddress(c).pushInt(10).pushString8(int8, "X.Y").pushInt(0); });
    });
    EventScenario& s = h.s;
    s.start();
    EXPECT_EQ(s.var(12), 0x40000000);
    EXPECT_EQ(s.var(13), 40); // no layer 99: no handler, the key all the same
    EXPECT_EQ(s.var(14), 0x40000001);
    EXPECT_EQ(s.var(15), 41);
    EXPECT_EQ(s.events->handlerCount(), 3u);
    h.click(30, 30);
    // After its one run the first mouse handler is removed, so the count drops from 3 to 2.
    h.click(30, 30); // count 1: used up
    EXPECT_EQ(s.var(8), 1);
    EXPECT_EQ(s.events->handlerCount(), 2u);
}

TEST_F(LayerEventsTest, HandlersAndQueuedEventsSurviveSaveAndLoad)
{
    LayerHarness h([](LayerHarness& h) {
        h.s.command(0x1c0, { h.code(1, h.mouseHandler), Op::intValue(3, 10), Op::intValue(4, 2), Op::intValue(2, 3) });
        h.s.command(0x1c1, { h.code(1, h.keyHandler), Op::intValue(3, 10), Op::intValue(4, kLayerKeyA) });
        h.s.command(0x1c2, { h.code(1, h.commandHandler), Op::intValue(3, 10), h.s.text(4, "Basic.Enter") });
    });
    EventScenario& s = h.s;
    s.start();
    h.world.layers->setFocusLayer(10);
    h.pause->pause();
    s.pump();
    h.key(kLayerKeyA);
    h.key(kLayerKeyA, false); // nobody takes releases: dropped when dispatched
    // Saved while paused, with the press and release of A still queued.
    std::vector<uint8_t> saved = s.save();
    h.pause->resume();
    s.pump();
    EXPECT_EQ(s.var(7), 1);

    ASSERT_TRUE(s.restore(saved));
    s.pump();
    EXPECT_EQ(s.var(7), 1); // the queued key, once more after the load
    EXPECT_EQ(s.events->handlerCount(), 3u);
    EXPECT_EQ(h.mouse->subscriptionCount(), 1u);
    // Two key subscriptions: the key handler and the key-command handler.
    EXPECT_EQ(h.keys->subscriptionCount(), 2u);
    h.click(30, 30);
    EXPECT_EQ(s.var(8), 1);

    // A save whose layer is gone by the time it is loaded does not load.
    std::vector<uint8_t> withLayer = s.save();
    h.world.layers->removeLayer(10);
    EXPECT_FALSE(s.restore(withLayer));
}

TEST_F(LayerEventsTest, KeyHandlerRecordsWithAnUnknownTagThrow)
{
    LayerHarness h;
    ruvo::io::ByteArrayOutputStream out;
    // The stream holds only a string, which readHandler rejects with a format exception.
    ruvo::io::writeString(out, "Abc");
    ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
    EXPECT_THROW(h.keys->readHandler(in), ruvo::io::IOFormatException);
}
