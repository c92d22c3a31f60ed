#include "ui/InputEventMessages.h"

namespace ruvo::imagecompo {

void MouseEventMessage::dispatch()
{
    using Slot = void (MouseListener::*)(const MouseEvent&);
    static constexpr Slot slots[] = {
        &MouseListener::mouseEntered,
        &MouseListener::mouseExited,
        &MouseListener::leftClicked,
        &MouseListener::leftPressed,
        &MouseListener::leftReleased,
        &MouseListener::rightClicked,
        &MouseListener::rightPressed,
        &MouseListener::rightReleased,
        &MouseListener::middleClicked,
        &MouseListener::middlePressed,
        &MouseListener::middleReleased,
        &MouseListener::mouseMoved,
        &MouseListener::unusedMouseEvent,
        &MouseListener::wheelMoved,
    };
    if (m_event.type >= 0 && m_event.type < static_cast<int>(std::size(slots)))
        (m_listener->*slots[m_event.type])(m_event);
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
    if (m_event.kind == FocusEvent::Gained)
        m_listener->focusGained(m_event);
    else
        m_listener->focusLost(m_event);
}

void RoutedEventMessage::dispatch()
{
    if (m_args->handled)
        return;
    m_args->sender = m_sender;
    (m_listener->*m_slot)(*m_args);
}

}
