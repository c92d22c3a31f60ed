#include "app/StartupScreen.h"

#include "platform/MessageBox.h"
#include "scenario/Decoder.h"
#include "ui/ScreenComponent.h"
#include "ui/ScreenComponentFliper.h"

#include <algorithm>

namespace tyr {

namespace {

constexpr ruvo::core::ClockTime kNsPerMs = 1000000;

// Milliseconds from now until the deadline, 0 once it has passed.
uint32_t msUntil(ruvo::core::ClockTime now, ruvo::core::ClockTime deadline)
{
    if (deadline <= now)
        return 0;
    ruvo::core::ClockTime ms = (deadline - now + kNsPerMs - 1) / kNsPerMs;
    return uint32_t(std::min<ruvo::core::ClockTime>(ms, ruvo::core::InfiniteWaitMs - 1));
}

}

StartupScreen::StartupScreen(Decoder& decoder, ruvo::imagecompo::ScreenComponentFliper& flipper,
    ruvo::imagecompo::ScreenComponent* screen, std::function<void()> showWindow)
    : m_decoder(decoder)
    , m_flipper(flipper)
    , m_screen(screen)
    , m_showWindow(std::move(showWindow))
    , m_startNs(ruvo::core::getClockTimeNs())
{
    m_flipper.setHeld(true);
}

StartupScreen::~StartupScreen()
{
    m_flipper.setHeld(false);
    finish();
}

void StartupScreen::finish()
{
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    ruvo::platform::showHeldMessageBoxes();
}

uint32_t StartupScreen::getWaitTimeMs(ruvo::core::ClockTime now)
{
    switch (m_phase) {
    case Phase::Hidden:
        return msUntil(now, m_startNs + kRevealLimitMs * kNsPerMs);
    case Phase::Revealed:
        return msUntil(now, m_startNs + kBoxLimitMs * kNsPerMs);
    case Phase::Standing:
        return msUntil(now, std::min(m_firstFrameNs + kBoxDelayMs * kNsPerMs, m_startNs + kBoxLimitMs * kNsPerMs));
    case Phase::Done:
        break;
    }
    return ruvo::core::InfiniteWaitMs;
}

void StartupScreen::reveal()
{
    m_phase = Phase::Revealed;
    m_framesAtReveal = m_flipper.getPresentedFrames();
    if (m_screen)
        m_screen->markAllDirty();
    m_flipper.setHeld(false);
    if (m_showWindow)
        m_showWindow();
}

bool StartupScreen::process()
{
    if (m_phase == Phase::Done)
        return true;
    ruvo::core::ClockTime now = ruvo::core::getClockTimeNs();
    if (m_phase == Phase::Hidden) {
        Decoder::State state = m_decoder.state();
        // A scenario that has ended closes the window; there is nothing to show.
        bool waits = state != Decoder::Running && state != Decoder::Stopped;
        if (!waits && now - m_startNs < kRevealLimitMs * kNsPerMs)
            return true;
        reveal();
    }
    if (m_phase == Phase::Revealed && m_flipper.getPresentedFrames() != m_framesAtReveal) {
        m_phase = Phase::Standing;
        m_firstFrameNs = now;
    }
    bool stood = m_phase == Phase::Standing && now - m_firstFrameNs >= kBoxDelayMs * kNsPerMs;
    if (stood || now - m_startNs >= kBoxLimitMs * kNsPerMs)
        finish();
    return true;
}

}
