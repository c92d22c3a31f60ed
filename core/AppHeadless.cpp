/*
 * Implements the headless platform. postQuit stores the exit code and raises an atomic flag, then
 * wakes the waiter; QuitPump, appended to the loop by attachApp, takes the flag on its next pass,
 * copies the code and returns false to end the loop.
 */
#include "core/AppHeadless.h"

#include "core/App.h"

namespace ruvo::core {

AppHeadless::AppHeadless(InputWaiter* waiter)
    : m_waiter(waiter)
{
}

AppHeadless& AppHeadless::getInstance()
{
    static AppHeadless instance;
    return instance;
}

void AppHeadless::postQuit(int exitCode)
{
    // The code is stored before the flag is set, so a pump that sees the flag also reads this
    // code.
    m_pendingExitCode = exitCode;
    m_quitPending = true;
    getInputWaiter().wake();
}

bool AppHeadless::QuitPump::process()
{
    // exchange clears the flag as it reads it, so each request ends only one run of the loop.
    if (!m_owner.m_quitPending.exchange(false))
        return true;
    m_owner.m_exitCode = m_owner.m_pendingExitCode;
    return false;
}

void AppHeadless::attachApp(App* app)
{
    m_app = app;
    if (!app)
        return;
    app->getMainLoop().setInputWaiter(&getInputWaiter());
    app->getMainLoop().addWaitObject(&m_pump);
}

void AppHeadless::detachApp()
{
    m_app = nullptr;
}

void AppHeadless::drainMessages()
{
    m_pump.process();
}

bool AppHeadless::attachMainWindow()
{
    // Succeeds only for an attached application that has no main window, since no window system is
    // here to host one.
    return m_app && !m_app->getMainWindow();
}

}
