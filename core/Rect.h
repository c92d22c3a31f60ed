#pragma once

// The rectangle type lives with the platform layer, which draws into windows with it; the rest of the
// tree keeps including it from here.
#include "platform/Rect.h"
