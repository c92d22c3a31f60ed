/*
 * Holds one slot per start-up step, numbered 1 to 101, each with a name from the table below and a
 * list of actions. Contributors fill the slots through add or replace, and run is then called once
 * on the SystemContainer. run walks the steps in number order and calls the observer and each
 * action in turn. It turns a thrown exception into a logged start failure, stops at the first
 * action that does not return true, and sets the container's set-up flag for the few steps that
 * have one. registerExecutor lets steps enter their command executors into the container's
 * decoder.
 */
#include "app/InitChain.h"

#include "app/SystemContainer.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/VMException.h"
#include "scenario/VyrReader.h"

namespace tyr {

namespace {

// Indexed directly by step number, which is why it has kLastStep + 1 entries. The constructor
// copies entry i into slot i, so the names must stay in step order. Entry 0 is the empty name that
// name() returns for numbers outside the chain.
const char* const kStepNames[InitChain::kLastStep + 1] = {
    "",
    "context manager",                   // 1
    "pause state",                       // 2
    "variables",                         // 3
    "native function manager",           // 4
    "decoder",                           // 5
    "read-check list",                   // 6
    "decoder executor",                  // 7
    "screen",                            // 8
    "random generator",                  // 9
    "calculation",                       // 10
    "resource executor",                 // 11
    "image resource executor",           // 12
    "message history",                   // 13
    "user-command manager",              // 14
    "user-command executor",             // 15
    "user-setting manager",              // 16
    "user-setting executor",             // 17
    "scenario-declared setting items",   // 18
    "screen setting items",              // 19
    "game controller setting",           // 20
    "mouse hiding setting",              // 21
    "screen saver setting",              // 22
    "read marks",                        // 23
    "fast-forward state",                // 24
    "fast-forward executor",             // 25
    "fast-forward native",               // 26
    "fast-forward user commands",        // 27
    "fast-forward settings",             // 28
    "audio player",                      // 29
    "audio manager",                     // 30
    "audio executor",                    // 31
    "audio settings",                    // 32
    "audio natives",                     // 33
    "message speed",                     // 34
    "virtual font table",                // 35
    "cameras",                           // 36
    "layer manager",                     // 37
    "screen input, flipper and areas",   // 38
    "screen and graph executors",        // 39
    "visual-effect setting",             // 40
    "frame hider",                       // 41
    "user layer attributes",             // 42
    "image layer",                       // 43
    "colour layer",                      // 44
    "adjustment layer",                  // 45
    "text layer",                        // 46
    "message window layer",              // 47
    "composite layer",                   // 48
    "user-command layer",                // 49
    "mesh layer",                        // 50
    "camera layer",                      // 51
    "audio layer",                       // 52
    "dynamic layer controller",          // 53
    "layer cursors",                     // 54
    "click wait",                        // 55
    "auto click",                        // 56
    "text input",                        // 57
    "wait",                              // 58
    "timers",                            // 59
    "event manager",                     // 60
    "functional event handlers",         // 61
    "layer event sources",               // 62
    "timer events",                      // 63
    "context summarizers",               // 64
    "thumbnail summarizer",              // 65
    "text area summarizer",              // 66
    "context file header",               // 67
    "save/load proxy and context executor", // 68
    "resume setting",                    // 69
    "message boxes",                     // 70
    "key command sender",                // 71
    "main menu",                         // 72
    "skip command",                      // 73
    "skip feed",                         // 74
    "toggle screen mode",                // 75
    "exit",                              // 76
    "restart",                           // 77
    "rewind",                            // 78
    "save and load",                     // 79
    "quick save and quick load",         // 80
    "config",                            // 81
    "message history command",           // 82
    "replay last voice",                 // 83
    "default save and load",             // 84
    "right-click setting",               // 85
    "virtual font mapper",               // 86
    "reload command",                    // 87
    "source-file opener",                // 88
    "external command receiver",         // 89
    "clipboard",                         // 90
    "album",                             // 91
    "native imports",                    // 92
    "system context",                    // 93
    "first snapshot",                    // 94
    "stored settings and key bindings",  // 95
    "remapping settings",                // 96
    "start-up completed",                // 97
    "resume armed and user-command keys", // 98
    "main menu items",                   // 99
    "latest slot id",                    // 100
    "album settings",                    // 101
};

// The set-up flag that a step sets once its actions succeeded, or null.
bool* setUpFlag(SystemContainer& c, int step)
{
    // Only these six steps own a flag. For every other step this returns null, and run sets
    // nothing. For example, once every action of step 95 has returned true, userSettingsLoaded
    // becomes true.
    switch (step) {
    case 93: return &c.systemContextLoaded;
    case 95: return &c.userSettingsLoaded;
    case 97: return &c.startupCompleted;
    case 98: return &c.resumeArmed;
    case 100: return &c.latestSlotIdLoaded;
    case 101: return &c.albumSettingsLoaded;
    default: return nullptr;
    }
}

// The one range check shared by add, replace, isFilled and name. For example, 0 and 102 are
// outside the chain.
bool inChain(int step)
{
    return step >= InitChain::kFirstStep && step <= InitChain::kLastStep;
}

}

InitChain::InitChain()
{
    // Slot 0 is left with its default empty name. It serves only as the fallback for name().
    for (int i = kFirstStep; i <= kLastStep; ++i)
        m_slots[i].name = kStepNames[i];
}

void InitChain::add(int step, Step action)
{
    // An out-of-range number or an empty function is dropped without notice. Because of this, run
    // only ever meets callable actions.
    if (inChain(step) && action)
        m_slots[step].actions.push_back(std::move(action));
}

void InitChain::replace(int step, Step action)
{
    if (!inChain(step))
        return;
    // Clearing first means that an empty action given here leaves the slot empty, so the step runs
    // as a stub.
    m_slots[step].actions.clear();
    add(step, std::move(action));
}

bool InitChain::isFilled(int step) const
{
    // A slot counts as filled as soon as it holds at least one action. A stub, or any number
    // outside 1 to 101, gives false.
    return inChain(step) && !m_slots[step].actions.empty();
}

const std::string& InitChain::name(int step) const
{
    // An out-of-range number falls back to slot 0. The returned reference then points at an empty
    // string that lives as long as the chain.
    return m_slots[inChain(step) ? step : 0].name;
}

namespace {

// One box naming the scenario and the log; the reason goes to the log with it.
void reportStartFailure(const SystemContainer& container, const std::u16string& because)
{
    // With no reader, or a reader whose path is empty, the message is logged without the bracketed
    // scenario path.
    const std::u16string path = container.reader ? container.reader->path() : std::u16string();
    if (path.empty())
        ruvo::core::logWithDetails(ruvo::core::LogLevelError, u"\n" + because, ruvo::core::translate("Cannot start the scenario."));
    else
        ruvo::core::logWithDetails(ruvo::core::LogLevelError, u"\n" + because,
            ruvo::core::translate("Cannot start the scenario.\n[%s]"), path);
}

}

bool InitChain::run(SystemContainer& container)
{
    for (int step = kFirstStep; step <= kLastStep; ++step) {
        // This is recorded before the actions run, so after a failure lastStep() names the step
        // that failed. After a full run it is 101.
        m_lastStep = step;
        // The observer is called for stub steps as well, since it runs before the slot's actions
        // are looked at.
        if (stepObserver)
            stepObserver(step);
        // A slot nobody filled is a stub: its objects do not exist in this build.
        for (const Step& action : m_slots[step].actions) {
            // This starts as false, so an action that throws counts as a failure once its report
            // has been logged.
            bool done = false;
            try {
                done = action(container);
            } catch (const ketvm::VMException& exception) {
                // A scenario the objects cannot be built for (no variable types, say): start-up
                // stops with a report instead of ending the program. The script VM's texts are
                // message ids.
                reportStartFailure(container, *exception.what() ? ruvo::core::translate(exception.what()) : u"");
            } catch (const std::exception& exception) {
                // The texts of other exceptions are not translated. They are decoded from UTF-8
                // and reported as they are.
                reportStartFailure(container, ruvo::util::decodeCString(exception.what(), ruvo::util::CodePageUtf8));
            }
            // The first failing action ends start-up. Any later actions in the same slot and all
            // later steps are skipped, and this step's flag stays unset.
            if (!done)
                return false;
        }
        // A flag is set only after every action of the step has succeeded. An unfilled flagged
        // step, such as an empty step 93, still sets its flag, because its empty action list never
        // fails.
        if (bool* flag = setUpFlag(container, step))
            *flag = true;
    }
    // This is reached only when all 101 steps have passed.
    return true;
}

void registerExecutor(SystemContainer& container, CodeCmdExecutor& executor)
{
    // If the container has no decoder yet, the executor is not registered anywhere and nothing
    // reports it.
    if (container.decoder)
        container.decoder->registerExecutor(&executor);
}

}
