/*
 * Drives each simple user command through start and checks how it finishes: exit, restart, skip
 * command, skip feed, screen-mode toggle, default save and load, rewind and scenario reload. The
 * fixture builds a context manager over a game holder and a system holder that saves into a
 * temporary folder, keeps at most three snapshots and takes one snapshot at once. Commands that
 * ask or warn open boxes on a RecordingMessageBoxes, and the test plays the player by answering
 * them. Results records the value each command reports when it finishes.
 */
#include "input/SimpleUserCmds.h"

#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "core/GlobalTimerTaskManager.h"
#include "core/MemoryInputStream.h"
#include "core/Window.h"
#include "input/usercmd/UserCmdEnabled.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/CodeCmdExecutor.h"
#include "scenario/CodeReader.h"
#include "scenario/Decoder.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/ContextFiles.h"
#include "tests/support/app/RecordingMessageBoxes.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/ui/ScreenFakes.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tyr;
using tyr::test::RecordingMessageBoxes;
using tyr::test::ValueHolder;

namespace {

// Lets a test see whether a window asked its platform to destroy itself, which is how UserCmdExit
// ends the program.
class DestroyableWindow final : public ruvo::test::FakeWindowPlatform {
public:
    explicit DestroyableWindow(bool& destroyed) : m_destroyed(destroyed) {}
    void destroy() override { m_destroyed = true; }

private:
    bool& m_destroyed;
};

// Keeps the result of the last finish.
class Results final : public UserCmdSender {
public:
    // last stays empty until a command finishes, so a test can tell "not finished yet" apart from
    // "finished with false".
    void onUserCmdFinished(UserCmd&, bool result) override { last = result; }
    std::optional<bool> last;
};

// Logs its name when it runs.
class SimpleLoggingCmd final : public UserCmd {
public:
    SimpleLoggingCmd(std::u16string name, std::vector<std::u16string>& log) : UserCmd(std::move(name)), m_log(log) {}
    void execute() override
    {
        m_log.push_back(getName());
        finish(true);
    }

private:
    std::vector<std::u16string>& m_log;
};

// Counts the pauses as the listeners hear of them.
class PauseLog final : public PauseListener {
public:
    void onPause(const PauseEvent&) override { events.push_back("pause"); }
    void onResume(const PauseEvent&) override { events.push_back("resume"); }
    std::vector<std::string> events;
};

// Text (the default executor) and command 0x100 stay pending until they are skipped; finishNow is
// counted per executor.
class PendingExecutor final : public CodeCmdExecutor {
public:
    explicit PendingExecutor(int code) : m_code(code) {}
    // Only instruction index 0 reports the configured code. Each executor therefore stands for
    // exactly one code: -1 for text and 0x100 for the test command.
    int commandCode(int index) override { return index == 0 ? m_code : 0; }
    // The executor consumes the command's operands and keeps the decoder without finishing, so the
    // decoder waits on this command until finishNow or abort.
    void execute(int code, CodeReader* reader, Decoder* decoder) override
    {
        if (code == -1)
            reader->readText();
        else
            reader->skipArguments();
        m_decoder = decoder;
    }
    void pause() override { }
    void resume() override { }
    // Each call counts as one skip, but only the first call after execute finishes the command:
    // exchange clears the pointer, so a repeated finishNow cannot finish it a second time.
    void finishNow() override
    {
        ++skips;
        if (Decoder* decoder = std::exchange(m_decoder, nullptr))
            decoder->finishCommand(true);
    }
    void abort() override { m_decoder = nullptr; }
    void saveState(ruvo::io::OutputStream&) override { }
    void restoreState(ruvo::io::InputStream&, int, CodeReader*, Decoder*, bool) override { }

    int skips { 0 };

private:
    int m_code;
    Decoder* m_decoder { nullptr };
};

// A context manager over a game holder and a system holder, saving into a temporary folder.
class SimpleUserCmdsTest : public ::testing::Test {
protected:
    SimpleUserCmdsTest()
    {
        // wideFile returns the folder, a separator and "x". Dropping the last two characters
        // leaves the folder itself, for example "T/x" becomes "T".
        std::u16string folder = dir.wideFile("x");
        folder.resize(folder.size() - 2);
        contexts->setDirectory(folder);
        contexts->addGameHolder(&game);
        contexts->addSystemHolder(&system);
        contexts->addSystemContextSource(folder, u"system");
        // With this initial snapshot alone, rewind still finds no previous data; only snapshots
        // taken with true give rewind a step to go back to.
        contexts->setMaxSnapshots(3);
        contexts->takeSnapshot(false);
    }

    // A scenario file at path; "broken" writes bytes no reader accepts.
    void writeScenario(const std::string& path, int32_t optionValue, bool broken = false)
    {
        // A broken scenario is plain text, so any reader that parses the file fails on it.
        if (broken) {
            testsupport::writeWholeFile(path, "not a scenario");
            return;
        }
        test::ScenarioBuilder builder;
        // The integer option "Value" lets a test tell which build of the file a reader last
        // loaded; the code section holds only its end.
        builder.option("Value", test::OptionNode::integer(optionValue));
        builder.code().end();
        std::vector<uint8_t> bytes = builder.bytes();
        testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempDir dir;
    std::shared_ptr<ContextManager> contexts = std::make_shared<ContextManager>();
    ValueHolder game { "GAME" };
    ValueHolder system { "SYST" };
    RecordingMessageBoxes boxes;
    Results results;
};

}

TEST_F(SimpleUserCmdsTest, ExitAndRestartAskAndStayRunningUntilTheAnswer)
{
    bool destroyed = false;
    auto window = std::make_shared<ruvo::core::Window>(std::make_unique<DestroyableWindow>(destroyed));
    UserCmdExit exit(window, &boxes);
    UserCmdRestart restart(contexts, &boxes);

    // start returns true once the box is up, and the command stays running until the box is
    // answered.
    ASSERT_TRUE(exit.start(nullptr, &results));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0]->text, u"Do you really want to exit the program?");
    EXPECT_EQ(boxes.boxes[0]->flags, MessageBoxYesNo);
    EXPECT_TRUE(boxes.boxes[0]->shown);
    EXPECT_TRUE(exit.isRunning());
    // A second start while the first one is still asking is refused.
    EXPECT_FALSE(exit.start(nullptr, &results));
    // Answering No finishes the command with false and destroys the box, and the window stays.
    boxes.answer(MessageBoxResultNo);
    EXPECT_EQ(results.last, false);
    EXPECT_FALSE(exit.isRunning());
    EXPECT_TRUE(boxes.boxes[0]->destroyed);
    EXPECT_FALSE(destroyed);
    // A late answer of a box that is gone changes nothing.
    exit.onAnswer({ 0, MessageBoxResultYes });
    EXPECT_FALSE(destroyed);

    // A new start opens a fresh box, and Yes finishes with true and destroys the window.
    ASSERT_TRUE(exit.start(nullptr, &results));
    boxes.answer(MessageBoxResultYes);
    EXPECT_EQ(results.last, true);
    EXPECT_TRUE(destroyed);

    game.value = 5;
    contexts->takeSnapshot(true);
    // game.value was 5 when the snapshot was taken. No keeps it, while Yes resets the holder to 0
    // and empties the history.
    ASSERT_TRUE(restart.start(nullptr, &results));
    EXPECT_EQ(boxes.boxes.back()->text, u"Do you really want to restart the program?");
    boxes.answer(MessageBoxResultNo);
    EXPECT_EQ(results.last, false);
    EXPECT_EQ(game.value, 5);
    ASSERT_TRUE(restart.start(nullptr, &results));
    boxes.answer(MessageBoxResultYes);
    EXPECT_EQ(results.last, true);
    EXPECT_EQ(game.value, 0);
    EXPECT_TRUE(contexts->history().empty());

    // Without a box the commands end at once.
    boxes.refuse = true;
    // When the box cannot be opened, start still returns true but the command finishes with false
    // at once and does not keep running.
    for (UserCmd* command : std::initializer_list<UserCmd*> { &exit, &restart }) {
        results.last.reset();
        EXPECT_TRUE(command->start(nullptr, &results));
        EXPECT_EQ(results.last, false);
        EXPECT_FALSE(command->isRunning());
    }
}

TEST_F(SimpleUserCmdsTest, SkipCommandAndSkipFeedFinishWhatRuns)
{
    // The fake clock makes the decoder's timer tasks run only when pass processes them, so each
    // pass moves the decoder one step ahead.
    ruvo::test::FakeClock::install();
    test::ScenarioBuilder builder;
    test::CommandAssembler code(builder.code());
    // Two text commands alternate with two 0x100 commands, and each one stays pending in its
    // PendingExecutor until something calls finishNow.
    code.text(u"one").command(0x100).text(u"two").command(0x100);
    code.end();
    std::vector<uint8_t> bytes = builder.bytes();
    VyrReader reader;
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(reader.readStream(stream));
    Decoder decoder(nullptr, nullptr, reader);
    PendingExecutor text(-1);
    PendingExecutor command(0x100);
    decoder.registerExecutor(&text);
    decoder.registerExecutor(&command);
    UserCmdSkipCommand skipCommand(&decoder);
    UserCmdSkipFeed skipFeed(&decoder);
    auto pass = [] { ruvo::core::GlobalTimerTaskManager::getInstance().process(); };

    // Nothing runs yet: nothing to finish.
    ASSERT_TRUE(skipCommand.start(nullptr, &results));
    EXPECT_EQ(results.last, true);
    EXPECT_EQ(text.skips + command.skips, 0);

    ASSERT_TRUE(decoder.start(0));
    pass();
    ASSERT_EQ(decoder.state(), Decoder::Executing);
    ASSERT_EQ(decoder.currentCommandCode(), -1);
    // Skip command calls finishNow only on the executor of the current command: first the text
    // executor, then, after a pass, the 0x100 one.
    skipCommand.start(nullptr);
    EXPECT_EQ(text.skips, 1);
    pass();
    ASSERT_EQ(decoder.currentCommandCode(), 0x100);
    skipCommand.start(nullptr);
    EXPECT_EQ(command.skips, 1);
    pass();
    ASSERT_EQ(decoder.currentCommandCode(), -1);

    // Feeding skips the text and stops at the next command that stays pending.
    ASSERT_TRUE(skipFeed.start(nullptr, &results));
    EXPECT_EQ(results.last, true);
    EXPECT_EQ(text.skips, 2);
    EXPECT_EQ(decoder.currentCommandCode(), 0x100);
    // The decoder is stopped while the last 0x100 command is still pending, before the executors
    // declared after it are destroyed.
    decoder.stop(0);
}

TEST_F(SimpleUserCmdsTest, ToggleScreenModeSwitchesTheWindow)
{
    auto platform = std::make_unique<ruvo::test::FakeWindowPlatform>();
    auto* fake = platform.get();
    auto window = std::make_shared<ruvo::core::Window>(std::move(platform));
    UserCmdToggleScreenMode toggle(window);
    // Each start flips the fake window's fullscreen flag and finishes at once; the command never
    // stays running.
    ASSERT_TRUE(toggle.start(nullptr));
    EXPECT_TRUE(fake->fullscreen);
    EXPECT_FALSE(toggle.isRunning());
    ASSERT_TRUE(toggle.start(nullptr));
    EXPECT_FALSE(fake->fullscreen);
}

TEST_F(SimpleUserCmdsTest, DefaultSaveAndLoadFollowTheMethodAndTheSwitches)
{
    std::vector<std::u16string> log;
    UserCmdManager manager;
    // The manager holds logging commands under the names that default save and load dispatch to,
    // so the log shows which command each one picked.
    for (const char16_t* name : { u"Save", u"QuickSave", u"Load", u"QuickLoad" })
        manager.add(std::make_shared<SimpleLoggingCmd>(name, log));
    int32_t method = 1;
    // Both commands hold method by reference, so changing it in the loop changes their choice on
    // the next start.
    auto save = std::make_shared<UserCmdDefaultSave>(method, manager);
    auto load = std::make_shared<UserCmdDefaultLoad>(method, manager);
    UserSaveLoadProxy proxy(contexts);
    proxy.addSaveCommand(save);
    proxy.addLoadCommand(load);

    // Switched off, as in every new game.
    EXPECT_FALSE(save->start(nullptr));
    EXPECT_FALSE(load->start(nullptr));
    proxy.saveSwitch().setEnabled(true);
    proxy.loadSwitch().setEnabled(true);

    struct Case {
        int32_t method;
        std::vector<std::u16string> started;
    };
    // Method 1 picks the quick commands and 0 the normal ones. Any other value starts nothing, yet
    // save still finishes with true.
    const Case cases[] = {
        { 1, { u"QuickSave", u"QuickLoad" } },
        { 0, { u"Save", u"Load" } },
        { 2, {} },
        { -1, {} },
    };
    for (const Case& c : cases) {
        method = c.method;
        log.clear();
        results.last.reset();
        EXPECT_TRUE(save->start(nullptr, &results));
        EXPECT_EQ(results.last, true);
        EXPECT_TRUE(load->start(nullptr));
        EXPECT_EQ(log, c.started) << c.method;
    }
    // Each switch gates only its own command: with save turned off, load still starts.
    proxy.saveSwitch().setEnabled(false);
    EXPECT_FALSE(save->start(nullptr));
    EXPECT_TRUE(load->start(nullptr));
}

TEST_F(SimpleUserCmdsTest, RewindGoesBackOrSaysWhyNot)
{
    auto pause = std::make_shared<PauseState>();
    PauseLog pauses;
    pause->addListener(&pauses);
    UserCmdRewind rewind(contexts, pause, &boxes);
    const std::u16string empty = u"Cannot rewind the game. No previous data.";

    // With no previous data, each rewind shows an OK box and still finishes with true. Opening the
    // second box destroys the first, so only one warning is ever left shown.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(rewind.start(nullptr, &results));
        EXPECT_EQ(results.last, true);
    }
    EXPECT_EQ(boxes.texts(), (std::vector<std::u16string> { empty, empty }));
    EXPECT_EQ(boxes.boxes[0]->flags, MessageBoxOk);
    EXPECT_TRUE(boxes.boxes[0]->destroyed);
    EXPECT_TRUE(boxes.boxes[1]->shown);
    EXPECT_FALSE(boxes.boxes[1]->destroyed);
    // The pause and resume events are posted, so they are heard only after the messages are
    // pumped. Each rewind pauses once and resumes once, leaving the count at 0.
    ruvo::test::pumpMessages();
    EXPECT_EQ(pauses.events, (std::vector<std::string> { "pause", "resume", "pause", "resume" }));
    EXPECT_EQ(pause->count(), 0);

    // Two snapshots hold 1 and 2; the game is at the second, so rewinding restores the one before
    // it, 1, without any box.
    game.value = 1;
    contexts->takeSnapshot(true);
    game.value = 2;
    contexts->takeSnapshot(true);
    ASSERT_TRUE(rewind.start(nullptr));
    EXPECT_EQ(game.value, 1);
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_FALSE(rewind.isRunning());

    // A snapshot that no longer loads: a new game, and the player is told.
    game.value = 3;
    contexts->takeSnapshot(true);
    game.refuseLoad = true;
    // refuseLoad is set only around this start, so the snapshot fails to load and rewind falls
    // back to a new game and clears the history. The warning box replaces the earlier one, and the
    // pause is released again.
    ASSERT_TRUE(rewind.start(nullptr));
    game.refuseLoad = false;
    EXPECT_EQ(game.value, 0);
    EXPECT_TRUE(contexts->history().empty());
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[2]->text,
        u"Failed to load previous auto saved game data. The program will restart.\n\n"
        u"The details were written to the standard error output.");
    EXPECT_TRUE(boxes.boxes[1]->destroyed);
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(SimpleUserCmdsTest, ReloadVyrReadsTheScenarioAgainAndKeepsTheGame)
{
    const std::string path = dir.file("game.vyr5");
    writeScenario(path, 1);
    auto reader = std::make_shared<VyrReader>();
    ASSERT_TRUE(reader->readFile(dir.wideFile("game.vyr5")));
    UserCmdReloadVyr reload(reader, contexts, &boxes);
    int lost = 0;
    reload.setStateLostHandler([&lost] { ++lost; });
    // Reload writes the system context through this callback before anything is reset.
    reload.setSystemContextWriter([this] { return contexts->saveSystemContext(); });
    // Both failure boxes name the scenario and where the details went (stderr in the tests).
    const std::u16string details = u"\n\nThe details were written to the standard error output.";
    // reader->path() is read here, before the reloads, and is expected to name the same file
    // afterward.
    const std::u16string failure = u"Failed to reload the scenario file. Please finish this application program.\n["
        + reader->path() + u"]" + details;

    // No: nothing is read.
    writeScenario(path, 2);
    ASSERT_TRUE(reload.start(nullptr, &results));
    EXPECT_EQ(boxes.boxes.back()->text, u"Do you really want to reload the scenario file?");
    EXPECT_TRUE(reload.isRunning());
    boxes.answer(MessageBoxResultNo);
    EXPECT_EQ(results.last, false);
    EXPECT_EQ(reader->getOptionInt("Value", 0), 1);

    // Yes with a compatible build: its options are in force and the game goes on as it was.
    game.value = 7;
    system.value = 9;
    contexts->takeSnapshot(false);
    ASSERT_TRUE(reload.start(nullptr, &results));
    boxes.answer(MessageBoxResultYes);
    EXPECT_EQ(results.last, true);
    EXPECT_FALSE(reload.isRunning());
    EXPECT_TRUE(boxes.boxes.back()->destroyed);
    EXPECT_EQ(reader->getOptionInt("Value", 0), 2);
    EXPECT_EQ(game.value, 7);
    EXPECT_EQ(system.value, 9);
    EXPECT_EQ(lost, 0);

    // A snapshot that does not restore into the new build: a new game, which the player is told of
    // as of every load that restarts the game.
    game.value = 7;
    contexts->takeSnapshot(false);
    game.refuseLoad = true;
    ASSERT_TRUE(reload.start(nullptr, &results));
    boxes.answer(MessageBoxResultYes);
    game.refuseLoad = false;
    EXPECT_EQ(game.value, 0);
    EXPECT_EQ(lost, 0);
    EXPECT_TRUE(reload.isRunning());
    ASSERT_EQ(boxes.boxes.back()->text, u"Failed to load game.\nThe program will restart.\n[" + reader->path() + u"]" + details);
    EXPECT_EQ(boxes.boxes.back()->flags, MessageBoxOk);
    EXPECT_TRUE(boxes.boxes.back()->shown);
    boxes.answer(MessageBoxResultOk);
    EXPECT_EQ(results.last, false);
    EXPECT_FALSE(reload.isRunning());
    // reload() can also be called directly. With refuseLoad cleared, the same snapshot restores
    // into the build.
    EXPECT_EQ(reload.reload(), UserCmdReloadVyr::ReloadResult::Restored);

    // A broken build fails after the reset: the player is asked to quit and the state is lost.
    writeScenario(path, 3, true);
    ASSERT_TRUE(reload.start(nullptr, &results));
    boxes.answer(MessageBoxResultYes);
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(reload.isRunning());
    ASSERT_EQ(boxes.boxes.back()->text, failure);
    EXPECT_EQ(boxes.boxes.back()->flags, MessageBoxOk);
    EXPECT_TRUE(boxes.boxes[boxes.boxes.size() - 2]->destroyed);
    boxes.answer(MessageBoxResultOk);
    EXPECT_EQ(results.last, false);
    EXPECT_FALSE(reload.isRunning());

    // A system context that cannot be saved fails before anything was reset.
    writeScenario(path, 4);
    ContextManager unsaved;
    // The deleter does nothing because unsaved lives on the stack, and this shared_ptr must not
    // delete it.
    auto noSources = std::shared_ptr<ContextManager>(&unsaved, [](ContextManager*) {});
    UserCmdReloadVyr early(reader, noSources, &boxes);
    early.setStateLostHandler([&lost] { ++lost; });
    unsaved.takeSnapshot(false);
    // With no system context source, saving fails first. Nothing is reset, so lost stays at 1 and
    // the reader keeps the options from its last good read, 2, even though the file now holds 4.
    EXPECT_EQ(early.reload(), UserCmdReloadVyr::ReloadResult::Failed);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(reader->getOptionInt("Value", 0), 2);
}
