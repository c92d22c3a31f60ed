/*
 * Maps each mouse message to an event kind and a listener slot through routeFor. It fills the
 * event's position, key flags and wheel delta from the message's words, then dispatches it through
 * the list given by setListenerList.
 */
#include "core/WindowMouseSdl.h"

#include "core/ListenerList.h"
#include "core/Window.h"
#include "core/WindowMouseListener.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

namespace {

using Slot = void (WindowMouseListener::*)(WindowMouseEvent&);

struct Route {
    int kind;
    Slot slot;
};

// Double-clicks map to the same down events as single presses; unlisted messages return false and
// pass on.
bool routeFor(uint32_t message, Route& route)
{
    switch (message) {
    case WM_MOUSEMOVE: route = { WindowMouseEvent::Move, &WindowMouseListener::onMouseMove }; return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: route = { WindowMouseEvent::LeftDown, &WindowMouseListener::onLeftDown }; return true;
    case WM_LBUTTONUP: route = { WindowMouseEvent::LeftUp, &WindowMouseListener::onLeftUp }; return true;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: route = { WindowMouseEvent::RightDown, &WindowMouseListener::onRightDown }; return true;
    case WM_RBUTTONUP: route = { WindowMouseEvent::RightUp, &WindowMouseListener::onRightUp }; return true;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: route = { WindowMouseEvent::MiddleDown, &WindowMouseListener::onMiddleDown }; return true;
    case WM_MBUTTONUP: route = { WindowMouseEvent::MiddleUp, &WindowMouseListener::onMiddleUp }; return true;
    case WM_MOUSEWHEEL: route = { WindowMouseEvent::Wheel, &WindowMouseListener::onWheel }; return true;
    case WM_MOUSELEAVE: route = { WindowMouseEvent::Leave, &WindowMouseListener::onMouseLeave }; return true;
    default: return false;
    }
}

}

WindowMouseSdl::WindowMouseSdl(Window& window)
    : m_raw(findRawWindow(window))
{
    if (m_raw)
        m_raw->addRawListener(this);
}

WindowMouseSdl::~WindowMouseSdl()
{
    if (m_raw)
        m_raw->removeRawListener(this);
}

void WindowMouseSdl::getCursorPos(int32_t& x, int32_t& y)
{
    // Zeroed first, so callers get 0, 0 when there is no raw window.
    x = 0;
    y = 0;
    if (m_raw)
        m_raw->getCursorPos(x, y);
}

intptr_t WindowMouseSdl::onMessage(WindowSdlRaw& window, const WindowMessage& message, bool& consumed)
{
    Route route;
    if (!m_listeners || !routeFor(message.message, route)) {
        consumed = false;
        return 0;
    }
    WindowMouseEvent event;
    event.kind = route.kind;
    // Only the wheel position is converted from screen to client coordinates.
    if (route.kind == WindowMouseEvent::Wheel) {
        event.x = lowWordSigned(message.lParam);
        event.y = highWordSigned(message.lParam);
        window.screenToClient(event.x, event.y);
        event.keyFlags = static_cast<int>(message.wParam & 0xFFFF);
        // The delta is the high word as a signed value: a high word of 0xFF88 gives -120, one
        // notch toward the user.
        event.wheelDelta = highWordSigned(static_cast<int64_t>(message.wParam));
    } else if (route.kind != WindowMouseEvent::Leave) {
        event.x = lowWordSigned(message.lParam);
        event.y = highWordSigned(message.lParam);
        event.keyFlags = static_cast<int>(message.wParam & 0xFFFF);
    }
    m_listeners->dispatch(route.slot, event);
    consumed = event.consumed;
    return 0;
}

}
