/*
 * Moves text between the engine's UTF-16 strings and SDL's UTF-8 clipboard. Each call first makes
 * sure SDL's video is started and fails if it cannot be.
 */
#include "platform/Clipboard.h"

#include "platform/SdlVideo.h"
#include "platform/Utf.h"

#include <SDL.h>

namespace ruvo::win32util {

bool setClipboardText(const std::u16string& text)
{
    if (!platform::initSdlVideo())
        return false;
    return SDL_SetClipboardText(platform::utf16ToUtf8(text).c_str()) == 0;
}

bool getClipboardText(std::u16string& out)
{
    if (!platform::initSdlVideo() || !SDL_HasClipboardText())
        return false;
    char* text = SDL_GetClipboardText();
    if (!text)
        return false;
    out = platform::utf8ToUtf16(text);
    // SDL's copy is freed only after it has been converted into out.
    SDL_free(text);
    return true;
}

}
