/*
 * Implements the SDL platform singleton. attachApp points the loop at the SDL waiter and adds the
 * message pump; attachMainWindow registers this object as a listener on the main window's SDL
 * window, so onMessage sees its messages. The window's WM_NCDESTROY posts a quit, which the pump
 * then takes: it returns false and stores the exit code.
 */
#include "core/AppSdl.h"

#include "core/App.h"
#include "core/Window.h"
#include "platform/MessagePumpSdl.h"
#include "platform/QuitSignals.h"
#include "platform/SdlVideo.h"
#include "platform/WindowSdlRaw.h"

namespace ruvo::core {

AppSdl& AppSdl::getInstance()
{
    static AppSdl s_instance;
    return s_instance;
}

AppSdl::~AppSdl()
{
    // m_listening is cleared by windowDestroyed, so a window that is already gone is not touched
    // here.
    if (m_listening)
        m_listening->removeRawListener(this);
}

void AppSdl::attachApp(App* app)
{
    m_app = app;
    if (!app)
        return;
    app->getMainLoop().setInputWaiter(&m_waiter);
    app->getMainLoop().addWaitObject(&m_pump);
}

void AppSdl::detachApp()
{
    // Stops the watch that initialize started, then drops the listener registration and the
    // application.
    platform::stopQuitSignalWatch();
    if (m_listening)
        m_listening->removeRawListener(this);
    m_listening = nullptr;
    m_app = nullptr;
}

bool AppSdl::initialize()
{
    // A hang-up (the terminal or the session went away), Ctrl+C and a kill's request end the game as
    // closing its window does, so the exit procedure writes what the session gathered. SDL's own
    // handlers for these signals stay off (initSdlVideo).
    platform::startQuitSignalWatch([](int) { platform::postCloseRequest(); });
    return platform::initSdlVideo();
}

void AppSdl::drainMessages()
{
    m_pump.process();
}

bool AppSdl::attachMainWindow()
{
    if (!m_app)
        return false;
    const auto& window = m_app->getMainWindow();
    // No main window counts as success.
    if (!window)
        return true;
    // Null when the window is not backed by an SDL window.
    WindowSdlRaw* raw = findRawWindow(*window);
    if (!raw)
        return false;
    // Moving to another raw window first leaves the old one, so only one window is listened to.
    if (m_listening && m_listening != raw)
        m_listening->removeRawListener(this);
    raw->addRawListener(this);
    m_listening = raw;
    return true;
}

WindowSdlRaw* AppSdl::getMainWindowHandle() const
{
    if (!m_app || !m_app->getMainWindow())
        return nullptr;
    return findRawWindow(*m_app->getMainWindow());
}

void AppSdl::showMainWindow()
{
    if (m_app && m_app->getMainWindow())
        m_app->getMainWindow()->show();
}

void AppSdl::destroyMainWindow()
{
    if (m_app && m_app->getMainWindow())
        m_app->getMainWindow()->destroy();
}

intptr_t AppSdl::onMessage(WindowSdlRaw&, const WindowMessage& message, bool& consumed)
{
    // The message is always reported as not consumed, so the window goes on handling it.
    consumed = false;
    if (message.message == WM_DESTROY) {
        if (m_app)
            m_app->onMainWindowDestroyed();
    } else if (message.message == WM_NCDESTROY) {
        // The quit is posted only at WM_NCDESTROY, after WM_DESTROY has already run
        // onMainWindowDestroyed.
        platform::postQuitMessage(0);
    }
    return 0;
}

bool AppSdl::MainLoopMsgPumpSdl::process()
{
    int exitCode = 0;
    // True while no quit request has been taken; on false, exitCode holds the request's code.
    if (platform::pumpWindowMessages(exitCode))
        return true;
    m_owner.m_exitCode = exitCode;
    return false;
}

}
