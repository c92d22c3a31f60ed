/*
 * Maps each SDL event to zero or more Windows-style window messages, appended to the caller's
 * vector. translate dispatches on the event type to one helper per event family, and each helper
 * pushes RoutedMessage entries through add. The only state is m_buttons, the held mouse buttons:
 * button events update it and motion events overwrite it from SDL's button mask. mouseKeyFlags
 * adds the Shift and Ctrl state that SDL reports at translation time. A plain printable key press
 * gives only its key message here; its character comes from the separate text-input event.
 */
#include "platform/SdlEventTranslator.h"

#include "platform/SdlKeyMap.h"
#include "platform/Utf.h"
#include "platform/VirtualKey.h"

#include <SDL.h>

namespace ruvo::platform {

using namespace ruvo::core;

namespace {

// Buttons beyond the five known ones give 0, which translateMouseButton treats as a reason to send
// nothing.
uint32_t buttonFlag(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    case SDL_BUTTON_X1: return MK_XBUTTON1;
    case SDL_BUTTON_X2: return MK_XBUTTON2;
    default: return 0;
    }
}

// Rebuilds the whole MK_ set from SDL's pressed-button mask rather than adjusting the tracked one.
uint32_t buttonsFromState(uint32_t state)
{
    uint32_t flags = 0;
    if (state & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (state & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (state & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (state & SDL_BUTTON_X1MASK) flags |= MK_XBUTTON1;
    if (state & SDL_BUTTON_X2MASK) flags |= MK_XBUTTON2;
    return flags;
}

// The character Windows' key translation gives a key press that SDL reports no text for; 0 for none.
char16_t translatedCharacter(uint32_t virtualKey, uint16_t modifiers)
{
    // Any Alt, Ctrl + Alt included, yields no character, so AltGr combinations are left to the
    // text-input event.
    if (modifiers & KMOD_ALT)
        return 0;
    switch (virtualKey) {
    case VK_BACK: return 0x08;
    case VK_TAB: return 0x09;
    case VK_RETURN: return 0x0D;
    case VK_ESCAPE: return 0x1B;
    default: break;
    }
    // Ctrl + letter gives the control codes 1 to 26: Ctrl+C is 'C' − 'A' + 1 = 3.
    if ((modifiers & KMOD_CTRL) && virtualKey >= 'A' && virtualKey <= 'Z')
        return static_cast<char16_t>(virtualKey - 'A' + 1);
    return 0;
}

void add(std::vector<RoutedMessage>& out, uint32_t windowId, uint32_t message, uint64_t wParam, int64_t lParam)
{
    out.push_back({ windowId, { message, wParam, lParam } });
}

}

uint32_t SdlEventTranslator::mouseKeyFlags() const
{
    // Buttons come from the translator's own tracking. Shift and Ctrl are read from SDL's current
    // modifier state, not from the event being translated.
    uint32_t flags = m_buttons;
    SDL_Keymod modifiers = SDL_GetModState();
    if (modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

void SdlEventTranslator::translate(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        translateKey(event, out);
        break;
    case SDL_TEXTINPUT:
        translateText(event, out);
        break;
    case SDL_MOUSEMOTION:
        // Overwriting m_buttons with the motion event's mask brings it back in step with SDL, even
        // when a button change produced no message here.
        m_buttons = buttonsFromState(event.motion.state);
        add(out, event.motion.windowID, WM_MOUSEMOVE, mouseKeyFlags(), makeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        translateMouseButton(event, out);
        break;
    case SDL_MOUSEWHEEL:
        translateWheel(event, out);
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event, out);
        break;
    case SDL_QUIT:
        // A termination request (the last window's close button arrives as a window event).
        add(out, 0, WM_CLOSE, 0, 0);
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
        // Joystick hot-plug becomes a device-change notice with window id 0, meaning every window.
        add(out, 0, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
        break;
    case SDL_DISPLAYEVENT: {
        SDL_DisplayMode mode {};
        // Only display 0 is queried; if the call fails, the zeroed mode sends a depth and a size
        // of 0.
        SDL_GetDesktopDisplayMode(0, &mode);
        add(out, 0, WM_DISPLAYCHANGE, SDL_BITSPERPIXEL(mode.format), makeLParam(mode.w, mode.h));
        break;
    }
    default:
        break;
    }
}

void SdlEventTranslator::translateKey(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    const auto& key = event.key;
    // Keys with no virtual-key code are dropped without any message.
    uint32_t virtualKey = virtualKeyFromSdl(key.keysym.sym, key.keysym.scancode);
    if (virtualKey == 0)
        return;
    bool down = event.type == SDL_KEYDOWN;
    // Pressing Alt itself counts as Alt held, so its own down and up messages carry the Alt flag.
    bool alt = (key.keysym.mod & KMOD_ALT) || virtualKey == VK_MENU;
    // As on Windows, Alt gives the system-key messages only without Ctrl (Ctrl + Alt is AltGr).
    bool system = (alt && !(key.keysym.mod & KMOD_CTRL)) || virtualKey == VK_F10;
    // The starting 1 is the repeat count of a single press, as in Windows key messages; the flag
    // bits are added on top.
    int64_t lParam = 1;
    if (alt)
        lParam |= KEY_LPARAM_ALT;
    // A release is marked as previously down and released. An auto-repeat press is marked as
    // previously down; a first press is not.
    if (!down)
        lParam |= KEY_LPARAM_PREVIOUS_DOWN | KEY_LPARAM_RELEASE;
    else if (key.repeat)
        lParam |= KEY_LPARAM_PREVIOUS_DOWN;
    // E.g. Alt+F4 pressed with no Ctrl gives WM_SYSKEYDOWN with KEY_LPARAM_ALT. F10 alone is also
    // a system key.
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    add(out, key.windowID, message, virtualKey, lParam);
    // System-key presses never get a WM_CHAR. The character message reuses the key message's
    // lParam.
    if (down && !system) {
        if (char16_t c = translatedCharacter(virtualKey, key.keysym.mod))
            add(out, key.windowID, WM_CHAR, c, lParam);
    }
}

void SdlEventTranslator::translateText(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    // Each UTF-16 unit is sent on its own, so a character outside the Basic Multilingual Plane
    // arrives as two WM_CHAR messages, one per surrogate, each with lParam 1.
    std::u16string text = utf8ToUtf16(event.text.text);
    for (char16_t unit : text)
        add(out, event.text.windowID, WM_CHAR, unit, 1);
}

void SdlEventTranslator::translateMouseButton(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    const auto& button = event.button;
    // Mouse-button events that SDL reports as coming from touch with button 0 produce nothing.
    if (button.which == SDL_TOUCH_MOUSEID && button.button == 0)
        return;
    uint32_t flag = buttonFlag(button.button);
    if (flag == 0)
        return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    // The held set changes before the message is built, so the flags show the button as held on
    // its own down message and as released on its up message.
    if (down)
        m_buttons |= flag;
    else
        m_buttons &= ~flag;
    // Even click counts are double clicks: 2 and 4 give a DBLCLK message, 3 gives a plain down,
    // and a release is never a double click.
    bool doubleClick = down && button.clicks >= 2 && button.clicks % 2 == 0;
    uint32_t message = 0;
    uint64_t extra = 0;
    switch (flag) {
    case MK_LBUTTON: message = down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case MK_RBUTTON: message = down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case MK_MBUTTON: message = down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    default:
        message = down ? (doubleClick ? WM_XBUTTONDBLCLK : WM_XBUTTONDOWN) : WM_XBUTTONUP;
        // X buttons name themselves above the MK_ flags: XBUTTON1 adds 1 << 16, XBUTTON2 adds 2 <<
        // 16.
        extra = static_cast<uint64_t>(flag == MK_XBUTTON1 ? 1 : 2) << 16;
        break;
    }
    add(out, button.windowID, message, mouseKeyFlags() | extra, makeLParam(button.x, button.y));
}

void SdlEventTranslator::translateWheel(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    const auto& wheel = event.wheel;
    // Wheel events that SDL reports as coming from touch are ignored.
    if (wheel.which == SDL_TOUCH_MOUSEID)
        return;
    // A flipped scroll direction is turned back, so the sign of the delta is the same as for an
    // unflipped device.
    int sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    // The wheel messages carry the cursor in screen coordinates.
    int x = wheel.mouseX;
    int y = wheel.mouseY;
    // If the window can't be found, the position stays relative to the window.
    if (SDL_Window* window = SDL_GetWindowFromID(wheel.windowID)) {
        int left = 0;
        int top = 0;
        SDL_GetWindowPosition(window, &left, &top);
        x += left;
        y += top;
    }
    if (wheel.y != 0)
        add(out, wheel.windowID, WM_MOUSEWHEEL, makeWParam(mouseKeyFlags(), sign * wheel.y * WHEEL_DELTA), makeLParam(x, y));
    if (wheel.x != 0)
        add(out, wheel.windowID, WM_MOUSEHWHEEL, makeWParam(mouseKeyFlags(), sign * wheel.x * WHEEL_DELTA), makeLParam(x, y));
}

void SdlEventTranslator::translateWindowEvent(const SDL_Event& event, std::vector<RoutedMessage>& out)
{
    const auto& window = event.window;
    uint32_t id = window.windowID;
    switch (window.event) {
    case SDL_WINDOWEVENT_SHOWN:
        add(out, id, WM_SHOWWINDOW, 1, 0);
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        add(out, id, WM_SHOWWINDOW, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        add(out, id, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        add(out, id, WM_MOVE, 0, makeLParam(window.data1, window.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        SDL_Window* native = SDL_GetWindowFromID(id);
        // Maximised or restored is read from the window's flags at translation time; an unknown
        // window counts as restored.
        uint32_t flags = native ? SDL_GetWindowFlags(native) : 0;
        uint64_t kind = (flags & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        add(out, id, WM_SIZE, kind, makeLParam(window.data1, window.data2));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        // Minimising reports a size of 0 by 0.
        add(out, id, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        int width = 0;
        int height = 0;
        // These events carry no size, so it is read from the window; it is 0 by 0 when the window
        // no longer exists.
        if (SDL_Window* native = SDL_GetWindowFromID(id))
            SDL_GetWindowSize(native, &width, &height);
        add(out, id, WM_SIZE, window.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
            makeLParam(width, height));
        break;
    }
    case SDL_WINDOWEVENT_LEAVE:
        add(out, id, WM_MOUSELEAVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // Gaining focus activates the application, then the window, then gives focus. Losing focus
        // deactivates the window before the application, then sends WM_KILLFOCUS.
        add(out, id, WM_ACTIVATEAPP, 1, 0);
        add(out, id, WM_ACTIVATE, WA_ACTIVE, 0);
        add(out, id, WM_SETFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        add(out, id, WM_ACTIVATE, WA_INACTIVE, 0);
        add(out, id, WM_ACTIVATEAPP, 0, 0);
        add(out, id, WM_KILLFOCUS, 0, 0);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // A window's close request becomes WM_CLOSE for that window alone; nothing is destroyed
        // here.
        add(out, id, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

}
