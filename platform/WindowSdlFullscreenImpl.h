#pragma once

namespace ruvo::core {

// Switches a window into or out of fullscreen: the screen output implements it, because it owns the
// settings (keep the desktop mode, size and depth overrides) and the picture that must follow.
class WindowSdlFullscreenImpl {
public:
    virtual ~WindowSdlFullscreenImpl() = default;
    virtual bool setFullscreen(bool on) = 0;
};

}
