#pragma once

#include "platform/WindowMessage.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace ruvo::platform {

// A window message and the SDL window it is for (0: every window).
struct RoutedMessage {
    uint32_t windowId { 0 };
    core::WindowMessage message;
};

// Turns SDL events into the window messages they stand for, as Windows would have sent them: key
// events become WM_KEYDOWN / WM_KEYUP (WM_SYSKEYDOWN / WM_SYSKEYUP while Alt is held) with
// virtual-key codes, and the keys that Windows turns into characters (Backspace, Tab, Enter, Escape,
// Ctrl + letter) also give WM_CHAR; text input gives one WM_CHAR per UTF-16 unit; mouse events give
// the mouse messages with MK_ flags (an even click count is a double click; one wheel notch is 120);
// window events give the size, move, paint, focus, activation, leave and close messages; device and
// display changes go to every window. The translator remembers the mouse buttons held.
class SdlEventTranslator {
public:
    void translate(const SDL_Event& event, std::vector<RoutedMessage>& out);

private:
    void translateKey(const SDL_Event& event, std::vector<RoutedMessage>& out);
    void translateText(const SDL_Event& event, std::vector<RoutedMessage>& out);
    void translateMouseButton(const SDL_Event& event, std::vector<RoutedMessage>& out);
    void translateWheel(const SDL_Event& event, std::vector<RoutedMessage>& out);
    void translateWindowEvent(const SDL_Event& event, std::vector<RoutedMessage>& out);
    uint32_t mouseKeyFlags() const;

    uint32_t m_buttons { 0 }; // MK_ button bits
};

}
