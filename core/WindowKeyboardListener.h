#pragma once

namespace ruvo::core {

// A keyboard event as the window's keyboard part hands it to its listeners.
struct WindowKeyboardEvent {
    enum Kind { Key = 0, Character, FocusGained, FocusLost };

    bool consumed { false }; // set by a listener to stop the dispatch and the message's travel
    int kind { Key };
    int code { -1 };         // the virtual-key code (Key), the Unicode code point (Character), -1 (focus)
    bool down { false };
    bool repeat { false };
};

class WindowKeyboardListener {
public:
    virtual ~WindowKeyboardListener() = default;
    virtual void onKey(WindowKeyboardEvent&) { }
    virtual void onChar(WindowKeyboardEvent&) { }
    virtual void onFocusGained(WindowKeyboardEvent&) { }
    virtual void onFocusLost(WindowKeyboardEvent&) { }
};

}
