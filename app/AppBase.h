#pragma once

#include "app/InitChain.h"
#include "core/App.h"
#include "scenario/DecoderListener.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::core {
class AppPlatformImpl;
class OneBoxForReports;
class Window;
}

namespace tyr {

struct SystemContainer;
class InstanceChannel;
class StartupScreen;
class VyrReader;

// The platform part the engine runs on: SDL.
struct AppBaseTraits {
    static ruvo::core::AppPlatformImpl& platform();
};

// A "--log-level" request whose log output did not exist yet.
struct PendingLogLevel {
    std::u16string outputName;
    int level;
};

// The engine's application object: the platform application with the system container, the
// fields the command line sets, and the decoder listener by which the end of the scenario closes
// the program. init runs the start-up (catalog, scenario, log, single instance, main window, style
// sheet, init chain, decoder, resume); the destructor runs the exit procedure and tears the
// container down. Main thread only.
template<typename Traits>
class AppBase : public ruvo::core::App, public DecoderListener {
public:
    static constexpr size_t kMaxStringResourceLength = 259;

    explicit AppBase(const std::u16string& name);
    ~AppBase() override;

    bool init() override;
    // Runs the main loop; boxes that start-up held and that are still waiting come when it ends.
    void runMainLoop() override;
    void onMainWindowDestroyed() override;
    virtual void parseCommandLine();
    // The first kept argument with the context file extension ("ContextFileDotExtension",
    // default ".sdt"); empty when there is none or no system container.
    virtual std::u16string getContextFileArgument();
    // Hands the request of this second start to the instance that holds the id.
    virtual void forwardToRunningInstance(const std::u16string& globalAppId);

    // The decoder stopped: the main window goes, whatever the reason.
    void stopped(Decoder& decoder, int32_t reason) override;
    // The display connection is gone and the program is about to end: writes the data that outlive
    // the session (SystemContainer::saveLastingData), touching no window.
    void onDisplayLost();

    // The process's exit code: 1 after a start-up that failed, after a scenario that ended on an
    // error (a command stopped decoding, or its code ran out before its end) and after a main loop
    // that ended because an error came back on every pass (MainLoop::endedOnError), else the platform's
    // (0 for a normal end, and for a second start that handed its request to the running instance).
    int getExitCode();

    InitChain& initChain() { return m_chain; }
    SystemContainer* system() { return m_system.get(); }

    // Set by the command line.
    std::u16string scenarioPath;
    std::u16string styleSheetPath;
    bool reloadRequested { false };
    std::vector<std::u16string> keptArguments;
    std::vector<PendingLogLevel> pendingLogLevels;

    // Replacements for start-up services (tests); when empty, start-up uses the engine's own.
    // The main window for the scenario (default: createMainWindow with the stored geometry).
    std::function<std::shared_ptr<ruvo::core::Window>(VyrReader& reader, const std::u16string& globalAppId)> createMainWindow;
    // The missing runtime files, one line each; true to go on (default: the runtime file checker).
    std::function<bool(const std::vector<std::u16string>& missing)> checkRuntimeFiles;
    // Loads the style sheet from the path (empty: the built-in one); its outcome is ignored
    // (default: loadUIStyleSheet).
    std::function<void(const std::u16string& path)> loadStyleSheet;
    // The user data directory of the scenario (default: locateUserDataDirectory; empty: no log file).
    std::function<std::u16string(VyrReader& reader)> userDataDirectory;
    // Writes the main window's geometry when it is destroyed (default: storeMainWindowGeometry).
    std::function<void(ruvo::core::Window& window)> saveWindowGeometry;

    // The channel a running first instance listens on (null without one).
    InstanceChannel* instanceChannel() { return m_channel.get(); }
    // What the player sees of the start (null without a screen, and once start-up failed).
    StartupScreen* startupScreen() { return m_startup.get(); }

private:
    bool start();
    bool openScenario();
    bool checkScenario();
    bool resumeOrLoad();
    // The load of a game file at the start: what its failure reports, the box of the failed load
    // names (core::ReportsNamedByBox).
    bool loadGameFile(const std::u16string& path);
    bool restartAfterFailedLoad();

    std::unique_ptr<SystemContainer> m_system;
    InitChain m_chain;
    std::unique_ptr<InstanceChannel> m_channel;
    std::unique_ptr<StartupScreen> m_startup;
    // From the main window's end to the end of the exit procedure: what the files written then
    // (window geometry, settings, key bindings, system data) report makes one box.
    std::unique_ptr<ruvo::core::OneBoxForReports> m_exitReports;
    bool m_startupFailed { false };
    bool m_handedOver { false };
    bool m_endedOnError { false };
    uint64_t m_errorReportsAtStart { 0 };
};

using EngineApp = AppBase<AppBaseTraits>;

// The command-line helpers of the application object.

// Applies a "--log-level" argument "<output name>:<level>" (level 1 to 6, read like atoi); a
// request for an output that does not exist yet is appended to pending. Malformed requests are
// ignored.
void applyLogLevelRequest(const std::u16string& text, std::vector<PendingLogLevel>& pending);
// Applies the pending requests whose outputs now exist and removes them; the others stay.
void retryPendingLogLevels(std::vector<PendingLogLevel>& pending);

// The id by which two starts of one game find each other: the option "GlobalAppId" whole, or
// "Tyr5.GlobalAppId.<Manufacturer>.<Application>" from the "Registry" map cut to 250 units, or
// empty (no single-instance check).
std::u16string makeGlobalAppId(const VyrReader* reader);
constexpr size_t kMaxGlobalAppIdLength = 250;

// The default path of the scenario: the program's folder followed by string resource 1, or empty
// when the resource is missing, empty or "NULL".
std::u16string defaultScenarioPath();

}
