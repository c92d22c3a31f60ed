/*
 * Drives the screen root's repaint and presentation from the main loop. process repaints and
 * presents when the root has work and the pacer allows it, then marks a presentation pending. The
 * frame ends once the screen stops presenting, and getWaitTimeMs tells the loop how long it may
 * sleep meanwhile. presentWhole forces a whole-screen frame outside that cycle.
 */
#include "ui/ScreenComponentFliper.h"

#include "core/FramePacer.h"
#include "ui/Screen2D.h"
#include "ui/ScreenComponent.h"

namespace ruvo::imagecompo {

uint32_t ScreenComponentFliper::getWaitTimeMs(core::ClockTime now)
{
    if (!m_screenComponent || m_held)
        return core::InfiniteWaitMs;
    if (m_screenComponent->hasWork())
        return m_pacer ? m_pacer->waitMs(now) : 0;
    if (!m_presentPending)
        return core::InfiniteWaitMs;
    screen2d::Screen2D* screen = m_screenComponent->getScreen().get();
    // While the screen is presenting, the loop polls every 2 ms so endFrameIfDone runs soon after;
    // once presenting has finished it returns at once.
    return screen && screen->isPresenting() ? 2 : 0;
}

bool ScreenComponentFliper::isIdle() const
{
    return !m_screenComponent || (!m_presentPending && !m_screenComponent->hasWork());
}

void ScreenComponentFliper::endFrameIfDone()
{
    // Requires a non-null screen root; both callers check it first.
    screen2d::Screen2D* screen = m_screenComponent->getScreen().get();
    if (m_presentPending && (!screen || !screen->isPresenting())) {
        if (screen)
            screen->endFrame();
        m_presentPending = false;
    }
}

bool ScreenComponentFliper::process()
{
    if (!m_screenComponent || m_held)
        return true;
    // A frame the screen finished since the last call is closed before new work. The second call
    // below closes the new frame at once if presenting has already finished.
    endFrameIfDone();
    if (m_screenComponent->hasWork()) {
        // The clock is read only when a pacer needs it.
        core::ClockTime now = m_pacer ? core::getClockTimeNs() : 0;
        if (m_pacer && !m_pacer->mayPresent(now))
            return true;
        m_screenComponent->redrawDirty();
        m_screenComponent->presentDirty();
        m_presentPending = true;
        ++m_presentedFrames;
        if (m_pacer)
            m_pacer->presented(now);
    }
    endFrameIfDone();
    return true;
}

void ScreenComponentFliper::presentWhole(const std::function<void()>& beforePresent)
{
    if (!m_screenComponent) {
        if (beforePresent)
            beforePresent();
        return;
    }
    endFrameIfDone();
    m_screenComponent->markAllDirty();
    if (m_presentPending) {
        // The screen is still busy with the frame before: the whole picture goes with the next one.
        if (beforePresent)
            beforePresent();
        return;
    }
    m_screenComponent->redrawDirty();
    if (beforePresent)
        beforePresent();
    m_screenComponent->presentDirty();
    m_presentPending = true;
    ++m_presentedFrames;
    if (m_pacer)
        m_pacer->presented(core::getClockTimeNs());
    endFrameIfDone();
}

}
