#pragma once

#include <string>
#include <string_view>

namespace ruvo::qiv {

// A key code with modifiers that acts either when the key goes down or when it comes up.
// Its text form is used in the stored key bindings and on the key-map page:
// "Ctrl+", "Shift+", "Alt+" (in this order), "/" for a release, then the key name.
struct KeyStroke {
    enum Modifier { Shift = 1, Alt = 2, Ctrl = 4 };

    int code { -1 };       // key code of KeyNames.h, -1 = invalid
    int modifiers { 0 };   // Modifier bits
    bool onPress { true }; // true: acts on key down, false: on key up

    static KeyStroke invalid() { return {}; }

    // "Shift+Tab", "/Enter", "Ctrl+Alt+F4"; "(unknown keycode)" in place of the name of a code without one.
    std::string toText() const;
    std::u16string toWideText() const;

    // Reads the text form. A last part with an unknown name gives code -1; a leading part that is not
    // Shift, Ctrl or Alt, an empty text or a text ending in "+" gives the invalid stroke {-1, 0, true}.
    static KeyStroke fromText(std::string_view text);
    static KeyStroke fromWideText(std::u16string_view text);

    bool operator==(const KeyStroke&) const = default;
};

}
