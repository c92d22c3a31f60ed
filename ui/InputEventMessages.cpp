/*
 * Runs the dispatch step of the posted input messages. Each message holds a listener and its own
 * copy of the event. When the message pump runs the message, it calls the listener method that
 * matches the event's type or kind.
 */
#include "ui/InputEventMessages.h"

namespace ruvo::imagecompo {

void MouseEventMessage::dispatch()
{
    MouseListener& l = *m_listener;
    switch (m_event.type) {
    case MouseEvent::Entered: l.mouseEntered(m_event); break;
    // Left is the pointer leaving the component, so it goes to mouseExited, not to a left-button
    // handler.
    case MouseEvent::Left: l.mouseExited(m_event); break;
    case MouseEvent::LeftClick: l.leftClicked(m_event); break;
    case MouseEvent::LeftPress: l.leftPressed(m_event); break;
    case MouseEvent::LeftRelease: l.leftReleased(m_event); break;
    case MouseEvent::RightClick: l.rightClicked(m_event); break;
    case MouseEvent::RightPress: l.rightPressed(m_event); break;
    case MouseEvent::RightRelease: l.rightReleased(m_event); break;
    case MouseEvent::MiddleClick: l.middleClicked(m_event); break;
    case MouseEvent::MiddlePress: l.middlePressed(m_event); break;
    case MouseEvent::MiddleRelease: l.middleReleased(m_event); break;
    case MouseEvent::Move: l.mouseMoved(m_event); break;
    case MouseEvent::Unused: l.unusedMouseEvent(m_event); break;
    case MouseEvent::Wheel: l.wheelMoved(m_event); break;
    // Type values outside the enumeration reach no handler.
    default: break;
    }
}

void KeyEventMessage::dispatch()
{
    switch (m_event.kind) {
    case KeyEvent::Pressed: m_listener->keyPressed(m_event); break;
    case KeyEvent::Released: m_listener->keyReleased(m_event); break;
    case KeyEvent::Typed: m_listener->keyTyped(m_event); break;
    default: break;
    }
}

void FocusEventMessage::dispatch()
{
    // Any kind other than Gained is delivered as focusLost.
    if (m_event.kind == FocusEvent::Gained)
        m_listener->focusGained(m_event);
    else
        m_listener->focusLost(m_event);
}

// Every message of one routing shares one args record, so handled set by an earlier message skips
// this one. The sender is rewritten before each delivery, so every listener sees the component
// whose list it was taken from.
void RoutedEventMessage::dispatch()
{
    if (m_args->handled)
        return;
    m_args->sender = m_sender;
    (m_listener->*m_slot)(*m_args);
}

}
