/*
 * Turns raw SDL window messages into keyboard events. The constructor registers with the window's
 * raw side. onMessage sorts key, focus and character messages and dispatches them through the list
 * given by setListenerList. handleCharacter remembers the last UTF-16 unit, so a surrogate pair
 * reaches listeners as one Character event. Until a list is set every message passes on, and
 * without a raw window no message arrives at all. isKeyDown asks the platform directly and needs
 * no window.
 */
#include "core/WindowKeyboardSdl.h"

#include "core/ListenerList.h"
#include "core/Window.h"
#include "core/WindowKeyboardListener.h"
#include "platform/SdlKeyMap.h"
#include "platform/Utf.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

WindowKeyboardSdl::WindowKeyboardSdl(Window& window)
    : m_raw(findRawWindow(window))
{
    // m_raw is null when the window has no SDL raw side, and the object then receives no messages.
    if (m_raw)
        m_raw->addRawListener(this);
}

WindowKeyboardSdl::~WindowKeyboardSdl()
{
    if (m_raw)
        m_raw->removeRawListener(this);
}

bool WindowKeyboardSdl::isKeyDown(uint32_t virtualKey)
{
    // Reads the platform's key state, not anything gathered from this window's messages.
    return platform::isVirtualKeyDown(virtualKey);
}

bool WindowKeyboardSdl::handleCharacter(char16_t unit, bool repeat)
{
    int code = unit;
    // Only a low unit that directly follows a high one is combined; a low unit after anything else
    // goes out as its own value.
    if (platform::isHighSurrogate(m_previousUnit) && platform::isLowSurrogate(unit))
        code = static_cast<int>(platform::combineSurrogates(m_previousUnit, unit));
    // Every unit is remembered, so of two high units in a row the first is dropped.
    m_previousUnit = unit;
    // A high unit waits for its partner and reports consumed without dispatching anything.
    if (platform::isHighSurrogate(unit))
        return true;
    WindowKeyboardEvent event;
    event.kind = WindowKeyboardEvent::Character;
    event.code = code;
    event.repeat = repeat;
    m_listeners->dispatch(&WindowKeyboardListener::onChar, event);
    return event.consumed;
}

intptr_t WindowKeyboardSdl::onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed)
{
    // Until setListenerList runs, every message passes on unhandled.
    if (!m_listeners) {
        consumed = false;
        return 0;
    }
    WindowKeyboardEvent event;
    void (WindowKeyboardListener::*slot)(WindowKeyboardEvent&) = nullptr;
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        event.kind = WindowKeyboardEvent::Key;
        event.code = static_cast<int>(message.wParam);
        event.down = message.message == WM_KEYDOWN;
        // Only a key-down with the previous-down bit set counts as a repeat; key-ups never repeat.
        event.repeat = event.down && (message.lParam & KEY_LPARAM_PREVIOUS_DOWN);
        slot = &WindowKeyboardListener::onKey;
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // wParam names the other window of the focus change; a change within this window passes on.
        if (message.wParam != 0 && message.wParam == window.windowId()) {
            consumed = false;
            return 0;
        }
        event.kind = message.message == WM_SETFOCUS ? WindowKeyboardEvent::FocusGained : WindowKeyboardEvent::FocusLost;
        slot = message.message == WM_SETFOCUS ? &WindowKeyboardListener::onFocusGained : &WindowKeyboardListener::onFocusLost;
        break;
    case WM_CHAR:
        // WM_CHAR is consumed only when a listener consumed the character, while WM_IME_CHAR below
        // is consumed whatever the listeners did.
        consumed = handleCharacter(static_cast<char16_t>(message.wParam), message.lParam & KEY_LPARAM_PREVIOUS_DOWN);
        return 0;
    case WM_IME_CHAR:
        handleCharacter(static_cast<char16_t>(message.wParam), message.lParam & KEY_LPARAM_PREVIOUS_DOWN);
        consumed = true;
        return 0;
    default:
        consumed = false;
        return 0;
    }
    m_listeners->dispatch(slot, event);
    consumed = event.consumed;
    return 0;
}

}
