#pragma once

#include <cstddef>

namespace ruvo::core {

class MessageListener;

// A message posted to the main thread (see MessagePump). Every message object lives in the
// message pool (or on the heap when the pool's next slot is taken or it is too large) and is
// destroyed by the pump after delivery, or when its listener dies first.
class Message {
public:
    virtual ~Message() = default;

    // Delivers the message to its listener, on the main thread.
    virtual void dispatch() = 0;
    // The listener the message is addressed to; its messages are dropped when it is destroyed.
    virtual MessageListener* getListener() const = 0;

    static void* operator new(size_t size);
    static void operator delete(void* p);
};

}
