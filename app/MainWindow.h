#pragma once

#include "core/Rect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::core {
class Window;
class WindowPlatformImpl;
}

namespace tyr {

class VyrReader;

// Creates the game's main window: the scenario's title and client size ("MainWindow" /
// "ClientWidth" x "ClientHeight", 640 x 480 without them) with a fixed frame, unless the player
// had made the window resizable, whose stored client size then wins; the stored position when the
// window would still be visible there; shown maximised when it was closed maximised. The window
// class name is the global application id (a generated one when empty). After the native window
// exists the input and housekeeping parts are attached under their names. Empty when the native
// window cannot be made.
std::shared_ptr<ruvo::core::Window> createMainWindow(const VyrReader* reader, const std::u16string& globalAppId);
// The same over another window implementation than the SDL window (tests).
std::shared_ptr<ruvo::core::Window> createMainWindow(const VyrReader* reader, const std::u16string& globalAppId,
    std::unique_ptr<ruvo::core::WindowPlatformImpl> impl);

// Writes the window's restored geometry, resizable frame and maximised state to the game's
// settings; called when the main window is destroyed.
void storeMainWindowGeometry(ruvo::core::Window& window, const VyrReader* reader);

// Whether a window with its outer top-left corner at (x, y) and a client area of width x height
// can be seen: its title bar (below the frame, caption high) touches a display and the middle of
// its client area lies on one. Computed in 64 bits, so stored garbage cannot overflow.
bool isWindowPlacementVisible(int32_t x, int32_t y, int32_t width, int32_t height, int32_t frameWidth,
    int32_t frameHeight, int32_t captionHeight, const std::vector<ruvo::imagecompo::Rect>& displays);

}
