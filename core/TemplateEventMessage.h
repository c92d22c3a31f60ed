#pragma once

#include "core/Message.h"

namespace ruvo::core {

// A posted message that calls one member function of its listener with a copy of an event.
// Listener must derive from MessageListener.
template<typename Listener, typename Event>
class TemplateEventMessage final : public Message {
public:
    using Member = void (Listener::*)(const Event&);

    TemplateEventMessage(Listener* listener, Member member, const Event& event)
        : m_listener(listener)
        , m_member(member)
        , m_event(event)
    {
    }

    void dispatch() override { (m_listener->*m_member)(m_event); }
    MessageListener* getListener() const override { return m_listener; }

private:
    Listener* m_listener;
    Member m_member;
    Event m_event;
};

}
