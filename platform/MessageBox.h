#pragma once

#include <functional>
#include <string>

namespace ruvo::platform {

// Shows a modal message box with an OK button and returns when it is closed. Texts are UTF-8.
// With a display (SDL video running with a real driver, or DISPLAY / WAYLAND_DISPLAY set and
// SDL_VIDEODRIVER not "dummy" or "offscreen") it is an SDL message box; otherwise, or when the box
// cannot be shown, or when TYR5_MESSAGE_BOX=stderr, the caption and text go to stderr.
void showMessageBox(const std::string& caption, const std::string& text);

// Replaces what showMessageBox does (tests record the boxes instead of blocking); an empty handler
// restores the default. Returns the previous handler.
using MessageBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

}
