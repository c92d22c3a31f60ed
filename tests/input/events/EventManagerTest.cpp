/*
 * Exercises the event manager that runs script handlers while the decoder sits in a wait: posted
 * events are matched by TestHandler against an id, and a match calls the handler's code, which
 * returns to the wait. Harness assembles one script with a wait and three labelled entry points,
 * loads it, and registers TestEventType so the manager can save and restore events and handlers.
 * The tests cover argument passing, stop requests, run counts, key rules and automatic keys,
 * removal by command and by native, the return stack limit, pausing, save and load round trips,
 * and load refusing damaged records. FakeClock is installed once for the whole suite.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "input/events/EventManager.h"
#include "input/events/ManagedEvent.h"
#include "scenario/CodePosition.h"
#include "scenario/PauseState.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/input/EventScenario.h"

#include <gtest/gtest.h>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

// Events, handlers and the event type all return this array as their type name, and accepts
// compares pointers, so an event matches only when its getTypeName returns this very array.
const char kTestEventName[] = "TEST_EVENT";

// An event with a number that handlers match and five more arguments.
struct TestEvent final : ManagedEvent {
    TestEvent(int32_t id, std::vector<int32_t> more = {}) : id(id), more(std::move(more)) {}
    const char* getTypeName() const override { return kTestEventName; }
    // Argument 0 is the id, 1 to 5 come from more, and anything past the end of more reads 0:
    // TestEvent(1, {7}) gives 1, 7, 0, 0, 0, 0. A negative index wraps to a huge size_t and also
    // reads 0.
    int32_t getArgument(int i) const override
    {
        if (i == 0)
            return id;
        return size_t(i - 1) < more.size() ? more[size_t(i - 1)] : 0;
    }
    int32_t id;
    std::vector<int32_t> more;
};

struct TestHandler final : ManagedEventHandlerBase {
    // The code position and count go to the base class; id is the only thing accepts compares.
    TestHandler(int32_t code, int32_t count, int32_t id) : ManagedEventHandlerBase(code, count), id(id) {}
    const char* getTypeName() const override { return kTestEventName; }
    bool accepts(const ManagedEvent& event) const override
    {
        return event.getTypeName() == kTestEventName && static_cast<const TestEvent&>(event).id == id;
    }
    int32_t id;
};

// Saves its events and handlers and counts the state changes it hears.
struct TestEventType final : ManagedEventType {
    explicit TestEventType(VyrReader& reader) : reader(reader) {}
    const char* getTypeName() const override { return kTestEventName; }
    void writeEvent(ruvo::io::OutputStream& out, const ManagedEvent& event) override
    {
        // Always six values, the id and five more, so an event with fewer than five extras comes
        // back padded with zeros.
        for (int i = 0; i < 6; ++i)
            ruvo::io::writeInt32(out, event.getArgument(i));
    }
    std::shared_ptr<ManagedEvent> readEvent(ruvo::io::InputStream& in) override
    {
        // Reads in the order writeEvent wrote: the id, then exactly five more.
        int32_t id = ruvo::io::readInt32(in);
        std::vector<int32_t> more;
        for (int i = 0; i < 5; ++i)
            more.push_back(ruvo::io::readInt32(in));
        return std::make_shared<TestEvent>(id, more);
    }
    void writeHandler(ruvo::io::OutputStream& out, const ManagedEventHandler& handler) override
    {
        auto& h = static_cast<const TestHandler&>(handler);
        // Code position, remaining count, id: readHandler reads them back in exactly this order.
        writeCodePosition(out, reader, h.getCodePosition());
        // The remaining count, not the starting one, so a reloaded handler runs only as often as
        // it had left.
        ruvo::io::writeInt32(out, h.remainingCount());
        ruvo::io::writeInt32(out, h.id);
    }
    std::shared_ptr<ManagedEventHandler> readHandler(ruvo::io::InputStream& in) override
    {
        int32_t code = readCodePosition(in, reader);
        int32_t count = ruvo::io::readInt32(in);
        return std::make_shared<TestHandler>(code, count, ruvo::io::readInt32(in));
    }
    // Counts every state change the manager reports; the first test only needs start to have
    // produced one.
    void onManagerStateChanged() override { ++changes; }

    VyrReader& reader;
    int changes { 0 };
};

// v0..v5 receive the arguments, v8 counts runs of handler A, v7 of handler B (which asks to stop),
// v10 is set behind the wait.
struct Harness {
    explicit Harness(std::function<void(EventScenario&)> extra = nullptr)
    {
        // The command lists v0 to v6, but an event has only six arguments, so v6 receives nothing
        // and stays 0.
        s.command(0x1b3, { EventScenario::variable(0, 0), EventScenario::variable(0, 1), EventScenario::variable(0, 2),
                             EventScenario::variable(0, 3), EventScenario::variable(0, 4), EventScenario::variable(0, 5),
                             EventScenario::variable(0, 6), Op::intValue(4, 5) });
        // waitAt is the offset of the wait, where every handler must return; the v10 = 99 behind
        // it shows execution went past the wait.
        waitAt = s.code().position();
        s.wait().set(10, 99).end();
        s.bind(handlerA).increment(8).ret();
        s.bind(handlerB).command(0x1b1).increment(7).ret();
        // extraAt marks where the optional extra code begins, so a test can start the script there
        // instead of at the top.
        s.bind(extraAt);
        if (extra)
            extra(s);
        s.load();
        type = std::make_shared<TestEventType>(s.reader);
        s.events->registerEventType(type);
        s.holders = { s.events.get() };
    }
    void add(int32_t key, EventScenario::Label label, int32_t id, int32_t count = 0)
    {
        // The label becomes a code offset. The default count of 0 sets no run limit, as the count
        // test shows.
        s.events->addHandler(key, std::make_shared<TestHandler>(int32_t(s.offsetOf(label)), count, id));
    }
    void post(int32_t id, std::vector<int32_t> more = {})
    {
        // Posting and pumping together, so the handler has run by the time post returns.
        s.events->postEvent(std::make_shared<TestEvent>(id, std::move(more)));
        s.pump();
    }

    EventScenario s;
    EventScenario::Label handlerA = s.newLabel();
    EventScenario::Label handlerB = s.newLabel();
    EventScenario::Label extraAt = s.newLabel();
    uint32_t waitAt { 0 };
    std::shared_ptr<TestEventType> type;
};

class EventManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::FakeClock::install(); }
};

}

TEST_F(EventManagerTest, HandlerRunsWithTheArgumentsAndReturnsToTheWait)
{
    Harness h;
    EventScenario& s = h.s;
    h.add(5, h.handlerA, 1);
    s.start();
    EXPECT_EQ(s.events->state(), EventManager::Waiting);
    EXPECT_EQ(s.decoder->state(), Decoder::Executing);
    // Start alone must already have produced at least one state change notice.
    EXPECT_GT(h.type->changes, 0);

    h.post(1, { 12, 13, 14, 15, 16 });
    EXPECT_EQ(s.var(8), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.var(i), i == 0 ? 1 : 11 + i) << i;
    EXPECT_EQ(s.var(6), 0); // a seventh variable operand is evaluated and dropped
    EXPECT_EQ(s.events->state(), EventManager::Waiting);
    // After the handler the code position is back at the wait and nothing is left on the return
    // stack.
    EXPECT_EQ(s.decoder->codeReader().position(), int32_t(h.waitAt));
    EXPECT_TRUE(s.decoder->codeReader().returnStack().empty());

    h.post(3); // nobody takes it
    h.post(1, { 7 });
    EXPECT_EQ(s.var(8), 2);
    EXPECT_EQ(s.var(1), 7);
    // v10 stays 0: neither handled nor unhandled events take execution past the wait.
    EXPECT_EQ(s.var(10), 0);
    EXPECT_TRUE(s.stops.reasons.empty());
}

TEST_F(EventManagerTest, StopRequestEndsTheLoopAfterTheHandlerAndDropsTheQueue)
{
    Harness h;
    EventScenario& s = h.s;
    h.add(1, h.handlerA, 1);
    h.add(2, h.handlerB, 2);
    s.start();
    // Even without a pump, posting already enters handler B; its body runs on the next pump.
    s.events->postEvent(std::make_shared<TestEvent>(2));
    EXPECT_EQ(s.events->state(), EventManager::InHandler);
    s.events->postEvent(std::make_shared<TestEvent>(1)); // queued behind the running handler
    EXPECT_EQ(s.events->queuedEventCount(), 1u);
    s.pump();
    EXPECT_EQ(s.var(7), 1);   // the handler ran to its end
    EXPECT_EQ(s.var(8), 0);   // the queued event was dropped
    EXPECT_EQ(s.var(10), 99); // execution went on behind the wait
    EXPECT_EQ(s.events->state(), EventManager::Stopped);
    // Exactly one stop reason, 1, is recorded for the stop the handler asked for.
    EXPECT_EQ(s.stops.reasons, std::vector<int32_t> { 1 });

    // Stopped: events are lost.
    s.events->postEvent(std::make_shared<TestEvent>(1));
    EXPECT_EQ(s.events->queuedEventCount(), 0u);
}

TEST_F(EventManagerTest, CountLimitsHowOftenAHandlerRuns)
{
    struct Case {
        int32_t count;
        int expectedRuns;
        size_t handlersLeft;
    };
    // Counts 1 and 2 allow that many runs and then remove the handler; 0 and negative counts set
    // no limit, so all three posts run and the handler stays.
    for (Case c : { Case { 1, 1, 0 }, Case { 2, 2, 0 }, Case { 0, 3, 1 }, Case { -4, 3, 1 } }) {
        Harness h;
        h.add(1, h.handlerA, 1, c.count);
        h.s.start();
        for (int i = 0; i < 3; ++i)
            h.post(1);
        EXPECT_EQ(h.s.var(8), c.expectedRuns) << c.count;
        EXPECT_EQ(h.s.events->handlerCount(), c.handlersLeft) << c.count;
    }
}

TEST_F(EventManagerTest, FirstHandlerAndFirstKeyWin)
{
    Harness h;
    EventScenario& s = h.s;
    h.add(7, h.handlerA, 1);
    h.add(7, h.handlerB, 2); // key in use: ignored
    h.add(8, h.handlerB, 1); // also takes events 1, but comes second
    EXPECT_EQ(s.events->handlerCount(), 2u);
    s.start();
    // Event 2 finds no handler: the one with id 2 was never added, because key 7 was already
    // taken.
    h.post(2);
    h.post(1);
    EXPECT_EQ(s.var(7), 0);
    // Event 1 goes to handler A under key 7, the first one added, and B's counter v7 stays 0.
    EXPECT_EQ(s.var(8), 1);
    s.events->removeHandler(7);
    h.post(1); // now the second one takes it, and asks to stop
    EXPECT_EQ(s.var(7), 1);
    EXPECT_EQ(s.events->state(), EventManager::Stopped);
}

TEST_F(EventManagerTest, AutomaticKeysStartOverWhenTheListEmpties)
{
    struct Case {
        const char* name;
        std::function<void(EventManager&, ManagedEventHandler*)> removeLast;
    };
    const Case cases[] = {
        { "key", [](EventManager& m, ManagedEventHandler*) { m.removeHandler(0x40000001); } },
        { "range", [](EventManager& m, ManagedEventHandler*) { m.removeHandlerRange(0x40000000, 0x40000001); } },
        { "object", [](EventManager& m, ManagedEventHandler* h) { m.removeHandlerObject(h); } },
        { "all", [](EventManager& m, ManagedEventHandler*) { m.removeAllHandlers(); } },
    };
    for (const Case& c : cases) {
        Harness h;
        EventManager& m = *h.s.events;
        // Taking a key advances the counter even when the key is never used: 0x40000000 is taken
        // and dropped, the handler gets 0x40000001, and the next take returns 0x40000002.
        EXPECT_EQ(m.takeHandlerKey(), 0x40000000);
        auto handler = std::make_shared<TestHandler>(0, 0, 1);
        m.addHandler(m.takeHandlerKey(), handler);
        EXPECT_EQ(m.takeHandlerKey(), 0x40000002);
        m.removeHandlerRange(5, 4); // first > last: nothing
        EXPECT_EQ(m.handlerCount(), 1u);
        // Each case removes the only handler its own way; whichever way empties the list, the
        // counter goes back to 0x40000000.
        c.removeLast(m, handler.get());
        EXPECT_EQ(m.handlerCount(), 0u) << c.name;
        EXPECT_EQ(m.takeHandlerKey(), 0x40000000) << c.name;
    }
}

TEST_F(EventManagerTest, RemovalCommandWorksInOperandOrder)
{
    Harness h([](EventScenario& s) {
        // Entered as the script's start: removes 3, then 10..12 (a tag 3 without tag 2 does nothing).
        s.command(0x1b2, { Op::intValue(0, 3), Op::intValue(3, 20), Op::intValue(2, 10), Op::intValue(3, 12),
                             Op::intValue(9, 1) })
            .end();
    });
    EventScenario& s = h.s;
    for (int32_t key : { 3, 10, 11, 12, 13, 20 })
        h.add(key, h.handlerA, 1);
    // Starting at extraAt runs only the removal command. Of keys 3, 10, 11, 12, 13 and 20, key 3
    // goes, the tag-3 operand with 20 is ignored, 10 to 12 go, and 13 and 20 remain.
    s.start(s.offsetOf(h.extraAt));
    EXPECT_EQ(s.events->handlerCount(), 2u);
    EXPECT_TRUE(s.events->findHandler(13));
    EXPECT_TRUE(s.events->findHandler(20));
}

TEST_F(EventManagerTest, NativesRemoveHandlersAndRequestTheStop)
{
    EventScenario::Label nativeHandler {};
    Harness h([&](EventScenario& s) {
        int32_t removeKey = s.importNative("3ecf8e27cd708746b271059606be66fb");
        int32_t removeRange = s.importNative("1b7ec99cd454c24781e72c5678536dce");
        int32_t removeAll = s.importNative("4bbdaf54f772874a81395cb216d5b104");
        int32_t stop = s.importNative("5038dae682024641bbf90973f28e4265");
        // The start code removes key 3 and then the range 10 to 12, so of the four keys only 13 is
        // left.
        s.command(2, { EventScenario::callNative(9, removeKey, 1, [](auto& e) { e.pushInt(3); }),
                         EventScenario::callNative(9, removeRange, 2, [](auto& e) { e.pushInt(10).pushInt(12); }) })
            .end();
        nativeHandler = s.newLabel();
        // The handler asks to stop and removes every handler, itself included, yet still runs to
        // its end, so v9 is incremented.
        s.bind(nativeHandler)
            .command(2, { EventScenario::callNative(9, stop, 0, [](auto&) {}),
                            EventScenario::callNative(9, removeAll, 0, [](auto&) {}) })
            .increment(9)
            .ret();
    });
    EventScenario& s = h.s;
    for (int32_t key : { 3, 10, 12, 13 })
        h.add(key, h.handlerA, 1);
    s.start(s.offsetOf(h.extraAt));
    EXPECT_EQ(s.events->handlerCount(), 1u);
    EXPECT_TRUE(s.events->findHandler(13));

    // With the start code's removals done, the handler is placed by hand and the script is started
    // again from the top to reach the wait.
    s.events->removeAllHandlers();
    h.add(20, nativeHandler, 1);
    s.start();
    h.post(1);
    EXPECT_EQ(s.var(9), 1);
    EXPECT_EQ(s.events->handlerCount(), 0u);
    EXPECT_EQ(s.events->state(), EventManager::Stopped);
    // After the stop, execution goes on behind the wait and sets v10.
    EXPECT_EQ(s.var(10), 99);
}

TEST_F(EventManagerTest, EnteringAHandlerWithAFullReturnStackDropsTheOldestPosition)
{
    Harness h;
    EventScenario& s = h.s;
    h.add(1, h.handlerA, 1);
    s.start();
    CodeReader& r = s.decoder->codeReader();
    // Fills the return stack with 64 addresses, 1000 to 1063.
    for (int32_t i = 0; i < 64; ++i)
        r.pushReturnAddress(1000 + i);
    // Entering the handler pushes waitAt; with 64 already there the oldest, 1000, is dropped, so
    // 1001 is at the front and the size stays 64.
    s.events->postEvent(std::make_shared<TestEvent>(1));
    ASSERT_EQ(r.returnStack().size(), 64u);
    EXPECT_EQ(r.returnStack().front(), 1001);
    EXPECT_EQ(r.returnStack().back(), int32_t(h.waitAt));
    s.pump();
    EXPECT_EQ(s.var(8), 1);
    // The handler's return pops waitAt, leaving 63.
    EXPECT_EQ(r.returnStack().size(), 63u);
    EXPECT_EQ(s.events->state(), EventManager::Waiting);
}

TEST_F(EventManagerTest, WaitingCommandInsideAnActiveWaitStopsTheDecoder)
{
    Harness h;
    // The manager is set waiting before the decoder reaches the wait command, so executing that
    // command meets a wait that is already active.
    h.s.events->beginWaiting();
    h.s.decoder->start(int32_t(h.waitAt));
    h.s.pump();
    // The decoder stops with reason 0 and never passes the wait, so v10 stays 0.
    EXPECT_EQ(h.s.stops.reasons, std::vector<int32_t> { 0 });
    EXPECT_EQ(h.s.var(10), 0);
}

TEST_F(EventManagerTest, EventsWaitWhileTheGameIsPaused)
{
    Harness h;
    EventScenario& s = h.s;
    PauseState pause;
    // Only the decoder listens to the pause; the manager's Paused state after the pump follows
    // from it.
    pause.addListener(s.decoder.get());
    h.add(1, h.handlerA, 1);
    s.start();
    pause.pause();
    s.pump();
    EXPECT_EQ(s.events->state(), EventManager::Paused);
    h.post(1);
    h.post(1);
    EXPECT_EQ(s.var(8), 0);
    // Events posted while paused are queued, neither run nor dropped.
    EXPECT_EQ(s.events->queuedEventCount(), 2u);
    pause.resume();
    s.pump();
    EXPECT_EQ(s.var(8), 2); // in arrival order, one after the other
    EXPECT_EQ(s.events->queuedEventCount(), 0u);
}

TEST_F(EventManagerTest, SavedWaitResumesAfterLoading)
{
    for (bool pausedWhenSaved : { false, true }) {
        Harness h;
        EventScenario& s = h.s;
        PauseState pause;
        pause.addListener(s.decoder.get());
        // Key 4 with count 3: one run happens before the save, so the saved record carries two
        // left.
        h.add(4, h.handlerA, 1, 3);
        s.start();
        h.post(1, { 5 });
        if (pausedWhenSaved) {
            pause.pause();
            s.pump();
            // While paused this event, with argument 6, stays queued and is saved along with the
            // queue.
            s.events->postEvent(std::make_shared<TestEvent>(1, std::vector<int32_t> { 6 }));
            EXPECT_EQ(s.events->queuedEventCount(), 1u);
        }
        std::vector<uint8_t> saved = s.save();
        if (pausedWhenSaved) {
            pause.resume();
            s.pump();
        }
        ASSERT_TRUE(s.restore(saved)) << pausedWhenSaved;
        s.pump();
        if (!pausedWhenSaved) {
            EXPECT_EQ(s.var(1), 5);
            EXPECT_EQ(s.events->state(), EventManager::Waiting);
            h.post(1, { 6 });
        }
        // A wait saved while paused and loaded unpaused dispatches its queue at once.
        EXPECT_EQ(s.var(8), 2) << pausedWhenSaved;
        EXPECT_EQ(s.var(1), 6) << pausedWhenSaved;
        // The handler kept its key and its remaining count.
        EXPECT_TRUE(s.events->findHandler(4));
        // This run uses up the count of 3, so the handler is removed while the manager keeps
        // waiting.
        h.post(1);
        EXPECT_EQ(s.var(8), 3) << pausedWhenSaved;
        EXPECT_EQ(s.events->handlerCount(), 0u) << pausedWhenSaved;
        EXPECT_EQ(s.events->state(), EventManager::Waiting) << pausedWhenSaved;
        EXPECT_TRUE(s.stops.reasons.empty());
    }
}

TEST_F(EventManagerTest, BadRecordsFailTheLoad)
{
    Harness h;
    EventScenario& s = h.s;
    h.add(4, h.handlerA, 1);
    s.events->beginWaiting();
    // The saved record therefore holds the handler and no queued event.
    s.events->postEvent(std::make_shared<TestEvent>(9)); // nobody takes it: dropped
    ruvo::io::ByteArrayOutputStream out;
    s.events->save(out);
    const std::vector<uint8_t> good(out.data(), out.data() + out.length());

    auto load = [&](std::vector<uint8_t> bytes) {
        // Every attempt starts from a reset manager, so one load cannot leave state behind for the
        // next.
        s.events->reset();
        ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
        return s.events->load(in);
    };
    EXPECT_TRUE(load(good));
    std::vector<uint8_t> tag = good;
    // A wrong first byte of the record makes load return false.
    tag[0] = 'X';
    EXPECT_FALSE(load(tag));
    std::vector<uint8_t> state = good;
    // The value 4 written into byte 4, where the state sits, makes load return false.
    state[4] = 4;
    EXPECT_FALSE(load(state));
    std::vector<uint8_t> typeName = good;
    typeName[4 + 4 + 1 + 4 + 4 + 4 + 4] = 'X'; // first letter of the handler's type name
    EXPECT_FALSE(load(typeName));
    std::vector<uint8_t> arguments = good;
    arguments[arguments.size() - 6 - 4] = 5; // the argument count (six unbound references follow)
    EXPECT_FALSE(load(arguments));
    // Cuts at 2, 9 and one byte short of the end throw IOFormatException instead of returning
    // false: input that ends early fails by exception.
    for (size_t cut : { size_t(2), size_t(9), good.size() - 1 }) {
        std::vector<uint8_t> shortened(good.begin(), good.begin() + long(cut));
        EXPECT_THROW(load(shortened), ruvo::io::IOFormatException) << cut;
    }
}
