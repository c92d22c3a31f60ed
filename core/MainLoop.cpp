#include "core/MainLoop.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/MainLoopTimeWaitObject.h"
#include "core/MessagePump.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace ruvo::core {

namespace {

// Errors followed at once; one more is shown at once.
constexpr size_t kOpenErrorsMax = 8;

void reportToLog(const char* what, MainLoopError kind)
{
    std::u16string details = u": " + util::decodeCString(what, util::CodePageUtf8);
    switch (kind) {
    case MainLoopError::Logged:
        // The same line as Shown's, so that the log takes that one as a repeat.
        log(LogLevelWarning, u"%s%s", translate("Unexpected error in the main loop"), details);
        break;
    case MainLoopError::Shown:
        logWithDetails(LogLevelError, details, translate("Unexpected error in the main loop"));
        break;
    case MainLoopError::Stalled:
        logWithDetails(LogLevelError, details,
            translate("The same error came back again and again: the game cannot go on and ends now."));
        break;
    }
}

constinit MainLoop::ErrorReporter s_reporter = reportToLog;
std::atomic<int64_t> s_stallTimeMs { MainLoop::DefaultStallTime.count() };

// Runs the object's process; an escaping exception's text joins errors (and the loop goes on).
bool processReporting(MainLoopTimeWaitObject* object, std::vector<std::string>& errors)
{
    try {
        return object->process();
    } catch (const std::exception& e) {
        errors.emplace_back(e.what());
    } catch (...) {
        errors.emplace_back("unknown exception");
    }
    return true;
}

}

void MainLoop::setErrorReporter(ErrorReporter reporter)
{
    s_reporter = reporter ? reporter : reportToLog;
}

std::chrono::milliseconds MainLoop::setStallTime(std::chrono::milliseconds time)
{
    return std::chrono::milliseconds(s_stallTimeMs.exchange(time.count()));
}

void MainLoop::addWaitObject(MainLoopTimeWaitObject* object)
{
    if (!object || std::find(m_timeWaitObjects.begin(), m_timeWaitObjects.end(), object) != m_timeWaitObjects.end())
        return;
    m_timeWaitObjects.push_back(object);
}

bool MainLoop::followErrors(const std::vector<std::string>& errors, ClockTime now)
{
    const ClockTime stallNs = ClockTime(std::max<int64_t>(s_stallTimeMs.load(), 0)) * 1000000u;
    // Taken out first: a report shows a box, and the box's own loop may run wait objects.
    std::vector<OpenError> open = std::move(m_openErrors);
    m_openErrors.clear();
    std::vector<OpenError> gone;
    for (OpenError& error : open) {
        if (std::find(errors.begin(), errors.end(), error.what) == errors.end()) {
            gone.push_back(std::move(error));
            continue;
        }
        ++error.passes;
        if (now - error.since >= stallNs && error.passes >= StallPasses) {
            s_reporter(error.what.c_str(), MainLoopError::Stalled);
            m_endedOnError = true;
            return true;
        }
        m_openErrors.push_back(std::move(error));
    }
    for (const OpenError& error : gone)
        s_reporter(error.what.c_str(), MainLoopError::Shown);
    for (size_t i = 0; i < errors.size(); ++i) {
        const std::string& what = errors[i];
        bool seen = std::find(errors.begin(), errors.begin() + long(i), what) != errors.begin() + long(i)
            || std::any_of(m_openErrors.begin(), m_openErrors.end(), [&what](const OpenError& e) { return e.what == what; });
        if (seen)
            continue;
        s_reporter(what.c_str(), MainLoopError::Logged);
        if (m_openErrors.size() < kOpenErrorsMax)
            m_openErrors.push_back({ what, now, 1 });
        else
            s_reporter(what.c_str(), MainLoopError::Shown);
    }
    return false;
}

void MainLoop::closeOpenErrors()
{
    std::vector<OpenError> open = std::move(m_openErrors);
    m_openErrors.clear();
    for (const OpenError& error : open)
        s_reporter(error.what.c_str(), MainLoopError::Shown);
}

bool MainLoop::runPass()
{
    ClockTime now = getClockTimeNs();
    uint32_t waitMs = InfiniteWaitMs;
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i)
        waitMs = std::min(waitMs, m_timeWaitObjects[i]->getWaitTimeMs(now));
    getInputWaiter().waitForInput(waitMs);

    bool goOn = true;
    std::vector<std::string> errors;
    // By index: a wait object may add another one while it runs.
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i) {
        if (!processReporting(m_timeWaitObjects[i], errors))
            goOn = false;
    }
    if ((!errors.empty() || !m_openErrors.empty()) && followErrors(errors, getClockTimeNs()))
        goOn = false;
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
    closeOpenErrors();
}

}
