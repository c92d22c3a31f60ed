#pragma once

#include "core/MainLoopTimeWaitObject.h"

#include <cstdint>
#include <functional>

namespace ruvo::imagecompo {
class ScreenComponentFliper;
}

namespace tyr {

class Decoder;

// What the player sees of a start of the game: the launch, and every new game after it (the restart
// after a failed load, the return to the title). A start shows nothing of the game until the
// scenario first waits (a command stays pending, or a load brings back a pending one): the game's
// picture is veiled (painted plain black on the screen) meanwhile, so that the first picture is the
// one the scenario set up, never its steps on the way.
//
// At launch the main window stays hidden too, and the screen presents nothing. The window appears
// with a drawn picture: the game's, repainted whole and presented right after the window is shown,
// once the scenario waits; or, when the scenario has not waited within kPlainAfterMs, the screen's
// plain background (the game's picture still veiled until the scenario waits).
//
// The report boxes raised during a start (ruvo::platform::holdMessageBoxes; the launch holds them
// from before start-up) wait until the game first waits for the player after its picture showed (a
// click wait, a choice, an event wait: the title's fade has played by then) or is paused by a window
// the player works, and the screen has presented all it drew up to then; or kBoxLimitMs after the
// start at the latest. A restart that begins while a window pauses the game (the load window it
// came from) starts its clock when the game runs again. A main-loop wait object, run after the
// screen's flipper; main thread only.
class StartupScreen final : public ruvo::core::MainLoopTimeWaitObject {
public:
    static constexpr uint32_t kPlainAfterMs = 500;
    static constexpr uint32_t kBoxLimitMs = 5000;

    // Begins the launch: holds the flipper and veils the game's picture (veil may be empty).
    // showWindow shows the main window. The decoder and the flipper must outlive this object.
    StartupScreen(Decoder& decoder, ruvo::imagecompo::ScreenComponentFliper& flipper, std::function<void(bool)> veil,
        std::function<void()> showWindow);
    // Shows the game's picture and the held boxes.
    ~StartupScreen() override;

    // A new game begins: its picture is veiled and the boxes held until it shows (as above).
    void restart();

    uint32_t getWaitTimeMs(ruvo::core::ClockTime now) override;
    bool process() override;

    bool isWindowShown() const { return m_windowShown; }
    // The game's picture shows (the latest start's scenario has waited).
    bool isPictureShown() const { return m_pictureShown; }
    // The latest start's boxes have come.
    bool areBoxesShown() const { return m_boxesShown; }
    // Shows the held boxes now (the game ends before its start was over).
    void finish();

private:
    void showPicture();
    bool waitsForPlayer() const;

    Decoder& m_decoder;
    ruvo::imagecompo::ScreenComponentFliper& m_flipper;
    std::function<void(bool)> m_veil;
    std::function<void()> m_showWindow;
    bool m_pictureShown { false };
    bool m_boxesShown { false };
    bool m_windowShown { false };
    // Set while a restart waits for the window that paused the game to let it run.
    bool m_waitingOutPause { false };
    ruvo::core::ClockTime m_startNs { 0 };
    uint64_t m_waitsAtStart { 0 };
};

}
