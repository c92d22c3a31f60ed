#pragma once

#include <cstdint>
#include <string>

namespace tyr::test {

// A small game that declares every system window the way a released game does: the configuration
// window with a general, a sound and a key tab, sound classes with icons and test sounds, a main
// menu with sub-menu, save on exit, a virtual font the player may choose, and three pages of text
// (one with ruby) that wait for a click. Its media (pictures, icons, wait marks, a test sound) are
// drawn by our own writers beside the scenario.
struct LookGame {
    enum class Tail {
        None,        // the third page waits for a click
        InputString, // then the scenario asks for a name (0x150)
        Album,       // then the scenario opens its album (0x310) on a folder of pictures
    };

    int32_t width { 800 };
    int32_t height { 600 };
    // The "Application" of the registry map: also the game's single-instance id, so games running
    // side by side need different names.
    std::u16string application { u"Look" };
    Tail tail { Tail::None };

    // Writes the scenario "look.vyr5" with "img/look.iar", "sound/test.wav" and the album's
    // interface file into the folder (made when missing); returns the scenario's path.
    std::string write(const std::string& folder) const;

    // Click waits before the tail: the first two pages.
    static constexpr int32_t ClicksBeforeTail = 2;
};

}
