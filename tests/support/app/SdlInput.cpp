/*
 * Queues SDL events aimed at the application's main window, as if a player had acted on it. Each
 * event carries the window's SDL id, found through the native main window handle. With no window
 * nothing is queued and the call answers false. Clicks and key presses queue a press followed by
 * its matching release.
 */
#include "tests/support/app/SdlInput.h"

#include "core/AppSdl.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>

namespace tyr::test {

namespace {

// The main window's SDL id, 0 while there is none.
uint32_t mainWindowId()
{
    ruvo::core::WindowSdlRaw* raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    return raw ? SDL_GetWindowID(raw->nativeWindow()) : 0;
}

bool queue(SDL_Event& event)
{
    // SDL_PushEvent answers 1 when the event is queued, 0 when a filter dropped it and a negative
    // value on error; only 1 counts as success.
    return SDL_PushEvent(&event) == 1;
}

}

bool queueFocusGained()
{
    SDL_Event focus {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = mainWindowId();
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // The id is checked first, so nothing is pushed when there is no window.
    return focus.window.windowID != 0 && queue(focus);
}

bool queueMotion(int32_t x, int32_t y)
{
    SDL_Event motion {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = mainWindowId();
    motion.motion.x = x;
    motion.motion.y = y;
    return motion.motion.windowID != 0 && queue(motion);
}

bool queueClick(uint8_t button, int32_t x, int32_t y)
{
    SDL_Event press {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = mainWindowId();
    press.button.button = button;
    press.button.state = SDL_PRESSED;
    press.button.clicks = 1;
    press.button.x = x;
    press.button.y = y;
    if (press.button.windowID == 0 || !queue(press))
        return false;
    // The release copies the press, so window, button, position and click count match. If the
    // release cannot be queued, the press stays queued.
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    return queue(release);
}

bool queueKeyPress(int32_t key)
{
    SDL_Event down {};
    down.type = SDL_KEYDOWN;
    down.key.windowID = mainWindowId();
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    // The scancode is derived from the keycode, so handlers that read either field see the same
    // key.
    down.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    if (down.key.windowID == 0 || !queue(down))
        return false;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    return queue(up);
}

}
