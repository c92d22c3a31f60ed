#pragma once

#include "core/Message.h"
#include "ui/InputListeners.h"

#include <memory>

namespace ruvo::imagecompo {

// Delivers a MouseEvent to the listener handler of its type.
class MouseEventMessage final : public core::Message {
public:
    MouseEventMessage(MouseListener* listener, const MouseEvent& event)
        : m_listener(listener)
        , m_event(event)
    {
    }
    void dispatch() override;
    core::MessageListener* getListener() const override { return m_listener; }

private:
    MouseListener* m_listener;
    MouseEvent m_event;
};

// Delivers a KeyEvent to keyPressed, keyReleased or keyTyped by its kind.
class KeyEventMessage final : public core::Message {
public:
    KeyEventMessage(KeyListener* listener, const KeyEvent& event)
        : m_listener(listener)
        , m_event(event)
    {
    }
    void dispatch() override;
    core::MessageListener* getListener() const override { return m_listener; }

private:
    KeyListener* m_listener;
    KeyEvent m_event;
};

class FocusEventMessage final : public core::Message {
public:
    FocusEventMessage(FocusListener* listener, InputableComponent* component, int kind)
        : m_listener(listener)
        , m_event { component, kind }
    {
    }
    void dispatch() override;
    core::MessageListener* getListener() const override { return m_listener; }

private:
    FocusListener* m_listener;
    FocusEvent m_event;
};

// One delivery of a routing: calls the slot unless an earlier listener set handled; the sender is
// the component whose list the listener came from.
class RoutedEventMessage final : public core::Message {
public:
    RoutedEventMessage(RoutedMouseEventListener* listener, RoutedSlot slot, std::shared_ptr<RoutedEventArgs> args,
        InputableComponent* sender)
        : m_listener(listener)
        , m_slot(slot)
        , m_args(std::move(args))
        , m_sender(sender)
    {
    }
    void dispatch() override;
    core::MessageListener* getListener() const override { return m_listener; }

private:
    RoutedMouseEventListener* m_listener;
    RoutedSlot m_slot;
    std::shared_ptr<RoutedEventArgs> m_args;
    InputableComponent* m_sender;
};

}
