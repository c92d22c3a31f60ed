#pragma once

#include "core/Message.h"
#include "core/MessageListener.h"

#include <cstdint>

namespace ruvo::core {

// A value or a state changed. The meaning of what and value is fixed by the source.
struct ChangeEvent {
    void* source { nullptr };
    int32_t id { 0 }; // always 0
    int32_t what { 0 };
    int32_t value { 0 };
};

class ChangeListener : public MessageListener {
public:
    virtual void stateChanged(const ChangeEvent& event) = 0;
};

class ChangeEventMessage final : public Message {
public:
    ChangeEventMessage(ChangeListener* listener, const ChangeEvent& event)
        : m_listener(listener)
        , m_event(event)
    {
    }

    void dispatch() override { m_listener->stateChanged(m_event); }
    MessageListener* getListener() const override { return m_listener; }

private:
    ChangeListener* m_listener;
    ChangeEvent m_event;
};

}
