#pragma once

#include "core/MainLoopTimeWaitObject.h"

#include <cstdint>
#include <functional>

namespace ruvo::imagecompo {
class ScreenComponent;
class ScreenComponentFliper;
}

namespace tyr {

class Decoder;

// What the player sees of a start: the main window stays hidden and the screen presents nothing
// until the scenario first waits (a command is pending, or the decoder pauses), so that the first
// picture is the one the scenario set up rather than its steps on the way. A start whose scenario
// never waits shows its window after revealLimitMs all the same. The report boxes that start-up
// raised are held (ruvo::platform::holdMessageBoxes, from before start-up) until the first picture
// has stood on the screen for boxDelayMs, or boxLimitMs after the start at the latest, and come over
// it then. A main-loop wait object, run after the screen's flipper; main thread only.
class StartupScreen final : public ruvo::core::MainLoopTimeWaitObject {
public:
    static constexpr uint32_t kRevealLimitMs = 2000;
    static constexpr uint32_t kBoxDelayMs = 150;
    static constexpr uint32_t kBoxLimitMs = 5000;

    // Holds the flipper at once; showWindow shows the main window. The objects must outlive this one.
    StartupScreen(Decoder& decoder, ruvo::imagecompo::ScreenComponentFliper& flipper,
        ruvo::imagecompo::ScreenComponent* screen, std::function<void()> showWindow);
    ~StartupScreen() override;

    uint32_t getWaitTimeMs(ruvo::core::ClockTime now) override;
    bool process() override;

    bool isRevealed() const { return m_phase != Phase::Hidden; }
    bool isDone() const { return m_phase == Phase::Done; }
    // Shows the held boxes now (the game ends before its picture stood long enough).
    void finish();

private:
    enum class Phase { Hidden, Revealed, Standing, Done };
    void reveal();

    Decoder& m_decoder;
    ruvo::imagecompo::ScreenComponentFliper& m_flipper;
    ruvo::imagecompo::ScreenComponent* m_screen;
    std::function<void()> m_showWindow;
    Phase m_phase { Phase::Hidden };
    ruvo::core::ClockTime m_startNs { 0 };
    ruvo::core::ClockTime m_firstFrameNs { 0 };
    uint64_t m_framesAtReveal { 0 };
};

}
