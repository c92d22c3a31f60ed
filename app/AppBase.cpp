#include "app/AppBase.h"

#include "app/InstanceChannel.h"
#include "app/MainWindow.h"
#include "app/StartupScreen.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/RuntimeFileCheckerWindow.h"
#include "app/settings/AppSettingsBase.h"
#include "app/settings/StyleSheetLoader.h"
#include "core/AppPlatformImpl.h"
#include "core/AppSdl.h"
#include "core/FileUtil.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/MessageCatalog.h"
#include "core/ModulePath.h"
#include "core/PathUtil.h"
#include "core/TextEncoding.h"
#include "core/Window.h"
#include "platform/MessageBox.h"
#include "platform/NativePath.h"
#include "platform/ProgramResources.h"
#include "platform/SdlVideo.h"
#include "platform/Utf.h"
#include "scenario/CodeExecution.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenComponentFliper.h"

#include <cstdlib>
#include <filesystem>

namespace tyr {

namespace {

// Log file output name and threshold.
constexpr char16_t kUserLog[] = u"UserLog";
constexpr int kUserLogThreshold = 3;

// A scenario that cannot be read names no folder of its own: the start-up's reports about it go to
// the engine's own log, "tyr5/user.log" in the user's data folder, so that the player's box can say
// where their details are.
void openEnginesOwnLog()
{
    if (ruvo::core::getLogOutputLevel(kUserLog) >= 0)
        return;
    const std::string base = ruvo::platform::userDataHome();
    if (base.empty())
        return;
    std::error_code error;
    std::filesystem::create_directories(base + "/tyr5", error);
    if (error)
        return;
    ruvo::core::addLogFileOutput(kUserLog, kUserLogThreshold, ruvo::platform::utf8ToUtf16(base + "/tyr5/user.log"), true);
}

}

ruvo::core::AppPlatformImpl& AppBaseTraits::platform()
{
    return ruvo::core::AppSdl::getInstance();
}

std::u16string defaultScenarioPath()
{
    std::span<const uint8_t> bytes = ruvo::platform::findProgramResource("STRING", "1");
    if (bytes.empty())
        return {};
    std::u16string text = ruvo::util::decodeBytes(bytes.data(), bytes.data() + bytes.size(), ruvo::util::CodePageUtf8);
    if (text.size() > AppBase<AppBaseTraits>::kMaxStringResourceLength)
        text.resize(AppBase<AppBaseTraits>::kMaxStringResourceLength);
    if (text.empty() || text == u"NULL")
        return {};
    std::u16string directory = ruvo::core::getModuleDirectory();
    return directory + text;
}

template<typename Traits>
AppBase<Traits>::AppBase(const std::u16string& name)
    : ruvo::core::App(name, &Traits::platform())
    , m_system(std::make_unique<SystemContainer>())
{
}

template<typename Traits>
AppBase<Traits>::~AppBase()
{
    ruvo::core::MainLoop::setHandledErrorReporter({});
    ruvo::platform::setDisplayLostHandler({});
    m_startup.reset();
    ruvo::platform::showHeldMessageBoxes();
    pendingLogLevels.clear();
    keptArguments.clear();
    styleSheetPath.clear();
    scenarioPath.clear();
    m_channel.reset();
    if (m_system) {
        if (!m_exitReports)
            m_exitReports = std::make_unique<ruvo::core::OneBoxForReports>();
        SystemContainer& c = *m_system;
        if (c.albumSettingsLoaded && c.reader && c.albumWindowCmdExecutor && c.hooks.saveAlbumSettings)
            c.hooks.saveAlbumSettings();
        if (c.albumOtherWindowManager && c.hooks.closeAlbumWindows)
            c.hooks.closeAlbumWindows();
        c.runExitProcedure();
        m_exitReports.reset();
        c.tearDown();
        m_system.reset();
    }
    m_exitReports.reset();
}

template<typename Traits>
bool AppBase<Traits>::init()
{
    ruvo::platform::setDisplayLostHandler([this] { onDisplayLost(); });
    // The boxes of start-up's reports come over the game's first picture (StartupScreen), or at
    // once when there will be none.
    ruvo::platform::holdMessageBoxes();
    // A launcher or a script reads the exit code: a start-up that ends with an error says so. A
    // second start that handed its request over has done its job.
    m_startupFailed = !start() && !m_handedOver;
    if (m_startupFailed || m_handedOver)
        m_startup.reset();
    if (!m_startup)
        ruvo::platform::showHeldMessageBoxes();
    return !m_startupFailed && !m_handedOver;
}

template<typename Traits>
void AppBase<Traits>::runMainLoop()
{
    App::runMainLoop();
    if (m_startup)
        m_startup->finish();
}

template<typename Traits>
int AppBase<Traits>::getExitCode()
{
    return m_startupFailed || m_endedOnError || getMainLoop().endedOnError() ? 1 : App::getExitCode();
}

template<typename Traits>
bool AppBase<Traits>::start()
{
    SystemContainer& c = *m_system;

    // Reports that come before the log file is open (a damaged settings file found while the user
    // data directory is looked for, say) are kept for it.
    ruvo::core::keepLogLinesUntilFileOpens(true);

    // 1. Message catalog; a missing one leaves the texts untranslated.
    if (ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"))
        ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");

    // 2, 3. Scenario path: string resource 1, then the command line.
    scenarioPath = defaultScenarioPath();
    parseCommandLine();

    // 4 - 7. Open and check the scenario.
    if (!openScenario() || !checkScenario()) {
        ruvo::core::keepLogLinesUntilFileOpens(false);
        return false;
    }
    VyrReader& reader = *c.reader;
    // Engine work that the scenario's commands started and that fails (a transition frame, a text
    // tick, an animation, a timer's listener) is ended and told naming the scenario, as a failing
    // command is.
    ruvo::core::MainLoop::setHandledErrorReporter([this](const char* what) {
        logWorkFailure(what, m_system ? m_system->reader.get() : nullptr);
    });

    // 8. Log file in the user data directory, then the "--log-level" requests that waited for it.
    std::u16string dataDirectory = userDataDirectory ? userDataDirectory(reader) : locateUserDataDirectory(reader);
    if (!dataDirectory.empty()) {
        std::u16string path = ruvo::util::removeTrailingSeparator(dataDirectory) + u"/user.log";
        ruvo::core::addLogFileOutput(kUserLog, kUserLogThreshold, path, true);
    }
    ruvo::core::keepLogLinesUntilFileOpens(false);
    retryPendingLogLevels(pendingLogLevels);

    // 9. Single instance: a second start hands its request over and ends quietly.
    std::u16string globalAppId = makeGlobalAppId(&reader);
    if (!globalAppId.empty()) {
        if (!acquireSingleInstance(globalAppId.c_str())) {
            forwardToRunningInstance(globalAppId);
            m_handedOver = true;
            return false;
        }
        m_channel = std::make_unique<InstanceChannel>();
        if (m_channel->listen(globalAppId, getMainLoop(), [this](const std::vector<uint8_t>& payload) {
                deliverCopyData(getMainWindow(), payload);
            })) {
            getMainLoop().addWaitObject(m_channel.get());
        } else {
            // The game plays on; a second start then ends without reaching it.
            ruvo::core::logWithDetails(ruvo::core::LogLevelWarning, u": " + ruvo::platform::utf8ToUtf16(m_channel->failure()),
                ruvo::core::translate("A second start of the game cannot hand its request over to this one"));
            m_channel.reset();
        }
    }

    // 10. Main window.
    std::shared_ptr<ruvo::core::Window> window = createMainWindow ? createMainWindow(reader, globalAppId)
                                                                  : tyr::createMainWindow(&reader, globalAppId);
    if (!window)
        return false;
    setMainWindow(window);
    // Connected to the platform at once, so that its geometry is written when it goes even if
    // start-up fails from here on.
    getPlatform().attachMainWindow();

    // 11. Style sheet; its outcome does not stop start-up.
    if (loadStyleSheet)
        loadStyleSheet(styleSheetPath);
    else
        loadUIStyleSheet(styleSheetPath, c.reader);

    // 12, 13. The init chain.
    c.app = this;
    if (!c.initSystem(m_chain))
        return false;

    // 14. Start the scenario.
    if (!c.decoder)
        return false;
    c.decoder->addListener(this);
    m_errorReportsAtStart = ruvo::core::errorReportCount();
    if (!c.decoder->start(0))
        return false;
    // Nothing is shown until the scenario has set up its first picture; so it is with every new
    // game after this one.
    if (c.screenFlipper) {
        m_startup = std::make_unique<StartupScreen>(*c.decoder, *c.screenFlipper, c.hooks.veilGamePicture,
            [this] { getPlatform().showMainWindow(); });
        getMainLoop().addWaitObject(m_startup.get());
        showMainWindowLater();
        if (c.contextManager) {
            c.contextManager->setNewGameHandler([this] {
                if (m_startup)
                    m_startup->restart();
            });
        }
    }

    // 15, 16. Resume file, or a save file from the command line.
    return resumeOrLoad();
}

template<typename Traits>
bool AppBase<Traits>::openScenario()
{
    auto reader = std::make_shared<VyrReader>();
    if (!reader->readFile(scenarioPath)) {
        // A file that cannot be opened gives the system's reason; one that opens but is not one the
        // reader can take says what the reader found in it. Both go to the engine's own log.
        std::u16string details = u"\n" + ruvo::platform::utf8ToUtf16(reader->failureText());
        if (reader->failure() == VyrReader::Failure::Open) {
            openEnginesOwnLog();
            ruvo::core::logWithDetails(ruvo::core::LogLevelError, details,
                ruvo::core::translate("Cannot open the scenario file.\n[%s]"), scenarioPath);
        } else if (reader->failure() == VyrReader::Failure::Format) {
            openEnginesOwnLog();
            ruvo::core::logWithDetails(ruvo::core::LogLevelError, details,
                ruvo::core::translate("The scenario file is damaged or not supported.\n[%s]"), scenarioPath);
        } else {
            ruvo::core::log(
                ruvo::core::LogLevelError, ruvo::core::translate("Cannot open the scenario file.\n[%s]"), scenarioPath);
        }
        return false;
    }
    if (!reader->hasCodePages() && reader->codeLength() > 0) {
        // Without its code pages the code would be read as other text and the game would end at
        // once, with nothing said: a damaged "CHAR" chunk tag is the usual cause.
        std::string found = "the file has code but no \"CHAR\" chunk (its code pages)";
        for (const std::string& chunk : reader->skippedChunks())
            found += "; an unknown chunk " + chunk + " was skipped";
        openEnginesOwnLog();
        ruvo::core::logWithDetails(ruvo::core::LogLevelError, u"\n" + ruvo::platform::utf8ToUtf16(found),
            ruvo::core::translate("The scenario file is damaged or not supported.\n[%s]"), scenarioPath);
        return false;
    }
    m_system->reader = std::move(reader);
    return true;
}

template<typename Traits>
bool AppBase<Traits>::checkScenario()
{
    VyrReader& reader = *m_system->reader;
    if (reader.getOptionString("CODE_CMD_SYSTEM_NAME", u"") != u"tyr5+album"
        || reader.getOptionInt("CODE_CMD_COMPATIBLE_VER", -1) != 20
        || reader.getOptionInt("CODE_CMD_EXTENSION_VER", -1) > 3) {
        ruvo::core::log(ruvo::core::LogLevelError, ruvo::core::translate("Unsupported scenario file."));
        return false;
    }
    int32_t codePage = reader.getOptionInt("CodePage", 0);
    int32_t machineCodePage = ruvo::util::getAnsiCodePage();
    if (codePage != 0 && codePage != machineCodePage) {
        ruvo::core::log(ruvo::core::LogLevelError,
            ruvo::core::translate(
                "Scenario file requires Code Page %d.\nThe current Code Page(ACP) in this computer is %d."),
            codePage, machineCodePage);
        return false;
    }
    std::vector<std::u16string> missing = findMissingRuntimeFiles(reader);
    if (missing.empty())
        return true;
    if (checkRuntimeFiles)
        return checkRuntimeFiles(missing);
    RuntimeFileCheckerWindow checker(missing);
    return checker.showRuntimeFileChecker(nullptr) != RuntimeFileCheckerWindow::Abort;
}

template<typename Traits>
bool AppBase<Traits>::resumeOrLoad()
{
    SystemContainer& c = *m_system;
    SystemHooks& h = c.hooks;
    // A failed load's box (reportLoadFailure) sends the player to the log for why, or says it where
    // the log could not take it.
    ruvo::core::ReportsNamedByBox namedByBox;
    if (c.contextManager && h.contextFilePath) {
        std::u16string name = c.reader->getOptionString("ResumeOnStartupFileName", u"resume.cfg");
        std::u16string path = name.empty() ? std::u16string() : h.contextFilePath(name);
        if (!path.empty() && ruvo::util::fileExists(path)) {
            if (!loadGameFile(path)) {
                restartAfterFailedLoad();
                if (h.reportLoadFailure)
                    h.reportLoadFailure(path);
            }
            // Deleted whatever happened, so that a resume file that fails cannot fail every start.
            ruvo::util::removeFileOrDirectory(path);
            return true;
        }
    }
    std::u16string argument = getContextFileArgument();
    if (argument.empty())
        return true;
    if (loadGameFile(argument))
        return true;
    bool restarted = restartAfterFailedLoad();
    if (restarted && h.reportLoadFailure)
        h.reportLoadFailure(argument);
    return restarted;
}

template<typename Traits>
bool AppBase<Traits>::loadGameFile(const std::u16string& path)
{
    SystemHooks& h = m_system->hooks;
    // A failure's box (reportLoadFailure) sends the player to the log for why.
    ruvo::core::ReportsNamedByBox namedByBox;
    return h.loadGameContext && h.loadGameContext(path);
}

template<typename Traits>
bool AppBase<Traits>::restartAfterFailedLoad()
{
    SystemHooks& h = m_system->hooks;
    // What the new game's start reports belongs to the failed load, whose box points to the log.
    ruvo::core::ErrorReportsToLogOnly toLogOnly;
    ruvo::core::ReportsNamedByBox namedByBox;
    return h.resetGameContext ? h.resetGameContext(true) : true;
}

template<typename Traits>
void AppBase<Traits>::onMainWindowDestroyed()
{
    const auto& window = getMainWindow();
    if (!window)
        return;
    if (!m_exitReports)
        m_exitReports = std::make_unique<ruvo::core::OneBoxForReports>();
    if (saveWindowGeometry)
        saveWindowGeometry(*window);
    else
        storeMainWindowGeometry(*window, m_system ? m_system->reader.get() : nullptr);
}

template<typename Traits>
void AppBase<Traits>::onDisplayLost()
{
    // The desktop session ended under the game (or its display connection was cut): no window can
    // be closed any more, but what the session gathered (read marks, album, settings) is written.
    ruvo::core::log(ruvo::core::LogLevelWarning,
        ruvo::core::translate("The connection to the display was lost: the system data and settings are saved and the "
                              "game ends."));
    if (m_system) {
        ruvo::core::OneBoxForReports oneBox;
        m_system->saveLastingData();
    }
}

template<typename Traits>
void AppBase<Traits>::stopped(Decoder& decoder, int32_t reason)
{
    if (reason != 1) {
        // Anything but the end of the scenario: a command stopped decoding. Say so before closing.
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("The scenario stopped before its end (reason %d)."), reason);
        m_endedOnError = true;
    } else if (decoder.codeRanOut()) {
        // Damaged code read as text or as other commands until it ran out: no end of the scenario.
        // The player is told, unless a script error has just been shown for the same damage.
        bool shown = ruvo::core::errorReportCount() != m_errorReportsAtStart;
        const VyrReader* reader = m_system ? m_system->reader.get() : nullptr;
        std::string found = "the code (" + std::to_string(reader ? reader->codeLength() : 0)
            + " bytes) was read to its end without meeting the scenario's end";
        ruvo::core::logWithDetails(shown ? ruvo::core::LogLevelWarning : ruvo::core::LogLevelError,
            u"\n" + ruvo::platform::utf8ToUtf16(found),
            ruvo::core::translate("The scenario's code ran out before its end: the scenario file is damaged.\n[%s]"),
            reader ? reader->path() : std::u16string());
        m_endedOnError = true;
    }
    const auto& window = getMainWindow();
    if (window)
        window->destroy();
}

template class AppBase<AppBaseTraits>;

}
