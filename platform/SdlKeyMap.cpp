/*
 * Converts SDL keys to Windows-style virtual-key codes and answers queries about those codes.
 * virtualKeyFromSdl takes letters and digits from the layout-dependent keycode and every other key
 * from its scancode, through virtualKeyFromScancode. That function computes the contiguous ranges
 * and falls back to a linear search of s_scancodeTable. isVirtualKeyFromSdl and isVirtualKeyDown
 * both run that mapping over every scancode, so editing the table changes which codes they report
 * and detect.
 */
#include "platform/SdlKeyMap.h"

#include "platform/VirtualKey.h"

#include <SDL.h>

namespace ruvo::platform {

using namespace ruvo::core;

namespace {

// One physical key and the code it yields; several scancodes may yield the same code.
struct ScancodeEntry {
    SDL_Scancode scancode;
    uint32_t virtualKey;
};

// Keys other than letters and digits, by physical position.
constexpr ScancodeEntry s_scancodeTable[] = {
    { SDL_SCANCODE_RETURN, VK_RETURN },
    { SDL_SCANCODE_ESCAPE, VK_ESCAPE },
    { SDL_SCANCODE_BACKSPACE, VK_BACK },
    { SDL_SCANCODE_TAB, VK_TAB },
    { SDL_SCANCODE_SPACE, VK_SPACE },
    { SDL_SCANCODE_MINUS, VK_OEM_MINUS },
    { SDL_SCANCODE_EQUALS, VK_OEM_PLUS },
    { SDL_SCANCODE_LEFTBRACKET, VK_OEM_4 },
    { SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6 },
    { SDL_SCANCODE_BACKSLASH, VK_OEM_5 },
    { SDL_SCANCODE_NONUSHASH, VK_OEM_5 },
    { SDL_SCANCODE_SEMICOLON, VK_OEM_1 },
    { SDL_SCANCODE_APOSTROPHE, VK_OEM_7 },
    { SDL_SCANCODE_GRAVE, VK_OEM_3 },
    { SDL_SCANCODE_COMMA, VK_OEM_COMMA },
    { SDL_SCANCODE_PERIOD, VK_OEM_PERIOD },
    { SDL_SCANCODE_SLASH, VK_OEM_2 },
    { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL },
    { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT },
    { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL },
    { SDL_SCANCODE_PAUSE, VK_PAUSE },
    { SDL_SCANCODE_INSERT, VK_INSERT },
    { SDL_SCANCODE_HOME, VK_HOME },
    { SDL_SCANCODE_PAGEUP, VK_PRIOR },
    { SDL_SCANCODE_DELETE, VK_DELETE },
    { SDL_SCANCODE_END, VK_END },
    { SDL_SCANCODE_PAGEDOWN, VK_NEXT },
    { SDL_SCANCODE_RIGHT, VK_RIGHT },
    { SDL_SCANCODE_LEFT, VK_LEFT },
    { SDL_SCANCODE_DOWN, VK_DOWN },
    { SDL_SCANCODE_UP, VK_UP },
    { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK },
    { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE },
    { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY },
    { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT },
    { SDL_SCANCODE_KP_PLUS, VK_ADD },
    { SDL_SCANCODE_KP_ENTER, VK_RETURN },
    { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL },
    { SDL_SCANCODE_KP_COMMA, VK_SEPARATOR },
    { SDL_SCANCODE_KP_EQUALS, VK_OEM_PLUS },
    { SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102 },
    { SDL_SCANCODE_APPLICATION, VK_APPS },
    { SDL_SCANCODE_MENU, VK_APPS },
    { SDL_SCANCODE_EXECUTE, VK_EXECUTE },
    { SDL_SCANCODE_HELP, VK_HELP },
    { SDL_SCANCODE_SELECT, VK_SELECT },
    { SDL_SCANCODE_SLEEP, VK_SLEEP },
    { SDL_SCANCODE_CLEAR, VK_CLEAR },
    { SDL_SCANCODE_MUTE, VK_VOLUME_MUTE },
    { SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP },
    { SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN },
    { SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE },
    { SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK },
    { SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK },
    { SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP },
    { SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE },
    { SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK },
    { SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD },
    { SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102 },  // "\_" (ro)
    { SDL_SCANCODE_INTERNATIONAL2, VK_KANA },     // katakana / hiragana
    { SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5 },    // yen
    { SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT },  // henkan
    { SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT }, // muhenkan
    { SDL_SCANCODE_LANG1, VK_KANA },              // hangul / kana
    { SDL_SCANCODE_LANG2, VK_KANJI },             // hanja
    { SDL_SCANCODE_LANG3, VK_KANA },
    { SDL_SCANCODE_LANG4, VK_KANA },
    { SDL_SCANCODE_LANG5, VK_KANJI },             // zenkaku / hankaku
    { SDL_SCANCODE_LCTRL, VK_CONTROL },
    { SDL_SCANCODE_RCTRL, VK_CONTROL },
    { SDL_SCANCODE_LSHIFT, VK_SHIFT },
    { SDL_SCANCODE_RSHIFT, VK_SHIFT },
    { SDL_SCANCODE_LALT, VK_MENU },
    { SDL_SCANCODE_RALT, VK_MENU },
    { SDL_SCANCODE_LGUI, VK_LWIN },
    { SDL_SCANCODE_RGUI, VK_RWIN },
};

uint32_t virtualKeyFromScancode(int32_t scancode)
{
    // SDL numbers the letter scancodes consecutively, so the offset maps straight to 'A' + n.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 'A' + static_cast<uint32_t>(scancode - SDL_SCANCODE_A);
    // SDL puts 1 to 9 before 0 on the scancode row, so 0 is handled on its own.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return '1' + static_cast<uint32_t>(scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return '0';
    // F1 to F12 and F13 to F24 form two separate runs in SDL, so each is offset from its own base.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return VK_F13 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F13);
    // The keypad also numbers 1 to 9 before 0: KP_5 gives VK_NUMPAD0 + 1 + 4 = VK_NUMPAD0 + 5.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_KP_1);
    if (scancode == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    // The remaining keys are searched in table order; the first match wins, and a scancode with no
    // entry gives 0.
    for (const auto& entry : s_scancodeTable) {
        if (entry.scancode == scancode)
            return entry.virtualKey;
    }
    return 0;
}

// The side-specific code of a modifier scancode, 0 for other keys.
uint32_t sidedModifier(int32_t scancode)
{
    // isVirtualKeyDown checks these sided codes alongside the generic codes from the table, so a
    // held left Shift matches both VK_SHIFT and VK_LSHIFT.
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return VK_RSHIFT;
    case SDL_SCANCODE_LCTRL: return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL: return VK_RCONTROL;
    case SDL_SCANCODE_LALT: return VK_LMENU;
    case SDL_SCANCODE_RALT: return VK_RMENU;
    default: return 0;
    }
}

}

uint32_t virtualKeyFromSdl(int32_t keycode, int32_t scancode)
{
    // SDL's letter keycodes are lowercase, so they are shifted to the uppercase codes: keycode 'q'
    // gives 'Q' whatever scancode carries it.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 'A' + static_cast<uint32_t>(keycode - SDLK_a);
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return '0' + static_cast<uint32_t>(keycode - SDLK_0);
    // A key whose keycode is neither a plain letter nor a digit, such as a digit-row key that the
    // layout turns into a symbol, falls back to its position.
    return virtualKeyFromScancode(scancode);
}

bool isVirtualKeyFromSdl(uint32_t virtualKey)
{
    // 0 means no key, so it never counts as a mappable code.
    if (virtualKey == 0)
        return false;
    // Letters and digits by keycode give the same codes as their scancodes.
    for (int32_t scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        // Every scancode is tried, so any code the table or the ranges can produce counts,
        // including codes shared by several keys.
        if (virtualKeyFromScancode(scancode) == virtualKey)
            return true;
    }
    return false;
}

bool isVirtualKeyDown(uint32_t virtualKey)
{
    // Mouse-button codes are answered from SDL's mouse state. VK_CANCEL is excluded from that
    // range check and goes to the keyboard path.
    if (virtualKey >= VK_LBUTTON && virtualKey <= VK_XBUTTON2 && virtualKey != VK_CANCEL) {
        // Null pointers skip the cursor position; only the button mask is needed.
        uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
        switch (virtualKey) {
        case VK_LBUTTON: return buttons & SDL_BUTTON_LMASK;
        case VK_RBUTTON: return buttons & SDL_BUTTON_RMASK;
        case VK_MBUTTON: return buttons & SDL_BUTTON_MMASK;
        case VK_XBUTTON1: return buttons & SDL_BUTTON_X1MASK;
        default: return buttons & SDL_BUTTON_X2MASK;
        }
    }
    int count = 0;
    // SDL's array is indexed by scancode and count is its length. Each held key is mapped back
    // through its current keycode.
    const uint8_t* state = SDL_GetKeyboardState(&count);
    if (!state)
        return false;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!state[scancode])
            continue;
        auto keycode = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        // Both the generic and the sided code are compared, so a held right Ctrl answers
        // VK_CONTROL and VK_RCONTROL but not VK_LCONTROL.
        if (virtualKeyFromSdl(keycode, scancode) == virtualKey || sidedModifier(scancode) == virtualKey)
            return true;
    }
    // Reached when no held key gives the code, including codes that no key maps to.
    return false;
}

}
