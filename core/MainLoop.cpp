#include "core/MainLoop.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/MainLoopTimeWaitObject.h"
#include "core/MessagePump.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <exception>

namespace ruvo::core {

namespace {

void reportToLog(const char* what)
{
    logWithDetails(LogLevelError, u": " + util::decodeCString(what, util::CodePageUtf8),
        translate("Unexpected error in the main loop"));
}

constinit MainLoop::ErrorReporter s_reporter = reportToLog;

bool processReporting(MainLoopTimeWaitObject* object)
{
    try {
        return object->process();
    } catch (const std::exception& e) {
        s_reporter(e.what());
    } catch (...) {
        s_reporter("unknown exception");
    }
    return true;
}

}

void MainLoop::setErrorReporter(ErrorReporter reporter)
{
    s_reporter = reporter ? reporter : reportToLog;
}

void MainLoop::addWaitObject(MainLoopTimeWaitObject* object)
{
    if (!object || std::find(m_timeWaitObjects.begin(), m_timeWaitObjects.end(), object) != m_timeWaitObjects.end())
        return;
    m_timeWaitObjects.push_back(object);
}

bool MainLoop::runPass()
{
    ClockTime now = getClockTimeNs();
    uint32_t waitMs = InfiniteWaitMs;
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i)
        waitMs = std::min(waitMs, m_timeWaitObjects[i]->getWaitTimeMs(now));
    getInputWaiter().waitForInput(waitMs);

    bool goOn = true;
    // By index: a wait object may add another one while it runs.
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i) {
        if (!processReporting(m_timeWaitObjects[i]))
            goOn = false;
    }
    if (!goOn)
        m_quit = true;
    return goOn;
}

void MainLoop::run()
{
    struct WakeTarget {
        explicit WakeTarget(InputWaiter& waiter) { MessagePump::setWakeTarget(&waiter); }
        ~WakeTarget() { MessagePump::setWakeTarget(nullptr); }
    } wakeTarget(getInputWaiter());

    do {
        runPass();
    } while (!m_quit);
}

}
