#include "core/MessagePump.h"

#include "core/InputWaiter.h"
#include "core/Message.h"

#include <atomic>
#include <deque>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <vector>

namespace ruvo::core {

namespace {

// The queue state. The lock and the plain fields are constant-initialised and trivially
// destructible, so posting and removal stay safe while static destruction runs; the deque itself
// is created on first use and freed by the teardown below.
constinit std::mutex s_queueLock;
constinit std::deque<Message*>* s_queue = nullptr;
constinit bool s_alive = false;
constinit InputWaiter* s_waker = nullptr;
std::thread::id s_loopThread;
constinit std::atomic<MessagePump::PostRefusal> s_refusal = nullptr;

// Destroys the queued messages at exit, after the pump. They are destroyed outside the lock: a
// message's destructor may destroy a listener, which removes its own messages.
struct QueueTeardown {
    ~QueueTeardown()
    {
        std::deque<Message*> left;
        {
            std::lock_guard lock(s_queueLock);
            left.swap(*s_queue);
            delete s_queue;
            s_queue = nullptr;
            s_alive = false;
            s_waker = nullptr;
        }
        for (Message* m : left)
            delete m;
    }
};

void ensureQueue()
{
    static bool created = [] {
        {
            std::lock_guard lock(s_queueLock);
            s_queue = new std::deque<Message*>;
            s_alive = true;
        }
        static QueueTeardown teardown;
        return true;
    }();
    (void)created;
}

}

MessagePump& MessagePump::getInstance()
{
    ensureQueue();
    static MessagePump pump;
    return pump;
}

void MessagePump::postMessage(Message* message)
{
    // Owned from here on: a queue that cannot grow frees the message instead of losing it.
    std::unique_ptr<Message> owned(message);
    if (!owned)
        return;
    if (PostRefusal refuses = s_refusal.load(std::memory_order_relaxed); refuses && refuses(*owned))
        throw std::bad_alloc();
    ensureQueue();
    std::lock_guard lock(s_queueLock);
    if (!s_alive)
        return;
    s_queue->push_back(owned.get());
    owned.release();
    // Waking under the lock keeps the waiter alive: the loop clears it under the same lock.
    if (s_waker && std::this_thread::get_id() != s_loopThread)
        s_waker->wake();
}

void MessagePump::setPostRefusal(PostRefusal refusal)
{
    s_refusal.store(refusal, std::memory_order_relaxed);
}

void MessagePump::removeMessagesOf(MessageListener* listener)
{
    std::vector<Message*> removed;
    {
        std::lock_guard lock(s_queueLock);
        if (!s_alive)
            return;
        for (Message*& m : *s_queue) {
            if (m && m->getListener() == listener) {
                removed.push_back(m);
                m = nullptr;
            }
        }
    }
    for (Message* m : removed)
        delete m;
}

void MessagePump::setWakeTarget(InputWaiter* waiter)
{
    ensureQueue();
    std::lock_guard lock(s_queueLock);
    s_waker = waiter;
    s_loopThread = waiter ? std::this_thread::get_id() : std::thread::id();
}

size_t MessagePump::pendingCount()
{
    std::lock_guard lock(s_queueLock);
    return s_alive ? s_queue->size() : 0;
}

uint32_t MessagePump::getWaitTimeMs(ClockTime)
{
    return pendingCount() ? 0 : InfiniteWaitMs;
}

bool MessagePump::process()
{
    for (;;) {
        Message* front;
        {
            std::lock_guard lock(s_queueLock);
            if (!s_alive || s_queue->empty())
                return true;
            front = s_queue->front();
            s_queue->pop_front();
        }
        if (!front)
            continue;
        std::unique_ptr<Message> message(front);
        message->dispatch();
    }
}

}
