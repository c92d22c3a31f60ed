#pragma once

#include "core/Message.h"
#include "core/MessageListener.h"

#include <memory>

namespace ruvo::core {

// The message-listener part of an object whose member functions receive posted events through
// invokers; its pending messages are dropped when it dies.
class MemFunEventListener : public MessageListener {
};

// A bound member function taking an event, kept by value.
template<typename Event>
class MemFun1InvokerBase {
public:
    virtual ~MemFun1InvokerBase() = default;
    virtual void invoke(const Event& event) const = 0;
    // False when the invoker is bound to no object.
    virtual bool hasObject() const = 0;
    // Same class, same object, same member function.
    virtual bool equals(const MemFun1InvokerBase& other) const = 0;
    // The listener that messages for this invoker are addressed to.
    virtual MessageListener* getListener() const = 0;
    virtual std::unique_ptr<MemFun1InvokerBase> clone() const = 0;
};

template<typename Object, typename Event>
class MemFun1InvokerImpl final : public MemFun1InvokerBase<Event> {
public:
    using Member = void (Object::*)(const Event&);

    MemFun1InvokerImpl(Object* object, Member member, MessageListener* listener)
        : m_object(object)
        , m_member(member)
        , m_listener(listener)
    {
    }

    void invoke(const Event& event) const override { (m_object->*m_member)(event); }
    bool hasObject() const override { return m_object != nullptr; }
    bool equals(const MemFun1InvokerBase<Event>& other) const override
    {
        auto* o = dynamic_cast<const MemFun1InvokerImpl*>(&other);
        return o && o->m_object == m_object && o->m_member == m_member;
    }
    MessageListener* getListener() const override { return m_listener; }
    std::unique_ptr<MemFun1InvokerBase<Event>> clone() const override
    {
        return std::make_unique<MemFun1InvokerImpl>(*this);
    }

private:
    Object* m_object;
    Member m_member;
    MessageListener* m_listener;
};

// A posted message that calls a copy of an invoker with a copy of an event.
template<typename Event>
class TemplateMemFunEventMessage final : public Message {
public:
    TemplateMemFunEventMessage(const MemFun1InvokerBase<Event>& invoker, const Event& event)
        : m_invoker(invoker.clone())
        , m_event(event)
    {
    }

    void dispatch() override { m_invoker->invoke(m_event); }
    MessageListener* getListener() const override { return m_invoker->getListener(); }

private:
    std::unique_ptr<MemFun1InvokerBase<Event>> m_invoker;
    Event m_event;
};

}
