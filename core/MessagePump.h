#pragma once

#include "core/MainLoopTimeWaitObject.h"

#include <cstddef>

namespace ruvo::core {

class InputWaiter;
class Message;
class MessageListener;

// The posted-message queue and its pump, a wait object of the main loop. Any thread may post;
// delivery happens on the main thread in posting order, outside the queue's lock, so a listener
// may post while it handles a message. The queue is created on first use and torn down at
// process exit, destroying what is still queued; from then on posted messages are destroyed
// unseen.
class MessagePump final : public MainLoopTimeWaitObject {
public:
    static MessagePump& getInstance();

    // Takes ownership of the message. When a main loop runs and the caller is another thread,
    // the loop is woken. A queue that cannot take the message (no memory) frees it and throws.
    static void postMessage(Message* message);
    // Test seam: a check made on every posted message; true refuses it as a queue without memory
    // does (the message is freed, std::bad_alloc thrown). None by default.
    using PostRefusal = bool (*)(const Message& message);
    static void setPostRefusal(PostRefusal refusal);
    // Destroys every queued message addressed to the listener. The MessageListener destructor
    // calls it.
    static void removeMessagesOf(MessageListener* listener);

    // The main loop sets its waiter here while it runs (null when it stops), together with the
    // thread it runs on.
    static void setWakeTarget(InputWaiter* waiter);

    // Queued entries, including those already dropped but not yet skipped by delivery.
    static size_t pendingCount();

    // 0 while anything is queued, InfiniteWaitMs otherwise.
    uint32_t getWaitTimeMs(ClockTime now) override;
    // Delivers until the queue is empty, including messages posted meanwhile. Never ends the loop.
    // A message whose dispatch throws is destroyed and the exception passes on.
    bool process() override;

private:
    MessagePump() = default;
};

}
