/*
 * Runs the application over its platform object. The constructor wires the platform and the main
 * loop, run drives start-up, the loop and teardown, and the other methods forward to the platform.
 */
#include "core/App.h"

#include "core/AppPlatformImpl.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MessagePump.h"

namespace ruvo::core {

App::App(const std::u16string& name, AppPlatformImpl* platform)
    : m_name(name)
    , m_platform(platform ? platform : &AppPlatformImpl::getCurrent())
{
    startClock();
    // attachApp runs before the two addWaitObject calls so that the platform's own pump is first
    // in each pass of the loop.
    m_platform->attachApp(this);
    m_mainLoop.addWaitObject(&GlobalTimerTaskManager::getInstance());
    m_mainLoop.addWaitObject(&MessagePump::getInstance());
}

App::~App()
{
    m_platform->detachApp();
}

void App::runMainLoop()
{
    m_mainLoop.run();
}

bool App::run()
{
    // A platform that fails to initialise ends run here, before init, so nothing is destroyed or
    // drained.
    if (!m_platform->initialize())
        return false;
    bool ran = false;
    // init creates the main window, so it must run before attachMainWindow; when init fails,
    // attachMainWindow is not called.
    if (init() && m_platform->attachMainWindow()) {
        if (m_mainWindow && m_showMainWindowAtStart)
            m_platform->showMainWindow();
        runMainLoop();
        ran = true;
    }
    // Reached also when init or attachMainWindow failed, so a window that init set is still
    // destroyed.
    if (m_mainWindow)
        m_platform->destroyMainWindow();
    m_platform->drainMessages();
    return ran;
}

void App::setMainWindow(std::shared_ptr<Window> window)
{
    // The first non-empty window wins; later calls leave it in place.
    if (window && !m_mainWindow)
        m_mainWindow = std::move(window);
}

int App::getExitCode()
{
    return m_platform->getExitCode();
}

int App::getCommandLineArgCount()
{
    return m_platform->getArgCount();
}

std::u16string App::getCommandLineArg(int i)
{
    return m_platform->getArg(i);
}

bool App::acquireSingleInstance(const char16_t* name)
{
    return m_platform->acquireSingleInstance(name);
}

}
