/*
 * Exercises the process-wide message pump and the message pool behind it. Messages are posted
 * through a static call and delivered in order by one process() pass on the singleton. The tests
 * cover messages whose listener is destroyed before delivery, messages posted from inside
 * delivery, a listener that throws, and member-function messages. The pool tests check that
 * allocation tries one slot at a rotating index and otherwise uses the heap. Queue and pool state
 * carry over between tests, so each test delivers or releases everything it adds, and the pool
 * test expects a used count of zero when it starts.
 */
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/MemFunEventListener.h"
#include "core/MessagePool.h"
#include "core/MessagePump.h"
#include "core/TemplateEventMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace ruvo::core;

namespace {

// Appends its name and the event value to a shared log, then runs the optional onEvent hook, which
// tests use to post or throw from inside delivery.
class Recorder final : public ChangeListener {
public:
    Recorder(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void stateChanged(const ChangeEvent& e) override
    {
        // The entry is logged before the hook runs, so a hook that throws still leaves its entry,
        // which the throwing test relies on.
        m_log.push_back(m_name + std::to_string(e.value));
        if (onEvent)
            onEvent(e);
    }
    std::function<void(const ChangeEvent&)> onEvent;

private:
    std::string m_name;
    // Held by reference, so the log must outlive every Recorder that writes to it.
    std::vector<std::string>& m_log;
};

void post(ChangeListener* l, int value)
{
    ChangeEvent e;
    e.value = value;
    // The pump takes the heap message. The throwing test shows that its storage is counted by
    // MessagePool::usedCount until it is delivered or dropped.
    MessagePump::postMessage(new ChangeEventMessage(l, e));
}

void deliver()
{
    MessagePump::getInstance().process();
}

}

TEST(MessagePump, DeadListenerLosesItsMessagesAndOthersKeepTheirOrder)
{
    std::vector<std::string> log;
    Recorder a("a", log);
    auto b = std::make_unique<Recorder>("b", log);
    post(&a, 1);
    post(b.get(), 1);
    post(b.get(), 2);
    post(&a, 2);
    post(b.get(), 3);
    post(&a, 3);
    // b is destroyed while three of its messages are still queued between a's messages.
    b.reset();
    // The dropped entries stay queued (and keep the loop awake) until delivery skips them.
    EXPECT_EQ(MessagePump::getInstance().getWaitTimeMs(0), 0u);
    deliver();
    // None of b's messages reach the freed listener, and a's three keep their posting order.
    EXPECT_EQ(log, (std::vector<std::string> { "a1", "a2", "a3" }));
    EXPECT_EQ(MessagePump::getInstance().getWaitTimeMs(0), InfiniteWaitMs);
}

// Expected order: after a0 is delivered the queue holds b9 and b1. b9 appends a10, b1 appends a2,
// and a10 posts nothing because 10 is not below 3. Then a2, b3 and a4 follow, and a4 ends the
// chain.
TEST(MessagePump, MessagesPostedDuringDeliveryArriveInTheSamePass)
{
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log);
    a.onEvent = [&](const ChangeEvent& e) {
        if (e.value < 3)
            post(&b, e.value + 1);
    };
    b.onEvent = [&](const ChangeEvent& e) { post(&a, e.value + 1); };
    post(&a, 0);
    post(&b, 9);
    deliver();
    // b9 posts a10 before a0's follow-up b1 is queued.
    EXPECT_EQ(log, (std::vector<std::string> { "a0", "b9", "b1", "a10", "a2", "b3", "a4" }));
    // The single pass went on until the queue was empty, including every message added during the
    // pass.
    EXPECT_EQ(MessagePump::pendingCount(), 0u);
}

TEST(MessagePump, ThrowingListenerLosesOnlyItsMessage)
{
    std::vector<std::string> log;
    Recorder a("a", log);
    a.onEvent = [](const ChangeEvent& e) {
        if (e.value == 1)
            throw std::runtime_error("listener failed");
    };
    post(&a, 1);
    post(&a, 2);
    // Taken after both posts, so both messages are counted here.
    size_t used = MessagePool::usedCount();
    EXPECT_THROW(deliver(), std::runtime_error);
    // The exception leaves process(), and only the failed message's storage has been returned. a2
    // is still queued.
    EXPECT_EQ(MessagePool::usedCount(), used - 1);
    deliver();
    EXPECT_EQ(log, (std::vector<std::string> { "a1", "a2" }));
}

namespace {

struct Frame {
    int n;
};

class Owner final : public MemFunEventListener {
public:
    void onFrame(const Frame& f) { seen.push_back(f.n); }
    void onOther(const Frame&) { }
    std::vector<int> seen;
};

class Counter final : public ActionListener {
public:
    // With command {1, 2, 3}, actionPerformed adds 1 + 3 = 4 and onAction adds 100 * 2 = 200,
    // giving the 204 checked below.
    void actionPerformed(const ActionEvent& e) override { sum += e.command[0] + e.command[2]; }
    void onAction(const ActionEvent& e) { sum += 100 * e.command[1]; }
    int sum { 0 };
};

}

TEST(MessagePump, TemplateMessagesCallTheirMembersAndDieWithTheirListener)
{
    Counter counter;
    ActionEvent e { nullptr, 0, { 1, 2, 3 } };
    // This message calls actionPerformed, and the template message on the next line calls the
    // member pointer it was given.
    MessagePump::postMessage(new ActionEventMessage(&counter, e));
    MessagePump::postMessage(new TemplateEventMessage<Counter, ActionEvent>(&counter, &Counter::onAction, e));

    auto owner = std::make_unique<Owner>();
    // The third argument is the owner again. The next check shows that equality ignores it,
    // because a copy with nullptr there compares equal while a different member does not.
    MemFun1InvokerImpl<Owner, Frame> invoker(owner.get(), &Owner::onFrame, owner.get());
    EXPECT_TRUE(invoker.equals(MemFun1InvokerImpl<Owner, Frame>(owner.get(), &Owner::onFrame, nullptr)));
    EXPECT_FALSE(invoker.equals(MemFun1InvokerImpl<Owner, Frame>(owner.get(), &Owner::onOther, nullptr)));
    MessagePump::postMessage(new TemplateMemFunEventMessage<Frame>(invoker, Frame { 7 }));
    deliver();
    EXPECT_EQ(counter.sum, 204);
    EXPECT_EQ(owner->seen, std::vector<int> { 7 });

    MessagePump::postMessage(new TemplateMemFunEventMessage<Frame>(invoker, Frame { 8 }));
    // The owner dies while frame 8 is queued. The entry stays pending, so the wait is 0, and
    // delivery must drop it without calling onFrame.
    owner.reset();
    EXPECT_EQ(MessagePump::getInstance().getWaitTimeMs(0), 0u);
    deliver();
}

namespace {

// The test relies on 128 bytes fitting a pool slot and 129 bytes not fitting one.
struct alignas(8) Blob128 {
    unsigned char bytes[128];
};
struct Blob129 {
    unsigned char bytes[129];
};

}

TEST(MessagePool, OneTryAtTheRotatingIndexThenTheHeap)
{
    ASSERT_EQ(MessagePool::usedCount(), 0u);
    void* big = MessagePool::allocate(sizeof(Blob129));
    EXPECT_FALSE(MessagePool::contains(big));
    MessagePool::release(big);

    // Each slot allocation takes the slot at nextIndex and advances the index modulo SlotCount, so
    // SlotCount allocations bring the index back to start.
    size_t start = MessagePool::nextIndex();
    std::vector<void*> slots;
    for (size_t i = 0; i < MessagePool::SlotCount; ++i) {
        slots.push_back(MessagePool::allocate(sizeof(Blob128)));
        ASSERT_TRUE(MessagePool::contains(slots.back()));
        EXPECT_EQ(MessagePool::slotOf(slots.back()), (start + i) % MessagePool::SlotCount);
    }
    EXPECT_EQ(MessagePool::nextIndex(), start);

    // Every slot is now taken, so this small request comes from the heap.
    void* heap = MessagePool::allocate(16);
    EXPECT_FALSE(MessagePool::contains(heap));
    // Freeing another slot does not help: only the slot at the index is tried.
    MessagePool::release(slots[5]);
    void* heap2 = MessagePool::allocate(16);
    EXPECT_FALSE(MessagePool::contains(heap2));
    // slots[0] sits at the current index (start), so it is reused and the index moves on by one.
    MessagePool::release(slots[0]);
    void* again = MessagePool::allocate(16);
    EXPECT_EQ(again, slots[0]);
    EXPECT_EQ(MessagePool::nextIndex(), (start + 1) % MessagePool::SlotCount);

    for (void* p : { heap, heap2, again })
        MessagePool::release(p);
    // slots[0] came back as again and slots[5] was already released, so both are skipped here.
    for (size_t i = 1; i < slots.size(); ++i)
        if (i != 5)
            MessagePool::release(slots[i]);
    EXPECT_EQ(MessagePool::usedCount(), 0u);
}
