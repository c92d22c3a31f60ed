#include "platform/DisplayLayout.h"

#include "platform/SdlVideo.h"

#include <SDL.h>

#include <utility>

namespace ruvo::core {

namespace {

DisplayLayoutSource& installedSource()
{
    static DisplayLayoutSource s_source;
    return s_source;
}

std::vector<imagecompo::Rect> sdlLayout()
{
    std::vector<imagecompo::Rect> layout;
    if (!platform::initSdlVideo())
        return layout;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds {};
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            layout.push_back({ bounds.x, bounds.y, bounds.w, bounds.h });
    }
    return layout;
}

}

std::vector<imagecompo::Rect> getDisplayLayout()
{
    const DisplayLayoutSource& source = installedSource();
    return source ? source() : sdlLayout();
}

DisplayLayoutSource setDisplayLayoutSource(DisplayLayoutSource source)
{
    return std::exchange(installedSource(), std::move(source));
}

}
