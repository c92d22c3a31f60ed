/*
 * Runs each start of the game as a main-loop wait object. The constructor and restart record the
 * start time and the decoder's wait count; process tells that the scenario has waited by a change
 * in that count. When it has, the picture is unveiled; if it has not after kPlainAfterMs, the
 * window shows the plain background instead. The held boxes come once the presented picture stands
 * and the game waits for the player, or after kBoxLimitMs. getWaitTimeMs hands the loop the nearer
 * of these deadlines, so process runs when one passes even without events.
 */
#include "app/StartupScreen.h"

#include "platform/MessageBox.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"
#include "ui/ScreenComponentFliper.h"

#include <algorithm>

namespace tyr {

namespace {

// ClockTime values count nanoseconds.
constexpr ruvo::core::ClockTime kNsPerMs = 1000000;

// Milliseconds from now until the deadline, 0 once it has passed.
uint32_t msUntil(ruvo::core::ClockTime now, ruvo::core::ClockTime deadline)
{
    if (deadline <= now)
        return 0;
    // Rounded up so that the loop never wakes before the deadline: 1.2 ms left gives 2. The cap
    // keeps a far deadline from being read as an infinite wait.
    ruvo::core::ClockTime ms = (deadline - now + kNsPerMs - 1) / kNsPerMs;
    return uint32_t(std::min<ruvo::core::ClockTime>(ms, ruvo::core::InfiniteWaitMs - 1));
}

}

StartupScreen::StartupScreen(Decoder& decoder, ruvo::imagecompo::ScreenComponentFliper& flipper,
    std::function<void(bool)> veil, std::function<void()> showWindow)
    : m_decoder(decoder)
    , m_flipper(flipper)
    , m_veil(std::move(veil))
    , m_showWindow(std::move(showWindow))
    , m_startNs(ruvo::core::getClockTimeNs())
    , m_waitsAtStart(decoder.waitCount())
{
    // Held, the flipper presents nothing until showPicture or the plain-background step releases
    // it.
    m_flipper.setHeld(true);
    if (m_veil)
        m_veil(true);
}

StartupScreen::~StartupScreen()
{
    // The picture is unveiled and the flipper released before finish, so any boxes still held come
    // over the game's picture.
    if (m_veil)
        m_veil(false);
    m_flipper.setHeld(false);
    finish();
}

void StartupScreen::restart()
{
    // The window stays shown from the launch; only the veil, the held boxes and the clock start
    // again. A pause that is active now defers the clock until process sees the game run.
    ruvo::platform::holdMessageBoxes();
    m_pictureShown = false;
    m_boxesShown = false;
    m_startNs = ruvo::core::getClockTimeNs();
    m_waitsAtStart = m_decoder.waitCount();
    m_waitingOutPause = m_decoder.pauseCount() > 0;
    if (m_veil)
        m_veil(true);
}

void StartupScreen::finish()
{
    // Shows the boxes at most once per start.
    if (m_boxesShown)
        return;
    m_boxesShown = true;
    ruvo::platform::showHeldMessageBoxes();
}

bool StartupScreen::waitsForPlayer() const
{
    if (m_decoder.pauseCount() > 0)
        return true;
    const CodeCmdExecutor* executor = m_decoder.currentExecutor();
    // Outside a pause, the game waits for the player only while the decoder executes and its
    // current executor says so.
    return m_decoder.state() == Decoder::Executing && executor && executor->isWaitingForPlayer();
}

uint32_t StartupScreen::getWaitTimeMs(ruvo::core::ClockTime now)
{
    if (m_waitingOutPause)
        return ruvo::core::InfiniteWaitMs;
    // -1 means no deadline. Right after the launch both apply: boxes at start + 5000 ms, plain
    // background at start + 500 ms, so the loop wakes after 500 ms.
    ruvo::core::ClockTime deadline = ruvo::core::ClockTime(-1);
    if (!m_boxesShown)
        deadline = m_startNs + kBoxLimitMs * kNsPerMs;
    if (!m_windowShown)
        deadline = std::min(deadline, m_startNs + kPlainAfterMs * kNsPerMs);
    return deadline == ruvo::core::ClockTime(-1) ? ruvo::core::InfiniteWaitMs : msUntil(now, deadline);
}

void StartupScreen::showPicture()
{
    m_pictureShown = true;
    if (m_veil)
        m_veil(false);
    m_flipper.setHeld(false);
    if (!m_windowShown) {
        m_windowShown = true;
        // The whole picture is presented with showWindow, so the window shows up along with the
        // drawn picture.
        m_flipper.presentWhole(m_showWindow);
    }
}

bool StartupScreen::process()
{
    if (m_pictureShown && m_boxesShown)
        return true;
    const ruvo::core::ClockTime now = ruvo::core::getClockTimeNs();
    // Any change of the wait count since the start counts as the scenario having waited.
    const bool waited = m_decoder.waitCount() != m_waitsAtStart;
    if (m_waitingOutPause) {
        // The window the restart came from still pauses the game: the start begins once it runs.
        if (m_decoder.pauseCount() > 0 && !waited)
            return true;
        m_waitingOutPause = false;
        m_startNs = now;
    }
    if (!m_pictureShown) {
        if (waited) {
            showPicture();
        } else if (!m_windowShown && now - m_startNs >= kPlainAfterMs * kNsPerMs) {
            // The scenario works on before its first wait: the window shows the plain background.
            m_windowShown = true;
            m_flipper.setHeld(false);
            m_flipper.presentWhole(m_showWindow);
        }
    }
    // The boxes come over the game's picture as it stands when the game waits for the player: once
    // the screen has presented everything up to then.
    const bool pictureStands = m_pictureShown && m_flipper.isIdle();
    // The time limit shows the boxes even when the picture never stood or the game never waited
    // for the player.
    if (!m_boxesShown && ((pictureStands && waitsForPlayer()) || now - m_startNs >= kBoxLimitMs * kNsPerMs))
        finish();
    return true;
}

}
