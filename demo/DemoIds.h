#pragma once

#include <cstdint>

// What the demo's source and its end-to-end test share: the image resources in the order the
// scenario declares them, and the graph layer the backgrounds live on.
namespace demo {

enum Image : int32_t { Title, Day, Dusk, Frame, MarkFirst };
constexpr int32_t MarkFrames = 8;
// The one audio resource, after the images, and the id of the sound that plays it.
constexpr int32_t Music = MarkFirst + MarkFrames;
constexpr int32_t MusicSound = 1;
constexpr int32_t BackgroundLayer = 0;
// The message window: the built-in window, its frame at (40, 430) of the screen.
constexpr int32_t MessageWindow = -2;
constexpr int32_t MessageX = 40;
constexpr int32_t MessageY = 430;
// The save slot of the scene's save and of "continue".
constexpr int32_t SaveSlot = 1;
constexpr int32_t ScreenWidth = 800;
constexpr int32_t ScreenHeight = 600;

}
