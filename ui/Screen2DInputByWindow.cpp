/*
 * Connects a window's mouse and keyboard parts to the screen's input listeners. Attaching
 * registers this object with both parts, and detaching or destruction unregisters it. Pointer
 * events are mapped from client to screen coordinates through the view rectangle and screen size
 * that the derived class supplies. Keys and characters go to the listeners in order until one
 * handles them. The pointer-inside and active flags keep leave, activate and deactivate from
 * repeating. Each dispatch works on a copy of the listener list, so listeners may add or remove
 * listeners from inside a callback.
 */
#include "ui/Screen2DInputByWindow.h"

#include "core/Window.h"
#include "core/WindowKeyboard.h"
#include "core/WindowMouse.h"
#include "ui/Screen2DInputListener.h"

#include <algorithm>

namespace ruvo::screen2d {

using imagecompo::Point;
using imagecompo::Rect;

Screen2DInputByWindow::Screen2DInputByWindow(std::shared_ptr<core::Window> window)
{
    attach(std::move(window));
}

Screen2DInputByWindow::~Screen2DInputByWindow()
{
    // Unregisters from the parts, so they stop calling into a destroyed object.
    detach();
}

void Screen2DInputByWindow::detach()
{
    // The casts pick the listener base that each part takes. The screen listeners stay registered.
    if (m_mouse)
        m_mouse->removeListener(static_cast<core::WindowMouseListener*>(this));
    if (m_keyboard)
        m_keyboard->removeListener(static_cast<core::WindowKeyboardListener*>(this));
    m_mouse.reset();
    m_keyboard.reset();
    m_window.reset();
}

void Screen2DInputByWindow::attach(std::shared_ptr<core::Window> window)
{
    // Detaching first means a second attach never leaves this registered with the old window's
    // parts.
    detach();
    m_window = std::move(window);
    // Stays detached: the pointer reads 0, 0 and no key is down.
    if (!m_window)
        return;
    m_mouse = m_window->findPart<core::WindowMouse>();
    m_keyboard = m_window->findPart<core::WindowKeyboard>();
    if (m_mouse)
        m_mouse->addListener(static_cast<core::WindowMouseListener*>(this));
    if (m_keyboard)
        m_keyboard->addListener(static_cast<core::WindowKeyboardListener*>(this));
}

void Screen2DInputByWindow::addListener(Screen2DInputListener* listener)
{
    // Null and duplicates are ignored, so each listener is called at most once per event.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void Screen2DInputByWindow::removeListener(Screen2DInputListener* listener)
{
    // Removing a listener that was never added does nothing.
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end())
        m_listeners.erase(it);
}

Point Screen2DInputByWindow::getPointerPosition()
{
    int32_t x = 0;
    int32_t y = 0;
    if (m_mouse)
        m_mouse->getCursorPos(x, y);
    return { x, y };
}

bool Screen2DInputByWindow::isKeyDown(uint32_t virtualKey)
{
    return m_keyboard && m_keyboard->isKeyDown(virtualKey);
}

Point Screen2DInputByWindow::windowToScreen(int32_t x, int32_t y)
{
    Rect view = getViewRect();
    Point size = getScreenSize();
    if (view.isEmpty())
        return { 0, 0 };
    // Example: view {80, 60, 1280, 960} over a 640 x 480 screen maps client (720, 540) to ((720 -
    // 80) * 640 / 1280, (540 - 60) * 480 / 960) = (320, 240).
    return { int32_t((int64_t(x) - view.x) * size.x / view.width), int32_t((int64_t(y) - view.y) * size.y / view.height) };
}

Point Screen2DInputByWindow::screenToWindow(int32_t x, int32_t y)
{
    Rect view = getViewRect();
    Point size = getScreenSize();
    // With no screen size every point maps to the view's origin. Otherwise this is the inverse
    // mapping: (320, 240) in the example above gives back (720, 540).
    if (size.x <= 0 || size.y <= 0)
        return { view.x, view.y };
    return { int32_t(int64_t(x) * view.width / size.x + view.x), int32_t(int64_t(y) * view.height / size.y + view.y) };
}

bool Screen2DInputByWindow::isInsideScreen(Point p)
{
    Point size = getScreenSize();
    return p.x >= 0 && p.x < size.x && p.y >= 0 && p.y < size.y;
}

Screen2DInputByWindow::ClampedPoint Screen2DInputByWindow::windowToScreenClamped(int32_t x, int32_t y)
{
    Point size = getScreenSize();
    Point p = windowToScreen(x, y);
    // Each axis is clamped to 0 .. size - 1 on its own, and clamped is set when either axis moved.
    ClampedPoint out { p.x, p.y, false };
    if (out.x < 0) {
        out.x = 0;
        out.clamped = true;
    } else if (out.x >= size.x) {
        out.x = size.x - 1;
        out.clamped = true;
    }
    if (out.y < 0) {
        out.y = 0;
        out.clamped = true;
    } else if (out.y >= size.y) {
        out.y = size.y - 1;
        out.clamped = true;
    }
    return out;
}

template<typename F>
void Screen2DInputByWindow::forEachListener(F&& f)
{
    // Iterates over a copy, and skips any listener that an earlier callback removed.
    std::vector<Screen2DInputListener*> listeners = m_listeners;
    for (Screen2DInputListener* l : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), l) != m_listeners.end())
            f(*l);
    }
}

bool Screen2DInputByWindow::viewUsable()
{
    Point size = getScreenSize();
    return !getViewRect().isEmpty() && size.x > 0 && size.y > 0;
}

void Screen2DInputByWindow::leave()
{
    m_pointerInside = false;
    forEachListener([](Screen2DInputListener& l) { l.mouseLeave(); });
}

void Screen2DInputByWindow::onMouseMove(core::WindowMouseEvent& event)
{
    // While the view is unusable, events are dropped and the inside flag is left as it was.
    if (!viewUsable())
        return;
    Point p = windowToScreen(event.x, event.y);
    if (isInsideScreen(p)) {
        m_pointerInside = true;
        int buttons = event.keyFlags;
        forEachListener([&](Screen2DInputListener& l) { l.mouseMove(p.x, p.y, buttons); });
    } else if (m_pointerInside) {
        leave();
    }
}

template<typename F>
void Screen2DInputByWindow::clampedEvent(const core::WindowMouseEvent& event, F&& deliver)
{
    if (!viewUsable())
        return;
    ClampedPoint p = windowToScreenClamped(event.x, event.y);
    int buttons = event.keyFlags;
    // An outside press first moves the pointer to the edge point, so listeners see the press where
    // the pointer is.
    if (p.clamped) {
        m_pointerInside = true;
        forEachListener([&](Screen2DInputListener& l) { l.mouseMove(p.x, p.y, buttons); });
    }
    forEachListener([&](Screen2DInputListener& l) { deliver(l, p.x, p.y, buttons); });
    // The inside flag was just set, so every clamped event ends with a leave.
    if (p.clamped && m_pointerInside)
        leave();
}

void Screen2DInputByWindow::onLeftDown(core::WindowMouseEvent& e)
{
    // Only presses pass the event's flag; releases do not.
    clampedEvent(e, [&](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.leftDown(x, y, b, e.flag); });
}

void Screen2DInputByWindow::onLeftUp(core::WindowMouseEvent& e)
{
    clampedEvent(e, [](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.leftUp(x, y, b); });
}

void Screen2DInputByWindow::onRightDown(core::WindowMouseEvent& e)
{
    clampedEvent(e, [&](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.rightDown(x, y, b, e.flag); });
}

void Screen2DInputByWindow::onRightUp(core::WindowMouseEvent& e)
{
    clampedEvent(e, [](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.rightUp(x, y, b); });
}

void Screen2DInputByWindow::onMiddleDown(core::WindowMouseEvent& e)
{
    clampedEvent(e, [&](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.middleDown(x, y, b, e.flag); });
}

void Screen2DInputByWindow::onMiddleUp(core::WindowMouseEvent& e)
{
    clampedEvent(e, [](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.middleUp(x, y, b); });
}

void Screen2DInputByWindow::onWheel(core::WindowMouseEvent& e)
{
    // Copied into the callback, which is called once per listener.
    int delta = e.wheelDelta;
    clampedEvent(e, [delta](Screen2DInputListener& l, int32_t x, int32_t y, int b) { l.wheel(x, y, b, delta); });
}

void Screen2DInputByWindow::onMouseLeave(core::WindowMouseEvent&)
{
    // Repeated leave notices from the window reach the listeners only once.
    if (m_pointerInside)
        leave();
}

void Screen2DInputByWindow::onKey(core::WindowKeyboardEvent& event)
{
    bool handled = false;
    // This loop walks the copy without checking for removals, and it stops at the first listener
    // that sets handled.
    std::vector<Screen2DInputListener*> listeners = m_listeners;
    for (Screen2DInputListener* l : listeners) {
        l->key(handled, event.code, event.down, event.repeat);
        if (handled)
            break;
    }
    // Marks the keyboard event as consumed only when a listener handled it.
    if (handled)
        event.consumed = true;
}

void Screen2DInputByWindow::onChar(core::WindowKeyboardEvent& event)
{
    bool handled = false;
    std::vector<Screen2DInputListener*> listeners = m_listeners;
    for (Screen2DInputListener* l : listeners) {
        l->character(handled, event.code, event.repeat);
        if (handled)
            break;
    }
    if (handled)
        event.consumed = true;
}

void Screen2DInputByWindow::onFocusGained(core::WindowKeyboardEvent&)
{
    // Focus gained while already active is ignored, so activate is not repeated.
    if (m_active)
        return;
    m_active = true;
    forEachListener([](Screen2DInputListener& l) { l.activate(); });
}

void Screen2DInputByWindow::onFocusLost(core::WindowKeyboardEvent&)
{
    // Focus lost while inactive is ignored, so deactivate is not repeated.
    if (!m_active)
        return;
    m_active = false;
    forEachListener([](Screen2DInputListener& l) { l.deactivate(); });
}

}
