/*
 * Supplies the display rectangles, from an installed source when there is one and from SDL
 * otherwise. It also picks the display a window belongs to and moves a window onto a display
 * without resizing it.
 */
#include "platform/DisplayLayout.h"

#include "platform/SdlVideo.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace ruvo::core {

namespace {

DisplayLayoutSource& installedSource()
{
    // An empty function here means the layout comes from SDL.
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
        // Displays whose bounds SDL cannot report are left out, so layout indexes may differ from
        // SDL's display numbers.
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            layout.push_back({ bounds.x, bounds.y, bounds.w, bounds.h });
    }
    return layout;
}

// The overlap of two rectangles, in pixels (64 bits: a display is no limit to a window's size).
int64_t overlap(const imagecompo::Rect& a, const imagecompo::Rect& b)
{
    int64_t width = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width) - std::max<int64_t>(a.x, b.x);
    int64_t height = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height) - std::max<int64_t>(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// The new start of a span [start, start + length) moved onto [low, low + room).
int32_t moveOnto(int32_t start, int32_t length, int32_t low, int32_t room)
{
    int64_t highest = int64_t(low) + room - length;
    // A span at least as long as the room is pinned at low. Otherwise it is clamped: start 1900,
    // length 400, low 0 and room 1920 give highest 1520, so the span moves to 1520.
    if (highest <= low)
        return low;
    return static_cast<int32_t>(std::clamp<int64_t>(start, low, highest));
}

}

std::vector<imagecompo::Rect> getDisplayLayout()
{
    const DisplayLayoutSource& source = installedSource();
    return source ? source() : sdlLayout();
}

DisplayLayoutSource setDisplayLayoutSource(DisplayLayoutSource source)
{
    // Answers the previous source so a caller can restore it; installing an empty function brings
    // back SDL.
    return std::exchange(installedSource(), std::move(source));
}

int findDisplayOf(const std::vector<imagecompo::Rect>& layout, const imagecompo::Rect& window)
{
    // The display holding the window's centre wins first; where displays overlap, the earliest in
    // the layout wins.
    int64_t middleX = int64_t(window.x) + window.width / 2;
    int64_t middleY = int64_t(window.y) + window.height / 2;
    for (size_t i = 0; i < layout.size(); ++i) {
        const imagecompo::Rect& d = layout[i];
        if (middleX >= d.x && middleX < int64_t(d.x) + d.width && middleY >= d.y && middleY < int64_t(d.y) + d.height)
            return static_cast<int>(i);
    }
    // Otherwise the largest overlap wins, ties going to the earlier display. The result is -1 when
    // the window touches no display or the layout is empty.
    int found = -1;
    int64_t most = 0;
    for (size_t i = 0; i < layout.size(); ++i) {
        int64_t area = overlap(window, layout[i]);
        if (area > most) {
            most = area;
            found = static_cast<int>(i);
        }
    }
    return found;
}

imagecompo::Rect moveOntoDisplay(const imagecompo::Rect& window, const imagecompo::Rect& display)
{
    // Only the position changes; the window keeps its size even when it is larger than the
    // display.
    return { moveOnto(window.x, window.width, display.x, display.width),
        moveOnto(window.y, window.height, display.y, display.height), window.width, window.height };
}

}
