#pragma once

#include <cstdint>

namespace ruvo::platform {

// The virtual-key code for an SDL key, given the keycode and scancode of its SDL_Keysym; 0 when the
// key has none. Letters and digits follow the keycode (the layout's meaning, as virtual keys do);
// every other key follows its physical position on a US keyboard, with the Japanese keys mapped to
// their own codes. Left and right modifiers give the generic VK_SHIFT, VK_CONTROL and VK_MENU.
uint32_t virtualKeyFromSdl(int32_t keycode, int32_t scancode);

// Whether some key of the keyboard gives this virtual-key code (through virtualKeyFromSdl): the codes
// that key events can carry. Mouse buttons and codes no key maps to give false.
bool isVirtualKeyFromSdl(uint32_t virtualKey);

// Whether the key with this virtual-key code is held now, from SDL's keyboard and mouse state.
// The generic modifiers match either side; VK_LSHIFT and the like match one side only.
bool isVirtualKeyDown(uint32_t virtualKey);

}
