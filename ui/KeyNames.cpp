/*
 * Maps key codes 0-335 to their names through a table built wholly at compile time, and maps names
 * back by searching that same table. buildKeyNameTable starts from an all-null array, so every
 * code not assigned keeps a null name; getKeyName passes that null on and findKeyCodeByName skips
 * it. Numbered runs such as letters and joystick buttons are copied in by putRun, starting at
 * their first code.
 */
#include "ui/KeyNames.h"

#include <array>

namespace ruvo::core {

namespace {

using KeyNameTable = std::array<const char*, KeyCodeCount>;

// Names that come in numbered runs are spelled out here so that the table stays a constant.
constexpr const char* s_digits[] = { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" };
constexpr const char* s_letters[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z" };
constexpr const char* s_numPad[] = { "NumPad0", "NumPad1", "NumPad2", "NumPad3", "NumPad4",
    "NumPad5", "NumPad6", "NumPad7", "NumPad8", "NumPad9" };
constexpr const char* s_functionKeys[] = { "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
    "F10", "F11", "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22",
    "F23", "F24" };
constexpr const char* s_joy1Buttons[] = { "Joy1Trig1", "Joy1Trig2", "Joy1Trig3", "Joy1Trig4",
    "Joy1Trig5", "Joy1Trig6", "Joy1Trig7", "Joy1Trig8", "Joy1Trig9", "Joy1Trig10", "Joy1Trig11",
    "Joy1Trig12", "Joy1Trig13", "Joy1Trig14", "Joy1Trig15", "Joy1Trig16" };
constexpr const char* s_joy2Buttons[] = { "Joy2Trig1", "Joy2Trig2", "Joy2Trig3", "Joy2Trig4",
    "Joy2Trig5", "Joy2Trig6", "Joy2Trig7", "Joy2Trig8", "Joy2Trig9", "Joy2Trig10", "Joy2Trig11",
    "Joy2Trig12", "Joy2Trig13", "Joy2Trig14", "Joy2Trig15", "Joy2Trig16" };

// Writes names[i] to table[first + i]; for example, putRun(t, 65, s_letters) puts "A" at 65 and
// "Z" at 90.
template<size_t N>
constexpr void putRun(KeyNameTable& table, int first, const char* const (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        table[first + i] = names[i];
}

constexpr KeyNameTable buildKeyNameTable()
{
    KeyNameTable t {};
    t[1] = "MouseLButton";
    t[2] = "MouseRButton";
    t[4] = "MouseMButton";
    t[8] = "BackSpace";
    t[9] = "Tab";
    t[13] = "Enter";
    t[16] = "Shift";
    t[17] = "Ctrl";
    t[18] = "Alt";
    t[19] = "Pause";
    t[20] = "CapsLock";
    t[21] = "Kana";
    t[27] = "Esc";
    t[28] = "Convert";
    t[29] = "NonConvert";
    t[32] = "Space";
    t[33] = "PageUp";
    t[34] = "PageDown";
    t[35] = "End";
    t[36] = "Home";
    t[37] = "ArrowLeft";
    t[38] = "ArrowUp";
    t[39] = "ArrowRight";
    t[40] = "ArrowDown";
    t[45] = "Insert";
    t[46] = "Delete";
    // Digits "0" to "9" take codes 48-57.
    putRun(t, 48, s_digits);
    putRun(t, 65, s_letters);
    t[91] = "LWin";
    t[92] = "RWin";
    t[93] = "Apps";
    putRun(t, 96, s_numPad);
    t[106] = "NumPadMultiply";
    t[107] = "NumPadAdd";
    t[108] = "NumPadSeparator";
    t[109] = "NumPadSubtract";
    t[110] = "NumPadDecimal";
    t[111] = "NumPadDivide";
    // F1 to F24 take codes 112-135.
    putRun(t, 112, s_functionKeys);
    t[186] = "Colon";
    t[187] = "Semicolon";
    t[188] = "Comma";
    t[189] = "Minus";
    t[190] = "Period";
    t[191] = "Slash";
    t[192] = "AtMark";
    t[219] = "BracketLeft";
    t[220] = "Yen";
    t[221] = "BracketRight";
    t[222] = "Caret";
    t[226] = "Backslash";
    t[256] = "MouseWheelPositive";
    t[257] = "MouseWheelNegative";
    t[272] = "Joy1Left";
    t[273] = "Joy1Up";
    t[274] = "Joy1Right";
    t[275] = "Joy1Down";
    // The 16 buttons of joystick 1 take codes 288-303, and those of joystick 2 take codes 320-335.
    putRun(t, 288, s_joy1Buttons);
    t[304] = "Joy2Left";
    t[305] = "Joy2Up";
    t[306] = "Joy2Right";
    t[307] = "Joy2Down";
    putRun(t, 320, s_joy2Buttons);
    return t;
}

// Being constexpr, the table is complete before any code runs, so no initialisation order has to
// be respected.
constexpr KeyNameTable s_keyNames = buildKeyNameTable();

}

const char* getKeyName(int code)
{
    // The range check also covers the invalid stroke's code -1.
    if (code < 0 || code >= KeyCodeCount)
        return nullptr;
    return s_keyNames[code];
}

int findKeyCodeByName(std::string_view name)
{
    // A linear scan from code 0 that returns the lowest code with that name; "Shift" gives 16 and
    // "shift" gives -1, because the comparison is exact.
    for (int code = 0; code < KeyCodeCount; ++code) {
        // The null check comes first, because unnamed codes hold null pointers, which cannot be
        // compared as a string_view.
        if (s_keyNames[code] && name == s_keyNames[code])
            return code;
    }
    return -1;
}

}
