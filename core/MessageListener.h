#pragma once

namespace ruvo::core {

// The base of everything that receives posted messages. Destroying a listener drops the messages
// still queued for it, so none reaches a dead listener.
class MessageListener {
public:
    virtual ~MessageListener();

protected:
    MessageListener() = default;
    MessageListener(const MessageListener&) = default;
    MessageListener& operator=(const MessageListener&) = default;

    // Drops every message queued for this listener so far.
    void removePendingMessages();
};

}
