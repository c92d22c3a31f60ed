#pragma once

#include <cstdint>

namespace tyr::test {

// The player's input as the game's main window gets it from SDL. Each call queues the events SDL
// gives the window for one act; false when there is no main window or SDL could not queue an event
// (SDL_GetError says why).

// The window takes the keyboard focus: keys go to the focused window, and a headless one never
// gets the focus by itself.
bool queueFocusGained();
// The pointer moves to the point (window coordinates).
bool queueMotion(int32_t x, int32_t y);
// A mouse button (SDL_BUTTON_LEFT, ...) is pressed and released at the point, where the pointer is.
bool queueClick(uint8_t button, int32_t x, int32_t y);
// A key (an SDL_Keycode) is pressed and released.
bool queueKeyPress(int32_t key);

}
