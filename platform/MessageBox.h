#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ruvo::platform {

// Shows a modal message box with an OK button and returns when it is closed. Texts are UTF-8.
// With a display (SDL video running with a real driver, or DISPLAY / WAYLAND_DISPLAY set and
// SDL_VIDEODRIVER not "dummy" or "offscreen") it is the program's own box (MessageBoxWindow.h), or
// SDL's message box where that cannot be shown. Without a display, when neither box can be shown,
// when TYR5_MESSAGE_BOX=stderr, and on any thread but the main one, the caption and text go to stderr.
void showMessageBox(const std::string& caption, const std::string& text);

// Replaces what showMessageBox does (tests record the boxes instead of blocking); an empty handler
// restores the default. Returns the previous handler.
using MessageBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// From holdMessageBoxes on, showMessageBox keeps its boxes, in order, instead of showing them (the
// handler sees them only then); showHeldMessageBoxes ends the hold and shows the kept boxes, in
// order, on the calling thread. A game's start-up holds its reports until its first picture stands
// on the screen, so that their boxes come over it. Boxes with buttons are never held.
void holdMessageBoxes();
void showHeldMessageBoxes();
bool areMessageBoxesHeld();

// A button of showButtonMessageBox. Ids are the caller's; Return and Escape choose the buttons
// flagged for them.
struct MessageBoxButton {
    int id { 0 };
    std::string text;
    bool returnKey { false };
    bool escapeKey { false };
};

// What showButtonMessageBox gives when no button was chosen.
constexpr int MessageBoxClosed = -1; // the box was closed (its close box)
constexpr int MessageBoxFailed = -2; // the box could not be shown (the texts went to stderr)

// Shows a modal box with the buttons from left to right and returns the id of the chosen one, or
// one of the two values above. Works without any window of the program. Shown under the same
// conditions as showMessageBox.
int showButtonMessageBox(const std::string& caption, const std::string& text, const std::vector<MessageBoxButton>& buttons);

// Replaces what showButtonMessageBox does (tests answer for the player); an empty handler restores
// the default. Returns the previous handler.
using ButtonMessageBoxHandler = std::function<int(const std::string& caption, const std::string& text,
    const std::vector<MessageBoxButton>& buttons)>;
ButtonMessageBoxHandler setButtonMessageBoxHandler(ButtonMessageBoxHandler handler);

}
