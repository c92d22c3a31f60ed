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

}
