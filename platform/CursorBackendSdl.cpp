/*
 * Loads cursors through SDL and hands out the SDL_Cursor pointers themselves as the opaque Cursor
 * handles. Program cursors are parsed from their text resource, wrapped in an ARGB surface and
 * made into colour cursors; system cursors come from SDL. setCursor passes the handle on to the
 * raw window.
 */
#include "platform/CursorBackendSdl.h"

#include "platform/CursorImage.h"
#include "platform/ProgramResources.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSdlRaw.h"

#include <SDL.h>

namespace ruvo::core {

namespace {

// Only a reinterpretation: null stays null, and only code that casts back to SDL_Cursor can use
// the handle.
const Cursor* handleOf(SDL_Cursor* cursor)
{
    return reinterpret_cast<const Cursor*>(cursor);
}

}

const Cursor* CursorBackendSdl::loadProgramCursor(std::string_view name)
{
    if (!platform::isSdlVideoStarted())
        return nullptr;
    std::optional<CursorImage> image = parseCursorImage(platform::findProgramResource("CURSOR", name));
    if (!image)
        return nullptr;
    // The surface borrows image's pixel buffer, with a pitch of 4 bytes per pixel, so it must be
    // freed while image is still alive, as it is here.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels.data(), image->width, image->height, 32,
        image->width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, image->hotX, image->hotY);
    SDL_FreeSurface(surface);
    return handleOf(cursor);
}

const Cursor* CursorBackendSdl::loadSystemCursor(SystemCursor kind)
{
    if (!platform::isSdlVideoStarted())
        return nullptr;
    SDL_SystemCursor id;
    switch (kind) {
    case SystemCursor::Arrow: id = SDL_SYSTEM_CURSOR_ARROW; break;
    case SystemCursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
    case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
    case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
    // SDL has no help cursor, so this kind comes from the program's resources instead.
    case SystemCursor::Help: return loadProgramCursor("ID_CURSOR_HELP");
    case SystemCursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case SystemCursor::SizeNESW: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case SystemCursor::SizeNS: id = SDL_SYSTEM_CURSOR_SIZENS; break;
    case SystemCursor::SizeNWSE: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case SystemCursor::SizeWE: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
    default: return nullptr;
    }
    return handleOf(SDL_CreateSystemCursor(id));
}

void CursorBackendSdl::setCursor(const Cursor* cursor)
{
    // Does nothing after setWindow(nullptr), or when the load that produced the cursor failed.
    if (m_window && cursor)
        m_window->setCursor(cursor);
}

}
