#pragma once

#include <cstdint>

// What the demo's source and its end-to-end test share: the image resources in the order the
// scenario declares them, and the graph layer the backgrounds live on.
namespace demo {

enum Image : int32_t { Title, Day, Dusk, Frame, MarkFirst };
constexpr int32_t MarkFrames = 8;
constexpr int32_t BackgroundLayer = 0;
// The message window: the built-in window, its frame at (40, 430) of the screen.
constexpr int32_t MessageWindow = -2;
constexpr int32_t MessageX = 40;
constexpr int32_t MessageY = 430;
constexpr int32_t ScreenWidth = 800;
constexpr int32_t ScreenHeight = 600;

}
