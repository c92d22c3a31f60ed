#pragma once

#include <string_view>

namespace ruvo::core {

// Key codes: 0-255 Windows virtual keys, 256/257 the mouse wheel forwards/backwards,
// 272-275 and 304-307 the directions of joysticks 1 and 2 (left, up, right, down),
// 288-303 and 320-335 the buttons 1-16 of joysticks 1 and 2.
inline constexpr int KeyCodeCount = 336;

inline constexpr int KeyCodeShift = 16;
inline constexpr int KeyCodeCtrl = 17;
inline constexpr int KeyCodeAlt = 18;

// The name of a key code, or null when the code is outside 0-335 or has no name.
const char* getKeyName(int code);

// The first code whose name equals name exactly (case-sensitive), or -1.
int findKeyCodeByName(std::string_view name);

}
