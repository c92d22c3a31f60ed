/*
 * Keeps a nesting pause count and announces only the moves into and out of the paused state. Each
 * announcement posts one message per registered listener through the message pump, so listener
 * code runs later and never inside pause() or resume().
 */
#include "scenario/PauseState.h"

#include "core/MessagePump.h"
#include "core/TemplateEventMessage.h"

#include <algorithm>

namespace tyr {

void PauseState::addListener(PauseListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void PauseState::pause()
{
    // The post-increment tests the old value. From 0 to 1 the pause is announced; a second pause,
    // from 1 to 2, only counts.
    if (m_count++ == 0)
        notifyListeners(&PauseListener::onPause, { this, PauseEvent::Pause });
}

void PauseState::resume()
{
    if (m_count-- == 1)
        notifyListeners(&PauseListener::onResume, { this, PauseEvent::Resume });
}

void PauseState::notifyListeners(Member member, const PauseEvent& event)
{
    using Message = ruvo::core::TemplateEventMessage<PauseListener, PauseEvent>;
    for (auto* listener : m_listeners) {
        if (listener)
            ruvo::core::MessagePump::postMessage(new Message(listener, member, event));
    }
}

}
