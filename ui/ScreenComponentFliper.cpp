#include "ui/ScreenComponentFliper.h"

#include "ui/Screen2D.h"
#include "ui/ScreenComponent.h"

namespace ruvo::imagecompo {

uint32_t ScreenComponentFliper::getWaitTimeMs(core::ClockTime)
{
    if (!m_screenComponent)
        return core::InfiniteWaitMs;
    if (m_screenComponent->hasWork())
        return 0;
    if (!m_presentPending)
        return core::InfiniteWaitMs;
    screen2d::Screen2D* screen = m_screenComponent->getScreen().get();
    return screen && screen->isPresenting() ? 2 : 0;
}

void ScreenComponentFliper::endFrameIfDone()
{
    screen2d::Screen2D* screen = m_screenComponent->getScreen().get();
    if (m_presentPending && (!screen || !screen->isPresenting())) {
        if (screen)
            screen->endFrame();
        m_presentPending = false;
    }
}

bool ScreenComponentFliper::process()
{
    if (!m_screenComponent)
        return true;
    endFrameIfDone();
    if (m_screenComponent->hasWork()) {
        m_screenComponent->redrawDirty();
        m_screenComponent->presentDirty();
        m_presentPending = true;
    }
    endFrameIfDone();
    return true;
}

}
