#include "platform/SdlVideo.h"

#include <SDL.h>

namespace ruvo::platform {

bool initSdlVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // The screen saver is allowed or blocked by the windows themselves (WM_SYSCOMMAND, SC_SCREENSAVE).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The engine draws and scales every frame itself: its window surface is put to the screen as
    // plain (shared) memory, not uploaded into a texture of an SDL renderer on OpenGL each frame.
    // That also spares loading the GL libraries and their rasteriser threads. The variable
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still decides when it is set.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool isSdlVideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

bool initSdlJoystick()
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        return true;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    return SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
}

}
