/*
 * Runs the game's main loop: each pass waits for input no longer than the soonest wait object
 * asks, then runs every wait object's process and catches whatever escapes. Errors from a pass are
 * followed across passes as open errors: a new one is logged once, and when it stops coming back
 * it is shown unless handled. One that keeps coming back for the stall time, over enough passes,
 * ends the loop. Reports go through a replaceable reporter, by default the log, and handled errors
 * may first go to a reporter of their own.
 */
#include "core/MainLoop.h"

#include "core/Clock.h"
#include "core/HandledException.h"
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
    // The exception's text is decoded from UTF-8 and becomes the details, so the translated
    // message itself stays short.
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

// constinit gives the default at compile time, so a reporter call made during another file's
// static initialization still finds reportToLog.
constinit MainLoop::ErrorReporter s_reporter = reportToLog;
// Empty: handled errors go to s_reporter as Shown.
MainLoop::HandledErrorReporter& handledErrorReporter()
{
    static MainLoop::HandledErrorReporter reporter;
    return reporter;
}
std::atomic<int64_t> s_stallTimeMs { MainLoop::DefaultStallTime.count() };

// Runs the object's process; an escaping exception's text joins errors (and the loop goes on).
template<typename PassError>
bool processReporting(MainLoopTimeWaitObject* object, std::vector<PassError>& errors)
{
    try {
        return object->process();
    } catch (const HandledException& e) {
        errors.push_back({ e.what(), true });
    } catch (const std::exception& e) {
        errors.push_back({ e.what(), false });
    } catch (...) {
        errors.push_back({ "unknown exception", false });
    }
    // A process that threw counts as true, so the loop goes on; only a false returned by process
    // ends it.
    return true;
}

}

void MainLoop::setErrorReporter(ErrorReporter reporter)
{
    // A null reporter restores the default, so s_reporter is never null.
    s_reporter = reporter ? reporter : reportToLog;
}

void MainLoop::reportHandledError(const char* what)
{
    if (!what)
        what = "unknown exception";
    // An empty reporter skips this branch; one that throws falls through to s_reporter as Shown.
    if (const HandledErrorReporter& reporter = handledErrorReporter()) {
        try {
            reporter(what);
            return;
        } catch (...) {
            // Told as an error of the loop instead.
        }
    }
    s_reporter(what, MainLoopError::Shown);
}

void MainLoop::setHandledErrorReporter(HandledErrorReporter reporter)
{
    handledErrorReporter() = std::move(reporter);
}

std::chrono::milliseconds MainLoop::setStallTime(std::chrono::milliseconds time)
{
    // The previous stall time is returned, so a caller can put it back.
    return std::chrono::milliseconds(s_stallTimeMs.exchange(time.count()));
}

void MainLoop::addWaitObject(MainLoopTimeWaitObject* object)
{
    // Null and duplicate objects are ignored, so each object runs once a pass.
    if (!object || std::find(m_timeWaitObjects.begin(), m_timeWaitObjects.end(), object) != m_timeWaitObjects.end())
        return;
    m_timeWaitObjects.push_back(object);
}

bool MainLoop::followErrors(const std::vector<PassError>& errors, ClockTime now)
{
    // A negative stall time counts as zero; 2000 ms gives 2,000,000,000 ns.
    const ClockTime stallNs = ClockTime(std::max<int64_t>(s_stallTimeMs.load(), 0)) * 1000000u;
    // Taken out first: a report shows a box, and the box's own loop may run wait objects.
    std::vector<OpenError> open = std::move(m_openErrors);
    m_openErrors.clear();
    std::vector<OpenError> gone;
    for (OpenError& error : open) {
        if (std::none_of(errors.begin(), errors.end(), [&error](const PassError& e) { return e.what == error.what; })) {
            gone.push_back(std::move(error));
            continue;
        }
        ++error.passes;
        // Both are needed: the error must span the stall time since it was first seen and also
        // recur on at least StallPasses passes.
        if (now - error.since >= stallNs && error.passes >= StallPasses) {
            s_reporter(error.what.c_str(), MainLoopError::Stalled);
            // This records why the loop stops; the true returned makes runPass set m_quit.
            m_endedOnError = true;
            return true;
        }
        m_openErrors.push_back(std::move(error));
    }
    // An error absent from this pass is over; an unhandled one is shown once now.
    for (const OpenError& error : gone) {
        if (!error.handled)
            s_reporter(error.what.c_str(), MainLoopError::Shown);
    }
    for (size_t i = 0; i < errors.size(); ++i) {
        const std::string& what = errors[i].what;
        auto same = [&what](const auto& e) { return e.what == what; };
        // Checking earlier entries of this pass and the open list means an error thrown by two
        // objects in one pass is followed once.
        bool seen = std::any_of(errors.begin(), errors.begin() + long(i), same)
            || std::any_of(m_openErrors.begin(), m_openErrors.end(), same);
        if (seen)
            continue;
        const bool handled = errors[i].handled;
        if (!handled)
            s_reporter(what.c_str(), MainLoopError::Logged);
        // At most kOpenErrorsMax errors are followed; past that, an unhandled one is shown at once
        // instead of waiting.
        if (m_openErrors.size() < kOpenErrorsMax)
            m_openErrors.push_back({ what, now, 1, handled });
        else if (!handled)
            s_reporter(what.c_str(), MainLoopError::Shown);
    }
    return false;
}

void MainLoop::closeOpenErrors()
{
    std::vector<OpenError> open = std::move(m_openErrors);
    m_openErrors.clear();
    for (const OpenError& error : open) {
        if (!error.handled)
            s_reporter(error.what.c_str(), MainLoopError::Shown);
    }
}

bool MainLoop::runPass()
{
    ClockTime now = getClockTimeNs();
    uint32_t waitMs = InfiniteWaitMs;
    // With no objects the wait stays InfiniteWaitMs, so only input ends it.
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i)
        waitMs = std::min(waitMs, m_timeWaitObjects[i]->getWaitTimeMs(now));
    getInputWaiter().waitForInput(waitMs);

    bool goOn = true;
    std::vector<PassError> errors;
    // By index: a wait object may add another one while it runs.
    for (size_t i = 0; i < m_timeWaitObjects.size(); ++i) {
        if (!processReporting(m_timeWaitObjects[i], errors))
            goOn = false;
    }
    // The clock is read again after the objects ran, so a slow pass counts toward the stall time.
    if ((!errors.empty() || !m_openErrors.empty()) && followErrors(errors, getClockTimeNs()))
        goOn = false;
    if (!goOn)
        m_quit = true;
    return goOn;
}

void MainLoop::run()
{
    struct WakeTarget {
        // The destructor clears the wake target even when a pass throws out of run.
        explicit WakeTarget(InputWaiter& waiter) { MessagePump::setWakeTarget(&waiter); }
        ~WakeTarget() { MessagePump::setWakeTarget(nullptr); }
    } wakeTarget(getInputWaiter());

    do {
        runPass();
    } while (!m_quit);
    // Errors still open when the loop stops are shown here, except handled ones.
    closeOpenErrors();
}

}
