#pragma once

#include "core/Message.h"
#include "core/MessageListener.h"

#include <cstdint>

namespace ruvo::core {

// A widget was activated: a button pressed, an item chosen.
struct ActionEvent {
    void* source { nullptr };
    int32_t id { 0 }; // always 0
    int32_t command[3] {}; // chosen by the source's owner
};

class ActionListener : public MessageListener {
public:
    virtual void actionPerformed(const ActionEvent& event) = 0;
};

class ActionEventMessage final : public Message {
public:
    ActionEventMessage(ActionListener* listener, const ActionEvent& event)
        : m_listener(listener)
        , m_event(event)
    {
    }

    void dispatch() override { m_listener->actionPerformed(m_event); }
    MessageListener* getListener() const override { return m_listener; }

private:
    ActionListener* m_listener;
    ActionEvent m_event;
};

}
