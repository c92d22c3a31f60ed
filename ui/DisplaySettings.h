#pragma once

#include "core/Rect.h"

#include <cstdint>

namespace ruvo::screen2d::sdl {

// How the screen is shown: the fullscreen display request and the stretch methods in fullscreen
// and in a window. Stretch methods: 0 fit with bars (also any value other than 1-3), 1 fill with
// cropping, 2 stretch, 3 centre unscaled.
struct DisplaySettings {
    bool changeDisplayMode { false };
    int32_t fullscreenWidth { 0 };
    int32_t fullscreenHeight { 0 };
    int32_t fullscreenBits { 0 };
    int32_t fullscreenFrequency { 0 };
    bool fitInFullscreen { true };
    int32_t fullscreenStretchMethod { 0 };
    bool scaleInWindow { true };
    int32_t windowStretchMethod { 0 };

    bool operator==(const DisplaySettings&) const = default;
};

// The process-wide record (main thread only).
const DisplaySettings& getDisplaySettings();
void setDisplaySettings(const DisplaySettings& settings);

// Where a screen of screenWidth x screenHeight appears in a client area of clientWidth x
// clientHeight under the stretch method. Integer divisions truncate toward zero; an empty screen
// gives an empty view.
imagecompo::Rect computeStretchedView(int32_t method, int32_t clientWidth, int32_t clientHeight, int32_t screenWidth,
    int32_t screenHeight);

}
