#pragma once

#include "platform/MessageBox.h"
#include "platform/MessageBoxLayout.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;

namespace ruvo::platform {

// The message box the program draws itself: its own small SDL window with the caption as its title,
// the text in the system's Japanese Gothic face (FreeType through fontconfig, whatever the locale
// and the X fonts), and the buttons. Modal: it runs its own event loop until a button is chosen,
// its close box is clicked or the program is asked to quit (SDL_QUIT, which stays queued for the
// program). Meanwhile the input of the program's other windows is dropped and their other events
// are queued again once the box is gone. Starts SDL's video for the box when it is not running and
// stops it again afterwards.
//
// Return, the keypad's Enter and Space choose the focused button (at first the Return key's, else
// the first); Escape chooses the Escape key's, if any; Tab, Shift+Tab and the arrow keys move the
// focus; a click chooses a button.
//
// Main thread only. Returns the chosen button's id or MessageBoxClosed, or nothing when the box
// could not be shown (no font, no window, not the main thread, another box up).
std::optional<int> runMessageBoxWindow(const std::string& caption, const std::string& text,
    const std::vector<MessageBoxButton>& buttons);

// Called on the main thread each time the box's loop has handled its events and drawn what
// changed, with the box's window and layout; tests look at the window and push input from here. An
// empty observer removes it.
using MessageBoxWindowObserver = std::function<void(SDL_Window* box, const MessageBoxLayout& layout)>;
void setMessageBoxWindowObserver(MessageBoxWindowObserver observer);

}
