#pragma once

#include "platform/Rect.h"

#include <functional>
#include <vector>

namespace ruvo::core {

// The rectangles of the attached displays in desktop coordinates, in the video system's order;
// empty when the video system cannot start or reports none.
std::vector<imagecompo::Rect> getDisplayLayout();

// Replaces where the layout comes from (tests give a fixed one); an empty source restores the
// video system's. Returns the previous source.
using DisplayLayoutSource = std::function<std::vector<imagecompo::Rect>()>;
DisplayLayoutSource setDisplayLayoutSource(DisplayLayoutSource source);

// The display a window's rectangle is on: the first that holds its middle, else the one it overlaps
// most (the first of equals); -1 when it overlaps none.
int findDisplayOf(const std::vector<imagecompo::Rect>& layout, const imagecompo::Rect& window);

// The window's rectangle moved, not resized, to lie wholly on the display. Where it is wider or
// taller than the display, its left or top edge goes to the display's, so that the title bar and
// the top-left corner stay on it.
imagecompo::Rect moveOntoDisplay(const imagecompo::Rect& window, const imagecompo::Rect& display);

}
