#pragma once

#include <cstdint>

// What the demo's source and its end-to-end test share: the image resources in the order the
// scenario declares them, and the graph layer the backgrounds live on.
namespace demo {

enum Image : int32_t { Title, Day, Dusk, Frame, MarkFirst };
constexpr int32_t MarkFrames = 8;
// The audio resources after the images: the tune, the voiced lines and a chime.
constexpr int32_t Music = MarkFirst + MarkFrames;
constexpr int32_t VoiceFirst = Music + 1;
constexpr int32_t VoiceCount = 4;
constexpr int32_t Chime = VoiceFirst + VoiceCount;
// The sounds that play them.
constexpr int32_t MusicSound = 1;
constexpr int32_t VoiceSound = 2;
constexpr int32_t EffectSound = 3;
// The sound classes: everything, and under it music, voices and effects.
enum AudioClass : int32_t { AllClass, MusicClass, VoiceClass, EffectClass };
// The sounds by which the message history and "replay voice" play voices again.
constexpr int32_t ReplaySoundFirst = 20;
constexpr int32_t BackgroundLayer = 0;
// The message window: the built-in window, its frame at (40, 430) of the screen.
constexpr int32_t MessageWindow = -2;
constexpr int32_t MessageX = 40;
constexpr int32_t MessageY = 430;
// The save slot of the scene's own save at its end.
constexpr int32_t SaveSlot = 1;
// The slots the title looks at to offer "continue": the save window's first page.
constexpr int32_t ContinueSlotsChecked = 8;
// The system variables: whether the player's name was asked, and the name.
enum SystemVariable : uint8_t { NameAsked, PlayerName };
constexpr char16_t DefaultName[] = u"旅の人";
constexpr int32_t ScreenWidth = 800;
constexpr int32_t ScreenHeight = 600;

}
