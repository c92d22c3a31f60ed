#include "app/AppBase.h"
#include "app/InitChain.h"
#include "app/StartupScreen.h"
#include "app/SystemContainer.h"
#include "app/context/ContextCmdExecutor.h"
#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "app/settings/AppSettingsBase.h"
#include "core/AnimationTargetElement.h"
#include "core/CommandLine.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/ModulePath.h"
#include "core/LogOutput.h"
#include "core/MainLoop.h"
#include "core/MainLoopTimeWaitObject.h"
#include "core/OutputStream.h"
#include "core/TimerTask.h"
#include "core/WideFormat.h"
#include "core/Window.h"
#include "input/events/FunctionalEventHandlers.h"
#include "input/timers/TimerManager.h"
#include "input/usercmd/UserCmd.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/motion/ImageEffector.h"
#include "message/CpmCheckList.h"
#include "platform/MessageBox.h"
#include "platform/ProgramResources.h"
#include "platform/Utf.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Decoder.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/app/FailingLayer.h"
#include "tests/support/app/GameGuard.h"
#include "ui/ScreenComponentFliper.h"
#include "tests/support/app/RecordingMessageBoxes.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/PrivateDisplay.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <stdexcept>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

using namespace tyr;
using tyr::test::CommandAssembler;
using tyr::test::OptionNode;

namespace {

std::string narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// Sets string resource 1 (later registrations hide earlier ones; the registry keeps the memory).
void setStringResource1(const char* text)
{
    static std::deque<std::string> texts;
    static std::deque<ruvo::platform::ProgramResource> entries;
    texts.emplace_back(text);
    entries.push_back({ "STRING", "1", reinterpret_cast<const uint8_t*>(texts.back().data()), texts.back().size() });
    ruvo::platform::registerProgramResources(&entries.back(), 1);
}

// Starts this test program again, running only the named test, with the environment variables
// ("NAME=value") set or replaced and the given working folder. Answers the child's process id, or -1.
pid_t spawnTest(const std::string& test, const std::vector<std::string>& variables, const std::string& workingDir)
{
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=" + test;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(variables.begin(), variables.end(), [&name](const std::string& v) { return v.starts_with(name); }))
            env.push_back(entry);
    }
    env.insert(env.end(), variables.begin(), variables.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = { exe.data(), filter.data(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    pid_t child = -1;
    if (posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

template<typename T>
std::shared_ptr<T> fake()
{
    static char storage;
    return std::shared_ptr<T>(reinterpret_cast<T*>(&storage), [](T*) {});
}

class SpyCmd final : public UserCmd {
public:
    SpyCmd(std::u16string name, std::vector<std::string>& log, std::function<void()> then = {})
        : UserCmd(std::move(name))
        , m_log(log)
        , m_then(std::move(then))
    {
    }
    void setArgument(const boost::any* argument) override
    {
        const auto* text = argument ? boost::any_cast<std::u16string>(argument) : nullptr;
        m_argument.clear();
        if (text)
            m_argument.append(":").append(narrow(*text));
    }
    void execute() override
    {
        m_log.push_back(narrow(getName()) + m_argument);
        finish(true);
        if (m_then)
            m_then();
    }

private:
    std::vector<std::string>& m_log;
    std::function<void()> m_then;
    std::string m_argument;
};

// A command family that ends decoding with a failed command (reason 0).
class FailingExecutor final : public NoBlockCodeCmdExecutorImpl<FailingExecutor> {
public:
    static const CodeCmdTableRow<FailingExecutor>* commandTable()
    {
        static const CodeCmdTableRow<FailingExecutor> rows[] = { { 0x7ff0, 1, &FailingExecutor::fail }, { 0, 0, nullptr } };
        return rows;
    }
    void fail() { finishCommand(false); }
};

// A report as the engine shows it: the id's translation in the built-in catalog, formatted.
template<typename... Args>
std::string report(const char* id, const Args&... args)
{
    return ruvo::platform::utf16ToUtf8(ruvo::util::formatString(ruvo::core::translate(id), args...));
}

class LineCapture final : public ruvo::core::LogOutput {
public:
    void write(const char16_t*, const char16_t* text) override { lines.push_back(text); }
    std::vector<std::u16string> lines;
};

// Writes scenarios and runs the engine over them, headless, recording the message boxes.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setStringResource1("");
        ruvo::platform::setMessageBoxHandler([this](const std::string&, const std::string& text) { boxes.push_back(text); });
        // Every engine run here stands for a start of its own: a report is not a repeat of the
        // previous run's.
        m_repeatWindow = ruvo::core::setLogRepeatWindow(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        ruvo::core::setLogRepeatWindow(m_repeatWindow);
        ruvo::platform::setMessageBoxHandler({});
        ruvo::core::setCommandLineArgs({});
    }

    // A scenario the engine accepts, with the options replaced or added; the code is built by code
    // (default: the end unit only).
    std::string writeScenario(const std::string& name, std::vector<OptionNode::Entry> options = {},
        std::function<void(CommandAssembler&)> code = {}, bool endUnit = true,
        const std::function<void(test::ScenarioBuilder&)>& more = {})
    {
        test::ScenarioBuilder builder;
        uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
        builder.variables(int32_t(game), int32_t(game));
        for (auto& [key, value] : test::acceptedScenarioOptions(std::move(options))) {
            if (key != "-")
                builder.option(key, value);
        }
        CommandAssembler c(builder.code());
        if (code)
            code(c);
        if (endUnit)
            c.end();
        if (more)
            more(builder);
        std::vector<uint8_t> bytes = builder.bytes();
        std::string path = dir.file(name);
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }

    // Runs the engine with the arguments; returns whether the main loop ran.
    bool runEngine(std::vector<std::u16string> args, const std::function<void(EngineApp&)>& prepare = {})
    {
        args.insert(args.begin(), u"tyr5");
        ruvo::core::setCommandLineArgs(args);
        bool ran;
        {
            EngineApp app(u"Custom Tyr5 System");
            contributeAllSteps(app.initChain());
            if (prepare)
                prepare(app);
            ran = app.run();
            exitCode = app.getExitCode();
            windowCreated = app.getMainWindow() != nullptr;
        }
        return ran;
    }

    static std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

    // The first read marks that a start of the game finds in its system data.
    std::vector<bool> readMarksAtStart(const std::string& scenario, uint32_t count)
    {
        std::vector<bool> marks;
        struct CloseTask final : ruvo::core::TimerTask {
            ruvo::core::App* app { nullptr };
            void run() override
            {
                if (app && app->getMainWindow())
                    app->getMainWindow()->destroy();
            }
        } closer;
        runEngine({ u"-s", wide(scenario) }, [&](EngineApp& app) {
            closer.app = &app;
            app.initChain().add(101, [&](SystemContainer& c) {
                for (uint32_t i = 0; i < count; ++i)
                    marks.push_back(c.cpmCheckList && c.cpmCheckList->isMarkRead(i));
                ruvo::core::TimerTask::scheduleAfter(&closer, 0);
                return true;
            });
        });
        closer.cancel();
        return marks;
    }

    testsupport::TempDir dir;
    std::vector<std::string> boxes;
    int exitCode { -1 };
    bool windowCreated { false };

private:
    std::chrono::milliseconds m_repeatWindow {};
};

}

TEST_F(StartupTest, RunsTheScenarioToItsEndAndWritesBackInOrder)
{
    std::string path = writeScenario("game.vyr5", {}, [](CommandAssembler& c) {
        c.command(0x3c, { CommandAssembler::intValue(0, 30) }); // a wait of 30 ms
    });
    std::vector<std::string> written;
    bool ran = runEngine({ u"-s", wide(path) }, [&written](EngineApp& app) {
        auto record = [&written](const char* what) { return [&written, what] { written.push_back(what); }; };
        app.initChain().add(1, [record](SystemContainer& c) {
            c.hooks.writeLatestSlotId = record("latest slot id");
            c.hooks.writeResumeFile = record("resume");
            c.hooks.saveOnExit = record("save on exit");
            c.hooks.saveKeyBindings = record("key bindings");
            c.hooks.saveSystemContext = [write = record("system context")] { write(); return true; };
            return true;
        });
        // After the user-setting manager's own step, which sets the real hook.
        app.initChain().add(16, [record](SystemContainer& c) {
            c.hooks.saveUserSettings = record("user settings");
            return true;
        });
        // After the album's own step 91, which makes the album executors and their hooks.
        app.initChain().add(91, [record](SystemContainer& c) {
            c.albumOtherWindowManager = fake<tyr5album::AlbumOtherWindowManager>();
            c.hooks.saveAlbumSettings = record("album settings");
            c.hooks.closeAlbumWindows = record("album windows");
            return true;
        });
        app.saveWindowGeometry = [&written](ruvo::core::Window&) { written.push_back("window geometry"); };
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(written, (std::vector<std::string> { "window geometry", "album settings", "album windows", "latest slot id",
                           "resume", "save on exit", "user settings", "key bindings", "system context" }));
}

TEST_F(StartupTest, RefusedScenariosReportAndEndWithExitCodeOne)
{
    struct Case {
        const char* what;
        std::vector<OptionNode::Entry> options;
        std::string report; // empty: accepted
    };
    // The engine selects the catalog first thing, so the reports read in its language.
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    const std::string unsupported = report("Unsupported scenario file.");
    const Case cases[] = {
        { "accepted", {}, "" },
        { "system name", { { "CODE_CMD_SYSTEM_NAME", OptionNode::string(u"tyr5") } }, unsupported },
        { "no compatible version", { { "CODE_CMD_COMPATIBLE_VER", OptionNode::string(u"20") } }, unsupported },
        { "compatible version 21", { { "CODE_CMD_COMPATIBLE_VER", OptionNode::integer(21) } }, unsupported },
        { "extension version 4", { { "CODE_CMD_EXTENSION_VER", OptionNode::integer(4) } }, unsupported },
        { "no extension version", { { "CODE_CMD_EXTENSION_VER", OptionNode::string(u"") } }, "" },
        { "code page of the machine", { { "CodePage", OptionNode::integer(932) } }, "" },
        { "other code page", { { "CodePage", OptionNode::integer(1252) } },
            report("Scenario file requires Code Page %d.\nThe current Code Page(ACP) in this computer is %d.", 1252, 932) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        std::string path = writeScenario("case.vyr5", c.options);
        bool ran = runEngine({ u"-s", wide(path) });
        EXPECT_EQ(exitCode, c.report.empty() ? 0 : 1);
        if (!c.report.empty()) {
            EXPECT_FALSE(ran);
            EXPECT_FALSE(windowCreated);
            EXPECT_EQ(boxes, std::vector<std::string> { c.report });
        } else {
            EXPECT_TRUE(ran);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(StartupTest, ScenarioPathPrecedence)
{
    std::string good = writeScenario("good.vyr5");
    std::string moduleDir = narrow(ruvo::core::getModuleDirectory());
    struct Case {
        const char* resource;
        std::vector<std::u16string> args;
        std::string opened; // empty: runs; else the path of the report
    };
    const Case cases[] = {
        { "NULL", {}, "" },
        { "", { u"-s", u"" }, "" },
        { "", { wide(good) }, "-" },
        { "missing.vyr5", { wide(good) }, moduleDir + "missing.vyr5" },
        { "missing.vyr5", { u"-s", wide(good) }, "-" },
        { "NULL", { wide(dir.file("absent.vyr5")) }, dir.file("absent.vyr5") },
    };
    tyr::test::XdgSandbox sandbox;
    const std::string engineLog = sandbox.dataHome() + "/tyr5/user.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        boxes.clear();
        setStringResource1(c.resource);
        bool ran = runEngine(c.args);
        EXPECT_EQ(exitCode, c.opened == "-" ? 0 : 1);
        if (c.opened == "-") {
            EXPECT_TRUE(ran);
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_FALSE(ran);
            EXPECT_EQ(boxes, std::vector<std::string> { report("Cannot open the scenario file.\n[%s]", wide(c.opened)) + "\n\n"
                                 + report("The details were written to the log file:\n%s", wide(engineLog)) });
        }
    }
}

TEST_F(StartupTest, UnreadableScenariosSayWhyInTheEnginesLog)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    std::string good = testsupport::readWholeFile(writeScenario("good.vyr5"));
    ASSERT_EQ(good.substr(8, 4), "CHAR"); // then its 16 bytes, then "OPTN" at byte 32
    std::filesystem::create_directory(dir.file("folder.vyr5"));
    const char* damaged = "The scenario file is damaged or not supported.\n[%s]";
    const char* unopened = "Cannot open the scenario file.\n[%s]";
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage; // of the good file's bytes, written to damaged.vyr5
        std::string found;
        const char* message;
        std::string path {}; // when not damaged.vyr5
    };
    const Case cases[] = {
        { "not a scenario", [](std::string& b) { b = "PK\x03\x04 an archive"; },
            "not a scenario file (it does not begin with \"VYR5\")", damaged },
        { "another format version", [](std::string& b) { b[4] = char(b[4] + 1); },
            "format version 110001, this program reads 110000", damaged },
        { "a code page it does not know", [](std::string& b) { b[16] = char(0xD2); b[17] = char(0x04); },
            "chunk \"CHAR\" (16 bytes at byte 8): unsupported code page", damaged },
        { "cut inside the options", [](std::string& b) { b.resize(50); },
            "chunk \"OPTN\" (" + std::to_string(uint8_t(good[36]) | uint8_t(good[37]) << 8) + " bytes at byte 32): short chunk",
            damaged },
        { "cut between chunks", [](std::string& b) { b.resize(34); }, "ends before the ENDS chunk (at byte 32)", damaged },
        // The code would be read in the wrong code page and end at once.
        { "the code pages' tag changed", [](std::string& b) { b[11] = 'X'; },
            "the file has code but no \"CHAR\" chunk (its code pages); an unknown chunk \"CHAX\" (16 bytes at byte 8) "
            "was skipped",
            damaged },
        // A file that cannot be opened gives the system's reason.
        { "no such file", {}, std::strerror(ENOENT), unopened, dir.file("absent.vyr5") },
        { "a folder", {}, std::strerror(EISDIR), unopened, dir.file("folder.vyr5") },
    };
    // A scenario that cannot be read names no folder of the game's: the engine's own log takes the
    // details.
    tyr::test::XdgSandbox sandbox;
    const std::string engineLog = sandbox.dataHome() + "/tyr5/user.log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        std::string path = c.path;
        if (c.damage) {
            std::string bytes = good;
            c.damage(bytes);
            path = dir.file("damaged.vyr5");
            testsupport::writeWholeFile(path, bytes);
        }
        testsupport::LogCapture logged(2);
        EXPECT_FALSE(runEngine({ u"-s", wide(path) }));
        EXPECT_EQ(exitCode, 1);
        // The player reads the translated message, the file and where the reason went; the log has
        // all.
        std::string message = report(c.message, wide(path));
        EXPECT_EQ(boxes, std::vector<std::string> {
                             message + "\n\n" + report("The details were written to the log file:\n%s", wide(engineLog)) });
        EXPECT_EQ(logged.lines(), std::vector<std::string> { message + "\n" + c.found });
    }
    std::u16string text = testsupport::readLogFile(engineLog);
    for (const Case& c : cases)
        EXPECT_NE(text.find(ruvo::platform::utf8ToUtf16(c.found)), std::u16string::npos) << c.what;
}

TEST_F(StartupTest, MissingRuntimeFilesAskThePlayer)
{
    // Runtime files are not written by the builder; a scenario that names none passes without asking.
    std::string path = writeScenario("game.vyr5");
    int asked = 0;
    bool ran = runEngine({ u"-s", wide(path) }, [&asked](EngineApp& app) {
        app.checkRuntimeFiles = [&asked](const std::vector<std::u16string>&) {
            ++asked;
            return false;
        };
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(asked, 0);
}

TEST_F(StartupTest, ResumeFileIsDeletedEvenWhenItsLoadFails)
{
    std::string path = writeScenario("game.vyr5");
    std::string resume = dir.file("resume.cfg");
    testsupport::writeWholeFile(resume, "broken");
    std::vector<std::string> calls;
    bool ran = runEngine({ u"-s", wide(path), u"other.sdt" }, [&](EngineApp& app) {
        app.initChain().add(1, [&](SystemContainer& c) {
            c.hooks.contextFilePath = [&](const std::u16string& name) { return wide(dir.file(narrow(name))); };
            c.hooks.loadGameContext = [&](const std::u16string& file) {
                calls.push_back("load " + narrow(file));
                return false;
            };
            c.hooks.resetGameContext = [&](bool newGame) {
                calls.push_back(newGame ? "reset new game" : "reset");
                return true;
            };
            return true;
        });
        // After the context commands' own step, which sets the real hook.
        app.initChain().add(68, [&](SystemContainer& c) {
            c.hooks.reportLoadFailure = [&](const std::u16string&) { calls.push_back("told the player"); };
            return true;
        });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(calls, (std::vector<std::string> { "load " + resume, "reset new game", "told the player" }));
    EXPECT_FALSE(std::filesystem::exists(resume));

    // Without a resume file the save file of the command line is loaded; its failure starts a new game.
    calls.clear();
    std::vector<std::string> second;
    ran = runEngine({ u"-s", wide(path), u"other.sdt" }, [&](EngineApp& app) {
        app.initChain().add(1, [&](SystemContainer& c) {
            c.hooks.contextFilePath = [&](const std::u16string& name) { return wide(dir.file(narrow(name))); };
            c.hooks.loadGameContext = [&](const std::u16string& file) {
                calls.push_back("load " + narrow(file));
                return false;
            };
            c.hooks.resetGameContext = [&](bool) {
                calls.push_back("reset new game");
                return false;
            };
            return true;
        });
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(calls, (std::vector<std::string> { "load other.sdt", "reset new game" }));
}

TEST_F(StartupTest, ChainStoppedAtStep94WritesTheSystemContextOnly)
{
    std::string path = writeScenario("game.vyr5");
    std::vector<std::string> written;
    bool ran = runEngine({ u"-s", wide(path) }, [&written](EngineApp& app) {
        auto record = [&written](const char* what) { return [&written, what] { written.push_back(what); }; };
        app.initChain().add(1, [record](SystemContainer& c) {
            c.hooks.saveSystemContext = [write = record("system context")] { write(); return true; };
            c.hooks.saveOnExit = record("save on exit");
            c.hooks.writeResumeFile = record("resume");
            return true;
        });
        app.initChain().replace(94, [](SystemContainer&) { return false; });
        app.saveWindowGeometry = [&written](ruvo::core::Window&) { written.push_back("window geometry"); };
    });
    EXPECT_FALSE(ran);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(written, (std::vector<std::string> { "window geometry", "system context" }));
}

// A scenario that ends on an error closes the window, says why in the log and ends the program
// with exit code 1, as a failed start-up does; only the scenario's own end is exit code 0. A box
// names the scenario file and where the log has the details, as the start-up's boxes do.
TEST_F(StartupTest, AScenarioThatEndsOnAnErrorSaysSoAndExitsWithOne)
{
    auto capture = std::make_shared<LineCapture>();
    ruvo::core::addLogOutput(u"StartupTestCapture", 3, capture);
    // In the catalog's language, as every log line.
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    const std::string path = dir.file("game.vyr5");
    const std::u16string stopped
        = ruvo::util::formatString(ruvo::core::translate("The scenario stopped before its end (reason %d)."), 0);
    const std::u16string ranOut = ruvo::util::formatString(
        ruvo::core::translate("The scenario's code ran out before its end: the scenario file is damaged.\n[%s]"), wide(path));
    const std::u16string scriptError = ruvo::util::formatString(
        ruvo::core::translate("Failed to evaluate expression in this scenario program.\n[%s]"), wide(path));
    const std::u16string because
        = ruvo::util::formatString(ruvo::core::translate("Because: %s"), ruvo::core::translate("Instruction buffer overrun."));
    struct Case {
        const char* what;
        std::function<void(CommandAssembler&)> code;
        bool endUnit;
        // Each line logged: its message, then its details.
        std::vector<std::pair<std::u16string, std::u16string>> logged;
        std::u16string shown; // the one box, if any
        int exitCode;
    };
    const Case cases[] = {
        { "its end", [](CommandAssembler& c) { c.text(u"x"); }, true, {}, u"", 0 },
        { "a command stops decoding", [](CommandAssembler& c) { c.command(0x7ff0); }, true, { { stopped, u"" } }, u"", 1 },
        // Damaged code is read as text until the code runs out.
        { "code without its end", [](CommandAssembler& c) { c.text(u"x"); }, false,
            { { ranOut, u"\nthe code (1 bytes) was read to its end without meeting the scenario's end" } }, ranOut, 1 },
        // A command whose operands the end of the code cuts: the script error (shown), then the end.
        { "a command cut by the end of the code", [](CommandAssembler& c) { c.raw({ 0x1B, 0x10, 0x00, 0x00 }); },
            false,
            { { scriptError, u"\n" + because + u" (code byte 0)" },
                { ranOut, u"\nthe code (4 bytes) was read to its end without meeting the scenario's end" } },
            scriptError, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture->lines.clear();
        boxes.clear();
        ASSERT_EQ(writeScenario("game.vyr5", {}, c.code, c.endUnit), path);
        FailingExecutor failing;
        bool ran = runEngine({ u"-s", wide(path) }, [&failing](EngineApp& app) {
            app.initChain().add(7, [&failing](SystemContainer& c) {
                registerExecutor(c, failing);
                return true;
            });
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(exitCode, c.exitCode);
        std::vector<std::u16string> logged;
        for (const auto& [message, details] : c.logged)
            logged.push_back(message + details);
        EXPECT_EQ(capture->lines, logged);
        // One box when the code ran out: the script error's, or else the running out's.
        std::vector<std::string> shown;
        if (!c.shown.empty())
            shown.push_back(ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(c.shown, ruvo::core::LogLevelError)));
        EXPECT_EQ(boxes, shown);
    }
    ruvo::core::setLogOutputLevel(u"StartupTestCapture", 0);
}

// One damaged byte of a scenario's code is met as several script errors in a row (the demo game
// with one byte changed meets "type mismatch", then "short stack"), then its code runs out: the
// player reads one box, naming the file and the log; the log has every error.
TEST_F(StartupTest, DamagedCodeMakesOneBox)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    // As a player meets them: each box within the repeat window of the one before.
    ruvo::core::setLogRepeatWindow(ruvo::core::LogRepeatWindow);
    std::string path = writeScenario("damaged.vyr5", {}, [](CommandAssembler& c) {
        c.command(0x10, { CommandAssembler::expression(1, [](test::ExpressionAssembler& e) { e.pushInt(1).storeI32(); }) });
        c.command(0x10, { CommandAssembler::expression(1, [](test::ExpressionAssembler& e) { e.addI32(); }) });
        c.text(u"x");
    }, false);
    testsupport::LogCapture logged(3);
    EXPECT_TRUE(runEngine({ u"-s", wide(path) }));
    EXPECT_EQ(exitCode, 1);
    const std::u16string scriptError = ruvo::util::formatString(
        ruvo::core::translate("Failed to evaluate expression in this scenario program.\n[%s]"), wide(path));
    EXPECT_EQ(boxes, std::vector<std::string> {
                         ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(scriptError, ruvo::core::LogLevelError)) });
    // Two errors of their own, with their reasons.
    std::vector<std::string> errors;
    for (const std::string& line : logged.lines())
        if (line.starts_with(ruvo::platform::utf16ToUtf8(scriptError)))
            errors.push_back(line);
    ASSERT_EQ(errors.size(), 2u) << logged.text();
    EXPECT_NE(errors[0], errors[1]);
}

// A load that fails while the system data cannot be written (a folder in the place of its file):
// the restart after the failed load cannot write the system data, and neither can the scenario's
// 0x45 (where there is one) nor the exit. The failed load's box names the save and the log; the
// restart's failure belongs to it and reaches the log only. The player still hears once that the
// system data cannot be written: at the next write, 0x45's or the exit's. The log has every try.
TEST_F(StartupTest, AFailedLoadWithUnwritableSystemDataStillTellsOfItOnce)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    tyr::test::XdgSandbox sandbox;
    const std::string data = sandbox.dataHome() + "/Maker/Unwritable";
    std::filesystem::create_directories(data + "/persists.cfg/kept");
    testsupport::writeWholeFile(data + "/broken.sdt", "half a save");
    const std::u16string systemData = ruvo::util::formatString(u"%s [%s]",
        ruvo::core::translate("The system context file could not be written"), wide(data + "/persists.cfg"));
    struct Case {
        const char* what;
        bool command45;
        size_t writes; // the restart's, 0x45's and the exit's
    };
    for (const Case& c : { Case { "0x45 writes", true, 3 }, Case { "the exit writes", false, 2 } }) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        std::string path = writeScenario("game.vyr5", { { "Registry", tyr::test::registryOption(u"Maker", u"Unwritable") } },
            [&c](CommandAssembler& a) {
                if (c.command45)
                    a.command(0x45);
            });
        test::RecordingMessageBoxes gameBoxes;
        testsupport::LogCapture logged(3);
        bool ran = runEngine({ u"-s", wide(path), wide(data + "/broken.sdt") }, [&gameBoxes](EngineApp& app) {
            app.initChain().add(101, [&gameBoxes](SystemContainer& c) {
                c.contextCmdExecutor->setMessageBoxFactory(&gameBoxes);
                return true;
            });
        });
        EXPECT_TRUE(ran);
        EXPECT_EQ(gameBoxes.texts(), std::vector<std::u16string> { loadFailureText(wide(data + "/broken.sdt")) });
        EXPECT_EQ(boxes, std::vector<std::string> {
                             ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(systemData, ruvo::core::LogLevelError)) });
        EXPECT_EQ(logged.count(ruvo::core::translate("The system context file could not be written")), c.writes)
            << logged.text();
    }
}

// The engine run of ABoxSaysWhatTheLogCannotAndTheFilesThatFailAtTheEndMakeOneBox, as its child
// process: a load that fails at the start, then the end of the game with every store failing.
TEST_F(StartupTest, StoresFailingChild)
{
    const char* scenario = std::getenv("TYR5_TEST_STORES_FAILING");
    const char* logCase = std::getenv("TYR5_TEST_LOG");
    if (!scenario || !logCase)
        GTEST_SKIP() << "runs as the child of ABoxSaysWhatTheLogCannotAndTheFilesThatFailAtTheEndMakeOneBox";
    const std::string config = std::string(std::getenv("XDG_CONFIG_HOME")) + "/tyr5/Maker/Stores";
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/Maker/Stores";
    const bool logWritable = logCase == std::string("writable");
    const bool diskFull = logCase == std::string("full");
    if (diskFull) {
        // Not a byte more for any file, the log's included.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    test::RecordingMessageBoxes gameBoxes;
    EXPECT_TRUE(runEngine({ u"-s", wide(scenario), wide(data + "/broken.sdt") }, [&](EngineApp& app) {
        app.initChain().add(101, [&](SystemContainer& c) {
            c.contextCmdExecutor->setMessageBoxFactory(&gameBoxes);
            // Unless the disk is full, folders take the stores' names once they are read, so that
            // every write of them fails.
            if (diskFull)
                return true;
            for (const std::string& folder :
                { config + "/.values/kept", config + "/keybindings/.values/kept", data + "/persists.cfg/kept" })
                std::filesystem::create_directories(folder);
            return true;
        });
    }));
    using ruvo::core::translate;
    using ruvo::util::formatString;
    const std::u16string place
        = u"\n\n" + formatString(translate("The details were written to the log file:\n%s"), wide(data + "/user.log"));
    // The failed load's box names the log, or says why itself.
    const std::u16string unreadable = formatString(u"%s [%s]: ", translate("The game could not be loaded"),
        wide(data + "/broken.sdt"));
    ASSERT_EQ(gameBoxes.texts().size(), 1u);
    const std::u16string loadBox = gameBoxes.texts()[0];
    if (logWritable) {
        EXPECT_EQ(loadBox, loadFailureText(wide(data + "/broken.sdt")));
    } else {
        EXPECT_NE(loadBox.find(u"\n\n" + unreadable), std::u16string::npos) << narrow(loadBox);
        EXPECT_EQ(loadBox.find(place), std::u16string::npos) << narrow(loadBox);
    }

    // The files not written at the end: one box, a line for each, with its reason when the log
    // could not take it.
    const std::u16string notWritten[] = {
        formatString(translate("The settings file %s could not be written"), wide(config + "/.values")),
        formatString(translate("The settings file %s could not be written"), wide(config + "/keybindings/.values")),
        formatString(u"%s [%s]", translate("The system context file could not be written"), wide(data + "/persists.cfg")),
    };
    std::vector<std::u16string> endBoxes;
    for (const std::string& box : boxes) {
        std::u16string text = ruvo::platform::utf8ToUtf16(box);
        if (std::any_of(std::begin(notWritten), std::end(notWritten),
                [&text](const std::u16string& line) { return text.find(line) != std::u16string::npos; }))
            endBoxes.push_back(text);
    }
    ASSERT_EQ(endBoxes.size(), 1u) << boxes.size();
    const std::u16string& endBox = endBoxes[0];
    const std::string logPath = data + "/user.log";
    const std::u16string log = std::filesystem::is_regular_file(logPath) ? testsupport::readLogFile(logPath) : u"";
    for (const std::u16string& line : notWritten) {
        // A line for each file, its reason after it when the log does not have it.
        const std::u16string shown = logWritable ? u"\n" + line + u"\n" : u"\n" + line + u": ";
        EXPECT_NE((u"\n" + endBox).find(shown), std::u16string::npos) << narrow(line) << "\n" << narrow(endBox);
        EXPECT_EQ(log.find(line + u": ") != std::u16string::npos, logWritable) << narrow(line);
    }
    EXPECT_EQ(endBox.ends_with(place), logWritable) << narrow(endBox);
}

// A full disk, or a log file that cannot be opened: a box that would send the player to the log
// for why (a failed load) says why itself. And at the end of the game, the files that could not be
// written (the settings with the window geometry, the key bindings, the system data) are told in
// one box, with their reasons unless the log has them.
TEST_F(StartupTest, ABoxSaysWhatTheLogCannotAndTheFilesThatFailAtTheEndMakeOneBox)
{
    for (const char* log : { "writable", "a folder", "full" }) {
        SCOPED_TRACE(log);
        tyr::test::XdgSandbox sandbox;
        const std::string data = sandbox.dataHome() + "/Maker/Stores";
        std::filesystem::create_directories(data);
        if (log == std::string("a folder"))
            std::filesystem::create_directories(data + "/user.log");
        testsupport::writeWholeFile(data + "/broken.sdt", "half a save");
        std::string path = writeScenario("game.vyr5", { { "Registry", tyr::test::registryOption(u"Maker", u"Stores") } });
        const pid_t child = spawnTest("StartupTest.StoresFailingChild",
            { "TYR5_TEST_STORES_FAILING=" + path, std::string("TYR5_TEST_LOG=") + log }, dir.path());
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Nothing of the game is shown before the scenario has set up its first picture, and a start-up's
// report boxes come over that picture. A scenario that never waits (here: a loop of jumps after
// writing its system data, which cannot be written) still shows its window, with the plain
// background, after a moment, and its box by the time limit.
TEST_F(StartupTest, AStartThatNeverWaitsStillShowsItsWindowThenItsBox)
{
    tyr::test::XdgSandbox sandbox;
    const std::string data = sandbox.dataHome() + "/Maker/Busy";
    std::filesystem::create_directories(data + "/persists.cfg/kept");
    std::string path = writeScenario("game.vyr5", { { "Registry", tyr::test::registryOption(u"Maker", u"Busy") } },
        [](CommandAssembler& c) {
            c.command(0x45);
            auto loop = c.newLabel();
            c.bind(loop);
            c.command(2, { CommandAssembler::codeAddress(1, loop) });
        });
    struct Seen {
        uint64_t framesBefore { 0 };
        uint32_t atMs { 0 };
        bool pictureShown { true };
    };
    std::vector<Seen> seen;
    EngineApp* running = nullptr;
    ruvo::core::ClockTime start = ruvo::core::getClockTimeNs();
    auto msSinceStart = [start] { return uint32_t((ruvo::core::getClockTimeNs() - start) / 1000000); };
    ruvo::platform::setMessageBoxHandler([&](const std::string&, const std::string& text) {
        boxes.push_back(text);
        if (running && running->system()->screenFlipper && running->startupScreen())
            seen.push_back({ running->system()->screenFlipper->getPresentedFrames(), msSinceStart(),
                running->startupScreen()->isPictureShown() });
    });
    struct CloseTask final : ruvo::core::TimerTask {
        void run() override
        {
            if (app && app->getMainWindow())
                app->getMainWindow()->destroy();
        }
        EngineApp* app { nullptr };
    } closer;
    bool shownEarly = true;
    bool shownLater = false;
    struct Watch final : ruvo::core::TimerTask {
        void run() override { *shown = app->startupScreen() && app->startupScreen()->isWindowShown(); }
        EngineApp* app { nullptr };
        bool* shown { nullptr };
    } early, later;
    bool ran = runEngine({ u"-s", wide(path) }, [&](EngineApp& app) {
        running = &app;
        closer.app = &app;
        early.app = later.app = &app;
        early.shown = &shownEarly;
        later.shown = &shownLater;
        app.initChain().add(101, [&](SystemContainer&) {
            // Half the time in, the scenario is still busy and nothing shows; later the window does.
            ruvo::core::TimerTask::scheduleAfter(&early, StartupScreen::kPlainAfterMs / 2);
            ruvo::core::TimerTask::scheduleAfter(&later, StartupScreen::kPlainAfterMs * 2);
            ruvo::core::TimerTask::scheduleAfter(&closer, StartupScreen::kBoxLimitMs + 500);
            return true;
        });
    });
    closer.cancel();
    early.cancel();
    later.cancel();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(shownEarly);
    EXPECT_TRUE(shownLater);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(ruvo::platform::utf16ToUtf8(ruvo::core::translate("The system context file could not be written"))),
        std::string::npos)
        << boxes[0];
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GT(seen[0].framesBefore, 0u) << "the box came before the first picture";
    EXPECT_FALSE(seen[0].pictureShown) << "the game's picture showed before the scenario waited";
    EXPECT_GE(seen[0].atMs, StartupScreen::kBoxLimitMs);
}

// A fault that throws out of the main loop on every pass leaves a game that never answers again.
// Once it has come back for the stall time, the player is told (one box) that the game cannot go on,
// and the program ends as after a script error: the exit procedure runs and the exit code is 1.
TEST_F(StartupTest, AnErrorOnEveryPassEndsTheGameWithOneBox)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    struct Faulty final : ruvo::core::MainLoopTimeWaitObject {
        uint32_t getWaitTimeMs(ruvo::core::ClockTime) override { return 5; }
        bool process() override
        {
            ++passes;
            throw std::bad_alloc();
        }
        int passes { 0 };
    } faulty;
    const std::chrono::milliseconds stallTime = ruvo::core::MainLoop::setStallTime(std::chrono::milliseconds(200));
    std::string path = writeScenario("game.vyr5", {}, [](CommandAssembler& c) {
        c.command(0x3c, { CommandAssembler::intValue(0, 60000), CommandAssembler::boolValue(2, false) });
    });
    std::vector<std::string> written;
    bool ran = runEngine({ u"-s", wide(path) }, [&](EngineApp& app) {
        app.getMainLoop().addWaitObject(&faulty);
        app.initChain().add(93, [&written](SystemContainer& c) {
            c.hooks.saveSystemContext = [&written] {
                written.push_back("system context");
                return true;
            };
            return true;
        });
    });
    ruvo::core::MainLoop::setStallTime(stallTime);
    EXPECT_TRUE(ran);
    EXPECT_EQ(exitCode, 1);
    EXPECT_GE(faulty.passes, ruvo::core::MainLoop::StallPasses);
    const std::u16string cannotGoOn
        = ruvo::core::translate("The same error came back again and again: the game cannot go on and ends now.");
    EXPECT_EQ(boxes, std::vector<std::string> {
                         ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(cannotGoOn, ruvo::core::LogLevelError)) });
    EXPECT_EQ(written, std::vector<std::string> { "system context" });
}

// Outside work that a step of the game runs and waits for can throw anything: no memory, a file
// that turns out damaged, an error of the engine. Wherever it throws (the work of a command, the
// end of a command's wait, a script timer that feeds a wait for events, a script's event handler),
// the player is told once, with the file and the log, and the game goes on, or ends as after a
// script error (exit code 1) when the scenario cannot go on. It never stays open without moving.
TEST_F(StartupTest, AnErrorInTheWorkOfAStepIsToldOnceAndTheGameMovesOn)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    enum Place { Command, Wait, Timer, Handler };
    static std::exception_ptr s_error;
    // Throws from the listeners of a script timer, before the timer's events are posted.
    struct TimerThrower final : Timer::Listener {
        void onTimer(int32_t, int64_t) override { std::rethrow_exception(s_error); }
    };
    // Command 0x7ff1 throws in its work, or waits for a timer whose work throws, or makes the
    // listener of script timer 1 throw, or completes.
    class FaultyExecutor final : public NoBlockCodeCmdExecutorImpl<FaultyExecutor> {
    public:
        static const CodeCmdTableRow<FaultyExecutor>* commandTable()
        {
            static const CodeCmdTableRow<FaultyExecutor> rows[] = { { 0x7ff1, 1, &FaultyExecutor::work }, { 0, 0, nullptr } };
            return rows;
        }
        void work()
        {
            if (place == Command)
                std::rethrow_exception(s_error);
            if (place == Wait) {
                waitEnd.decoder = decoder();
                clear(); // the command stays running until its wait ends
                ruvo::core::TimerTask::scheduleAfter(&waitEnd, 20);
            }
            if (place == Timer)
                timers->find(1)->addListener(&timerThrower);
        }
        struct WaitEnd final : ruvo::core::TimerTask {
            void run() override
            {
                decoder->runCommandWork([this] {
                    std::rethrow_exception(s_error);
                    decoder->finishCommand(true);
                });
            }
            Decoder* decoder { nullptr };
        } waitEnd;
        TimerThrower timerThrower;
        TimerManager* timers { nullptr };
        Place place { Command };
    };
    // Sets a handler on script timer 9, as the script's natives do, and starts the timer: its firing
    // calls the scenario's dispatch function.
    struct HandlerSetUp final : ruvo::core::TimerTask {
        void run() override
        {
            system->timerManager->create(9, 0, 0, false);
            system->functionalEventHandlerManager->addHandler(1,
                system->timerFunctionalEventHandlerType->createHandlerForObject(nullptr, 9));
            system->timerManager->start(9);
        }
        SystemContainer* system { nullptr };
    };
    static constexpr uint8_t kData4[8] = { 9, 8, 7, 6, 5, 4, 3, 2 };
    std::string path = writeScenario("game.vyr5",
        { { "IMPORT_FUNS", OptionNode::tuple({ OptionNode::binary(OptionNode::functionId(0x5eed0001, 1, 2, kData4)) }) } },
        [](CommandAssembler& c) {
            c.command(0x7ff1);
            c.command(0x3c, { CommandAssembler::intValue(0, 200), CommandAssembler::boolValue(2, false) });
        },
        true,
        [](test::ScenarioBuilder& b) {
            // The handler calls a native function of the engine, whose work throws.
            test::ExpressionAssembler e(b.code());
            auto function = e.newLabel(), stop = e.newLabel();
            e.bind(function).callNativeFunction(0, 0, nullptr).ret();
            e.bind(stop).halt();
            b.exportFunction("__std_dispatch_timer_event", function);
            b.exportFunction("__std_stop_exec", stop);
        });
    // Timer 1 fires every 20 ms; the script waits for its events, and the first event's handler
    // asks the wait to stop.
    std::string timerPath = writeScenario("timer.vyr5", {}, [](CommandAssembler& c) {
        auto handler = c.newLabel();
        c.command(0x1d1, { CommandAssembler::intValue(0, 1), CommandAssembler::intValue(2, 20) });
        c.command(0x7ff1);
        c.command(0x1d0, { CommandAssembler::codeAddress(1, handler), CommandAssembler::intValue(3, 1) });
        c.command(0x1d3, { CommandAssembler::intValue(0, 1) });
        c.command(0x1b0);
        c.end();
        c.bind(handler);
        c.command(0x1b1);
        c.command(4);
    });
    // The box every place shows (naming the log the engine opened).
    auto shown = [](const std::u16string& file) {
        std::u16string message = ruvo::util::formatString(
            ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]"), file);
        return ruvo::platform::utf16ToUtf8(ruvo::core::reportAsShown(message, ruvo::core::LogLevelError));
    };
    const int exitCodes[] = { 1, 1, 0, 0 };
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(ruvo::io::IOFormatException("Damaged picture entry.")),
        std::make_exception_ptr(std::logic_error("no such layer kind")),
    };
    const char* names[] = { "a command", "a wait", "a script timer", "an event handler" };
    for (Place place : { Command, Wait, Timer, Handler }) {
        for (const std::exception_ptr& error : errors) {
            SCOPED_TRACE(names[place]);
            s_error = error;
            boxes.clear();
            FaultyExecutor faulty;
            faulty.place = place;
            HandlerSetUp handler;
            tyr::test::GameGuard guard;
            const std::string& scenario = place == Timer ? timerPath : path;
            bool ran = runEngine({ u"-s", wide(scenario) }, [&](EngineApp& app) {
                app.initChain().add(7, [&faulty](SystemContainer& c) {
                    registerExecutor(c, faulty);
                    return true;
                });
                app.initChain().add(91, [](SystemContainer& c) {
                    c.natives->registerFunction(0x5eed0001, 1, 2, kData4,
                        [](ketvm::ExecutionContext&) { std::rethrow_exception(s_error); });
                    return true;
                });
                app.initChain().add(101, [&, place](SystemContainer& c) {
                    handler.system = guard.system = &c;
                    faulty.timers = c.timerManager.get();
                    if (place == Handler)
                        ruvo::core::TimerTask::scheduleAfter(&handler, 20);
                    ruvo::core::TimerTask::scheduleAfter(&guard, tyr::test::GameGuard::kPatienceMs);
                    return true;
                });
            });
            EXPECT_TRUE(ran);
            EXPECT_FALSE(guard.stuck);
            EXPECT_EQ(exitCode, exitCodes[place]);
            EXPECT_EQ(boxes, std::vector<std::string> { shown(wide(scenario)) });
        }
    }
    s_error = nullptr;
}

// The same through the steps that begin a wait after its work failed, or that re-enter or drop a
// running command from outside the decoder: an animation wait (0xe4, not skippable) begun after
// its animation failed ends at once, and the game goes on; a load whose restore of the waiting
// command fails, and a new game whose abort of it fails, end the command as a failing command
// does: one box naming the scenario and the log, then exit code 1. The game never stays open
// without moving.
TEST_F(StartupTest, AnErrorBeforeAWaitOrInALoadOrResetIsToldOnceAndTheGameMovesOn)
{
    ASSERT_TRUE(ruvo::core::loadMessageCatalog("TYR5_WITH_ALBUM", "ID_GMO_"));
    ruvo::core::selectMessageCatalog("TYR5_WITH_ALBUM");
    enum Place { AnimationWait, Load, Reset };
    static std::exception_ptr s_error;
    // Command 0x7ff2 waits until the game ends; it is saved with the game, and its restore or its
    // abort throws when asked to. The first time it begins to wait, it has the step run from the
    // main loop.
    class PendingExecutor final : public CodeCmdExecutor {
    public:
        int commandCode(int index) override { return index == 0 ? 0x7ff2 : 0; }
        void execute(int, CodeReader* reader, Decoder* decoder) override
        {
            reader->skipArguments();
            m_decoder = decoder;
            if (ruvo::core::TimerTask* step = std::exchange(whenWaiting, nullptr))
                ruvo::core::TimerTask::scheduleAfter(step, 0);
        }
        void pause() override {}
        void resume() override {}
        void finishNow() override {}
        void abort() override
        {
            if (failAbort)
                std::rethrow_exception(s_error);
            if (Decoder* decoder = std::exchange(m_decoder, nullptr))
                decoder->finishCommand(true);
        }
        void saveState(ruvo::io::OutputStream& stream) override { stream.writeByte(1); }
        void restoreState(ruvo::io::InputStream& stream, int, CodeReader*, Decoder* decoder, bool) override
        {
            stream.readByte();
            if (failRestore)
                std::rethrow_exception(s_error);
            m_decoder = decoder;
        }
        bool failRestore { false };
        bool failAbort { false };
        ruvo::core::TimerTask* whenWaiting { nullptr };

    private:
        Decoder* m_decoder { nullptr };
    };
    // Once the command waits: saves the game and loads it again, or starts a new game.
    struct Step final : ruvo::core::TimerTask {
        void run() override
        {
            if (place == Load) {
                system->contextManager->takeSnapshot(false);
                ASSERT_TRUE(system->contextManager->save(savePath));
                pending->failRestore = true;
                system->hooks.loadGameContext(savePath);
            } else {
                pending->failAbort = true;
                system->hooks.resetGameContext(true);
            }
        }
        SystemContainer* system { nullptr };
        PendingExecutor* pending { nullptr };
        std::u16string savePath;
        Place place { Load };
    };
    using Op = CommandAssembler;
    // Animation 1 of layer 500 fails at its first frame; the wait for it begins 300 ms later.
    std::string animationPath = writeScenario("animation.vyr5", {}, [](CommandAssembler& c) {
        c.command(0xe0, { Op::intValue(0, 1), Op::intValue(1, 500), Op::intValue(3, 100), Op::intValue(7, 0),
                            Op::doubleValue(14, 0), Op::doubleValue(15, 10) });
        c.command(0xe2, { Op::intValue(0, 1) });
        c.command(0x3c, { Op::intValue(0, 300), Op::boolValue(2, false) });
        c.command(0xe4, { Op::intValue(0, 1) });
    });
    std::string pendingPath = writeScenario("pending.vyr5", {}, [](CommandAssembler& c) { c.command(0x7ff2); });
    const std::u16string failedCommand
        = ruvo::core::translate("Failed to run a command of this scenario program.\n[%s]");
    const std::exception_ptr errors[] = {
        std::make_exception_ptr(std::bad_alloc()),
        std::make_exception_ptr(std::logic_error("no such layer kind")),
    };
    const char* names[] = { "an animation wait", "a load", "a reset" };
    for (Place place : { AnimationWait, Load, Reset }) {
        for (const std::exception_ptr& error : errors) {
            SCOPED_TRACE(names[place]);
            s_error = error;
            boxes.clear();
            PendingExecutor pending;
            Step step;
            step.place = place;
            step.pending = &pending;
            if (place != AnimationWait)
                pending.whenWaiting = &step;
            step.savePath = wide(dir.file("saved.sdt"));
            tyr::test::GameGuard guard;
            const std::string& scenario = place == AnimationWait ? animationPath : pendingPath;
            bool ran = runEngine({ u"-s", wide(scenario) }, [&](EngineApp& app) {
                app.initChain().add(7, [&pending](SystemContainer& c) {
                    registerExecutor(c, pending);
                    return true;
                });
                app.initChain().add(101, [&, place](SystemContainer& c) {
                    step.system = guard.system = &c;
                    // Layer 500's properties cannot be set.
                    auto layer = std::make_shared<test::FailingLayer>();
                    layer->error = s_error;
                    c.layerManager->addGlobalLayer(500, layer);
                    ruvo::core::TimerTask::scheduleAfter(&guard, tyr::test::GameGuard::kPatienceMs);
                    return true;
                });
            });
            step.cancel();
            guard.cancel();
            EXPECT_TRUE(ran);
            EXPECT_FALSE(guard.stuck);
            EXPECT_EQ(exitCode, place == AnimationWait ? 0 : 1);
            const std::u16string message = ruvo::util::formatString(failedCommand.c_str(), wide(scenario));
            const std::u16string shown = ruvo::core::reportAsShown(message, ruvo::core::LogLevelError);
            EXPECT_EQ(boxes, std::vector<std::string> { ruvo::platform::utf16ToUtf8(shown) });
        }
    }
    s_error = nullptr;
}

// The player closes the window while the script waits on a screen transition: the game ends and
// its objects go without touching one that is already gone (the sanitizer build reports it).
TEST_F(StartupTest, ClosingTheGameDuringATransitionEndsCleanly)
{
    std::string path = writeScenario("game.vyr5", {}, [](CommandAssembler& c) {
        // A cross-fade to a colour, a hundred times as long as usual; the script waits for it.
        c.command(0xa1, { CommandAssembler::intValue(1, 4), CommandAssembler::intValue(6, 10000),
                            CommandAssembler::intValue(17, 0x336699) });
    });
    struct CloseTask final : ruvo::core::TimerTask {
        void run() override
        {
            transitionRunning = system->imageEffector && system->imageEffector->isRunning();
            if (auto window = system->mainWindow())
                window->destroy();
        }
        SystemContainer* system { nullptr };
        bool transitionRunning { false };
    };
    CloseTask closer;
    bool ran = runEngine({ u"-s", wide(path) }, [&closer](EngineApp& app) {
        app.initChain().add(97, [&closer](SystemContainer& c) {
            closer.system = &c;
            ruvo::core::TimerTask::scheduleAfter(&closer, 300);
            return true;
        });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(closer.transitionRunning);
}

TEST_F(StartupTest, LogFileWaitsForTheDataFolderAndTakesThePendingLevel)
{
    std::string path = writeScenario("game.vyr5");
    size_t pendingAtChain = 99;
    bool channelMade = true;
    bool ran = runEngine({ u"--log-level", u"UserLog:5", u"-s", wide(path) }, [&](EngineApp& app) {
        app.userDataDirectory = [this](VyrReader&) { return wide(dir.path()); };
        app.initChain().add(1, [&](SystemContainer&) {
            pendingAtChain = app.pendingLogLevels.size();
            channelMade = app.instanceChannel() != nullptr; // no global application id: no lock, no channel
            return true;
        });
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(pendingAtChain, 0u);
    EXPECT_FALSE(channelMade);
    EXPECT_EQ(ruvo::core::getLogOutputLevel(u"UserLog"), 5);
}

// The second instance: started by SecondStartHandsItsRequestOver as a child process.
TEST_F(StartupTest, SecondInstanceChild)
{
    const char* scenario = std::getenv("TYR5_TEST_SECOND_INSTANCE");
    if (!scenario)
        GTEST_SKIP() << "runs as the child of SecondStartHandsItsRequestOver";
    bool ran = runEngine({ u"-r", u"-s", wide(scenario), u"saves/slot1.sdt" });
    EXPECT_FALSE(ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(windowCreated);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StartupTest, SecondStartHandsItsRequestOver)
{
    std::u16string id = u"Tyr5Test.SecondStart." + wide(std::to_string(getpid()));
    std::string path = writeScenario("game.vyr5", { { "GlobalAppId", OptionNode::string(id) } }, [](CommandAssembler& c) {
        c.command(0x3c, { CommandAssembler::intValue(0, 30000), CommandAssembler::boolValue(2, false) });
    });

    // Starts the child (this test program again) once the first instance runs.
    struct Spawner final : ruvo::core::TimerTask {
        std::string scenario;
        std::string workingDir;
        pid_t child { -1 };
        void run() override
        {
            child = spawnTest("StartupTest.SecondInstanceChild", { "TYR5_TEST_SECOND_INSTANCE=" + scenario }, workingDir);
        }
    } spawner;
    spawner.scenario = path;
    spawner.workingDir = dir.path();

    struct Closer final : ruvo::core::TimerTask {
        ruvo::core::App* app { nullptr };
        void run() override
        {
            if (app && app->getMainWindow())
                app->getMainWindow()->destroy();
        }
    } closer, timeout;

    std::vector<std::string> ran;
    bool loopRan = runEngine({ u"-s", wide(path) }, [&](EngineApp& app) {
        closer.app = &app;
        timeout.app = &app;
        // The spies stand in for the quick-load window's "QuickLoad" and the asking "ReloadVyr".
        app.initChain().replace(80, [](SystemContainer&) { return true; });
        app.initChain().replace(87, [&](SystemContainer& c) {
            c.userCmdManager->add(std::make_shared<SpyCmd>(u"ReloadVyr", ran));
            c.userCmdManager->add(std::make_shared<SpyCmd>(u"QuickLoad", ran, [&closer] {
                ruvo::core::TimerTask::scheduleAfter(&closer, 0);
            }));
            return true;
        });
        app.initChain().add(101, [&](SystemContainer&) {
            ruvo::core::TimerTask::scheduleAfter(&spawner, 0);
            ruvo::core::TimerTask::scheduleAfter(&timeout, 20000);
            return true;
        });
    });
    timeout.cancel();
    EXPECT_TRUE(loopRan);
    ASSERT_GT(spawner.child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(spawner.child, &status, 0), spawner.child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ran, (std::vector<std::string> { "ReloadVyr", "QuickLoad:" + dir.file("saves/slot1.sdt") }));
}

// The engine run of LogFileAndWindowGeometryLiveInTheGamesOwnFolders, as its child process.
TEST_F(StartupTest, GamesOwnFoldersChild)
{
    const char* scenario = std::getenv("TYR5_TEST_GAMES_OWN_FOLDERS");
    if (!scenario)
        GTEST_SKIP() << "runs as the child of LogFileAndWindowGeometryLiveInTheGamesOwnFolders";
    EXPECT_TRUE(runEngine({ u"-s", wide(scenario) }));
}

// The engine run of DamageInTheSettingsFileReachesTheLog, as its child process.
TEST_F(StartupTest, DamagedSettingsChild)
{
    const char* scenario = std::getenv("TYR5_TEST_DAMAGED_SETTINGS");
    if (!scenario)
        GTEST_SKIP() << "runs as the child of DamageInTheSettingsFileReachesTheLog";
    EXPECT_TRUE(runEngine({ u"-s", wide(scenario) }));
    // Found while the user data folder was looked for, before the log file could be opened.
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(StartupTest, DamageInTheSettingsFileReachesTheLog)
{
    // A game of its own: the single-instance lock of another test's game could turn this one away.
    tyr::test::XdgSandbox sandbox;
    std::string settings = sandbox.configHome() + "/tyr5/Maker/DamagedSettings/.values";
    std::filesystem::create_directories(sandbox.configHome() + "/tyr5/Maker/DamagedSettings");
    testsupport::writeWholeFile(settings, "\x89PNG this is no settings file\n");
    std::string path = writeScenario("game.vyr5", { { "Registry", tyr::test::registryOption(u"Maker", u"DamagedSettings") } });
    const pid_t child = spawnTest("StartupTest.DamagedSettingsChild", { "TYR5_TEST_DAMAGED_SETTINGS=" + path }, dir.path());
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    std::u16string log = testsupport::readLogFile(sandbox.dataHome() + "/Maker/DamagedSettings/user.log");
    // The first line of the log names the settings file and the copy of it that was kept.
    size_t firstEnd = log.find(u"\r\n");
    ASSERT_NE(firstEnd, std::u16string::npos) << "the log is empty";
    std::u16string first = log.substr(0, firstEnd);
    EXPECT_NE(first.find(wide(settings)), std::u16string::npos) << narrow(first);
    EXPECT_NE(first.find(wide(settings) + u".bad"), std::u16string::npos) << narrow(first);
}

TEST_F(StartupTest, LogFileAndWindowGeometryLiveInTheGamesOwnFolders)
{
    tyr::test::XdgSandbox sandbox;
    std::string path = writeScenario("game.vyr5",
        { { "Registry", tyr::test::registryOption(u"Maker", u"Game") },
            { "MainWindow", OptionNode::map({ { "ClientWidth", OptionNode::integer(320) }, { "ClientHeight", OptionNode::integer(240) } }) } });
    // The log keeps the first "UserLog" output of a process, which an earlier test of this program
    // may have added: the engine runs in a process of its own (in the sandbox's environment).
    const pid_t child = spawnTest("StartupTest.GamesOwnFoldersChild", { "TYR5_TEST_GAMES_OWN_FOLDERS=" + path }, dir.path());
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::exists(sandbox.dataHome() + "/Maker/Game/user.log"));

    auto reader = tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(u"Maker", u"Game") } });
    AppSettingsReader settings(reader.get());
    EXPECT_EQ(settings.readInt("MainWindowClientSizeX", 0), 320);
    EXPECT_EQ(settings.readInt("MainWindowClientSizeY", 0), 240);
    EXPECT_EQ(settings.readInt("MainWindowResizable", -1), 0);
    EXPECT_EQ(settings.readInt("MainWindowMaximized", -1), 0);
    EXPECT_FALSE(settings.hasError());
}

namespace {

// Pages with read marks that advance on their own, then a long wait: after the mark of page
// kSessionPages the marks of the pages before it are set.
constexpr int32_t kSessionPages = 4;

// The game's own global id, so that no other start of it (a test running at the same time) counts
// as the same game.
std::string writeSessionScenario(const testsupport::TempDir& dir)
{
    test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    std::vector<OptionNode::Entry> options = {
        { "Registry", test::registryOption(u"Maker", u"Session") },
        { "GlobalAppId", OptionNode::string(ruvo::platform::utf8ToUtf16("Tyr5Test.Session." + std::to_string(getpid()))) },
        { "CPM_COUNT", OptionNode::integer(16) },
        { "CPM_ZONES", OptionNode::tuple({ OptionNode::map({ { "Name", OptionNode::string(u"story") },
                           { "IdLower", OptionNode::integer(0) }, { "IdUpper", OptionNode::integer(16) } }) }) },
    };
    for (auto& [key, value] : test::acceptedScenarioOptions(std::move(options)))
        builder.option(key, value);
    CommandAssembler c(builder.code());
    for (int32_t page = 0; page <= kSessionPages; ++page) {
        c.command(0x39, { CommandAssembler::intValue(0, page) });
        c.text(u"page");
        c.command(0x3c, { CommandAssembler::intValue(0, 20) });
    }
    c.command(0x3c, { CommandAssembler::intValue(0, 120000), CommandAssembler::boolValue(2, false) });
    c.end();
    std::vector<uint8_t> bytes = builder.bytes();
    std::string path = dir.file("session.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// Waits up to the limit for the child to end; its wait status, or -1 (the child is then killed).
int waitForChild(pid_t child, int limitMs = 60000)
{
    int status = 0;
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        usleep(20000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Waits up to the limit for the file to exist, while the child runs.
bool waitForFile(const std::string& path, pid_t child, int limitMs = 60000)
{
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (std::filesystem::exists(path))
            return true;
        // Looked at without reaping it: the caller waits for the child.
        siginfo_t info {};
        if (waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            return false;
        usleep(20000);
    }
    return false;
}

}

// The game of SessionEndsWithAHangUp and SessionEndsWithTheDisplay, as their child process: it plays
// the pages and says so with the file "ready" in its working folder.
TEST_F(StartupTest, SessionEndChild)
{
    const char* scenario = std::getenv("TYR5_TEST_SESSION_END");
    if (!scenario)
        GTEST_SKIP() << "runs as the child of SessionEndsWithAHangUp and SessionEndsWithTheDisplay";
    struct ReadyTask final : ruvo::core::TimerTask {
        SystemContainer* system { nullptr };
        void run() override
        {
            if (system->cpmCheckList && system->cpmCheckList->isMarkRead(kSessionPages - 1))
                testsupport::writeWholeFile("ready", "ready");
            else
                scheduleAfter(this, 20);
        }
    } ready;
    bool ran = runEngine({ u"-s", wide(scenario) }, [&ready](EngineApp& app) {
        app.initChain().add(101, [&ready](SystemContainer& c) {
            ready.system = &c;
            ruvo::core::TimerTask::scheduleAfter(&ready, 0);
            return true;
        });
    });
    ready.cancel();
    // A hang-up closes the game as its window's close button does.
    EXPECT_TRUE(ran);
    EXPECT_EQ(exitCode, 0);
}

namespace {

const std::vector<bool> kPagesRead = [] {
    std::vector<bool> marks(kSessionPages + 1, true);
    marks.back() = false; // the page the game was on
    return marks;
}();

}

// The terminal the game was started from goes away: SIGHUP ends the game as closing its window
// does, and the system data of the session (the pages read) is written.
TEST_F(StartupTest, SessionEndsWithAHangUp)
{
    tyr::test::XdgSandbox sandbox;
    std::string scenario = writeSessionScenario(dir);
    const pid_t child = spawnTest("StartupTest.SessionEndChild", { "TYR5_TEST_SESSION_END=" + scenario }, dir.path());
    ASSERT_GT(child, 0);
    bool ready = waitForFile(dir.file("ready"), child);
    kill(child, SIGHUP);
    int status = waitForChild(child);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(std::filesystem::exists(sandbox.dataHome() + "/Maker/Session/persists.cfg"));
    EXPECT_EQ(readMarksAtStart(scenario, kSessionPages + 1), kPagesRead);
}

// The display server quits under the game (the desktop session ended): nothing can be drawn or
// closed any more, but the system data of the session is written before the program ends (exit
// code 1, as X's own handling ends it).
TEST_F(StartupTest, SessionEndsWithTheDisplay)
{
    if (tyr::test::PrivateDisplay::findServer().empty())
        GTEST_SKIP() << "no Xvfb to run a display of the test's own";
    tyr::test::XdgSandbox sandbox;
    std::string scenario = writeSessionScenario(dir);
    tyr::test::PrivateDisplay display;
    ASSERT_FALSE(display.display().empty());
    // The program ends inside the failing X call, with its objects alive: no leak report.
    const pid_t child = spawnTest("StartupTest.SessionEndChild",
        { "TYR5_TEST_SESSION_END=" + scenario, "DISPLAY=" + display.display(), "SDL_VIDEODRIVER=x11",
            "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0" },
        dir.path());
    ASSERT_GT(child, 0);
    bool ready = waitForFile(dir.file("ready"), child);
    display.stop();
    int status = waitForChild(child);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    ASSERT_TRUE(std::filesystem::exists(sandbox.dataHome() + "/Maker/Session/persists.cfg"));
    EXPECT_EQ(readMarksAtStart(scenario, kSessionPages + 1), kPagesRead);
}
