/*
 * Routes message boxes either to a replaceable handler or to a default that tries the program's
 * own window, then SDL's box, then stderr. One mutex guards the plain handler, the button handler
 * and the hold queue. Each public call copies what it needs under the lock and calls out only
 * after releasing it, so a handler may call back in without deadlocking. While boxes are held,
 * plain boxes queue in order and are replayed by showHeldMessageBoxes.
 */
#include "platform/MessageBox.h"

#include "platform/MainThread.h"
#include "platform/MessageBoxWindow.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

namespace ruvo::platform {

namespace {

// Function-local statics are initialised on first use, so they do not depend on the order in which
// other files' static objects are initialised.
std::mutex& handlerLock()
{
    static std::mutex lock;
    return lock;
}

MessageBoxHandler& currentHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

bool isHeadlessDriver(const char* name)
{
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

bool hasDisplay()
{
    // The override is checked first, so it wins even when SDL video runs with a real driver.
    const char* forced = std::getenv("TYR5_MESSAGE_BOX");
    if (forced && std::strcmp(forced, "stderr") == 0)
        return false;
    // Once video is up, the running driver decides. The environment variables matter only before
    // SDL video starts, and only a non-empty DISPLAY or WAYLAND_DISPLAY counts.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return !isHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (isHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void writeToStderr(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

struct HeldBoxes {
    bool held { false };
    std::vector<std::pair<std::string, std::string>> boxes;
};

HeldBoxes& heldBoxes()
{
    static HeldBoxes held;
    return held;
}

ButtonMessageBoxHandler& currentButtonHandler()
{
    static ButtonMessageBoxHandler handler;
    return handler;
}

// The box is drawn by the program (MessageBoxWindow.h), so that its Japanese reads right whatever
// fonts the X server has; SDL's own box is the fallback where that box cannot be shown. Off the main
// thread no window may be made or its events run: the texts go to stderr (a report from the log has
// gone to the log's file as well).
void showDefault(const std::string& caption, const std::string& text)
{
    if (hasDisplay() && isMainThread()) {
        // A single OK button answers both Return and Escape. Its id is ignored here, because any
        // chosen value means the box was shown.
        if (runMessageBoxWindow(caption, text, { { 0, "OK", true, true } }))
            return;
        if (SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), nullptr) == 0)
            return;
    }
    writeToStderr(caption, text);
}

int showButtonsDefault(const std::string& caption, const std::string& text, const std::vector<MessageBoxButton>& buttons)
{
    if (hasDisplay() && isMainThread()) {
        if (std::optional<int> chosen = runMessageBoxWindow(caption, text, buttons))
            return *chosen;
        std::vector<SDL_MessageBoxButtonData> data;
        for (const MessageBoxButton& button : buttons) {
            // Each button's Return and Escape flags become SDL's default-button flags, and the
            // caller's id passes straight through.
            uint32_t flags = (button.returnKey ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0)
                | (button.escapeKey ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0);
            data.push_back({ flags, button.id, button.text.c_str() });
        }
        SDL_MessageBoxData box {};
        box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        box.title = caption.c_str();
        box.message = text.c_str();
        box.numbuttons = static_cast<int>(data.size());
        box.buttons = data.data();
        // Any negative answer from SDL becomes MessageBoxClosed, so callers see only their own ids
        // or the two constants.
        int chosen = MessageBoxClosed;
        if (SDL_ShowMessageBox(&box, &chosen) == 0)
            return chosen < 0 ? MessageBoxClosed : chosen;
    }
    writeToStderr(caption, text);
    return MessageBoxFailed;
}

}

void showMessageBox(const std::string& caption, const std::string& text)
{
    MessageBoxHandler handler;
    {
        std::lock_guard guard(handlerLock());
        // The hold is checked under the same lock as the handler copy, so each box is either
        // queued or shown, never both.
        if (heldBoxes().held) {
            heldBoxes().boxes.emplace_back(caption, text);
            return;
        }
        // Running a copy outside the lock means a handler swapped in meanwhile does not affect a
        // call already under way.
        handler = currentHandler();
    }
    if (handler)
        handler(caption, text);
    else
        showDefault(caption, text);
}

void holdMessageBoxes()
{
    std::lock_guard guard(handlerLock());
    heldBoxes().held = true;
}

void showHeldMessageBoxes()
{
    std::vector<std::pair<std::string, std::string>> boxes;
    {
        std::lock_guard guard(handlerLock());
        // The hold ends before the replay, so the replayed showMessageBox calls show at once
        // instead of queuing again.
        heldBoxes().held = false;
        boxes.swap(heldBoxes().boxes);
    }
    for (const auto& [caption, text] : boxes)
        showMessageBox(caption, text);
}

bool areMessageBoxesHeld()
{
    std::lock_guard guard(handlerLock());
    return heldBoxes().held;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard guard(handlerLock());
    // std::exchange hands back the old handler. An empty handler makes the next call use
    // showDefault.
    return std::exchange(currentHandler(), std::move(handler));
}

int showButtonMessageBox(const std::string& caption, const std::string& text, const std::vector<MessageBoxButton>& buttons)
{
    ButtonMessageBoxHandler handler;
    {
        std::lock_guard guard(handlerLock());
        // There is no hold check here: boxes with buttons always show at once, because their
        // caller waits for an answer.
        handler = currentButtonHandler();
    }
    return handler ? handler(caption, text, buttons) : showButtonsDefault(caption, text, buttons);
}

ButtonMessageBoxHandler setButtonMessageBoxHandler(ButtonMessageBoxHandler handler)
{
    std::lock_guard guard(handlerLock());
    return std::exchange(currentButtonHandler(), std::move(handler));
}

}
