/*
 * Exercises the init chain's numbered slots, the container's exit write-backs and teardown, and
 * the app's own steps on small built scenarios. fake hands out shared pointers to one static byte
 * per type, whose deleters only record a member number. This lets members of types never
 * constructed here be set and their teardown order seen; these pointers must never be
 * dereferenced. recordExitHooks swaps every write-back hook for one that logs its name, so a test
 * can read which write-backs ran and in what order.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "input/usercmd/UserCmdCmdExecutor.h"
#include "input/usercmd/UserCmdManager.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "scenario/Decoder.h"
#include "scenario/RandomGenerator.h"
#include "scenario/ResourceReadCheckList.h"
#include "scenario/VariableManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/core/LogCapture.h"
#include "tests/support/core/TempDir.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tyr;

namespace {

// A pointer to an object of a type this test cannot see; the deleter records the member number.
template<typename T>
std::shared_ptr<T> fake(std::vector<int>* deleted = nullptr, int member = 0)
{
    static char storage;
    // The deleter frees nothing, since the storage is static; it only appends the member number
    // when a list was given.
    return std::shared_ptr<T>(reinterpret_cast<T*>(&storage), [deleted, member](T*) {
        if (deleted)
            deleted->push_back(member);
    });
}

// Recording write-backs: every hook of the exit procedure appends its name.
void recordExitHooks(SystemContainer& c, std::vector<std::string>& log)
{
    auto record = [&log](const char* what) { return [&log, what] { log.push_back(what); }; };
    c.hooks.writeLatestSlotId = record("latest slot id");
    c.hooks.writeResumeFile = record("resume");
    c.hooks.saveOnExit = record("save on exit");
    c.hooks.saveUserSettings = record("user settings");
    c.hooks.saveKeyBindings = record("key bindings");
    // saveSystemContext reports success, so its recorder also returns true.
    c.hooks.saveSystemContext = [write = record("system context")] { write(); return true; };
}

}

TEST(InitChain, RunsSlotsInOrderAndStopsAtAFailingStep)
{
    InitChain chain;
    std::vector<int> ran;
    // Only slots 10, 20 up to 100, and 38 get actions; empty slots are passed over, yet a finished
    // run still reports 101 as its last step.
    for (int step = 1; step <= 101; ++step) {
        if (step % 10 == 0 || step == 38) {
            chain.add(step, [&ran, step](SystemContainer&) {
                ran.push_back(step);
                return true;
            });
        }
    }
    chain.add(38, [&ran](SystemContainer&) {
        ran.push_back(-38); // a second action of the same slot runs after the first
        return true;
    });
    // Slots have names whether or not they are filled; slot 0 has none.
    EXPECT_EQ(chain.name(37), "layer manager");
    EXPECT_EQ(chain.name(0), "");
    EXPECT_FALSE(chain.isFilled(37));
    EXPECT_TRUE(chain.isFilled(38));

    SystemContainer full;
    EXPECT_TRUE(chain.run(full));
    EXPECT_EQ(ran, (std::vector<int> { 10, 20, 30, 38, -38, 40, 50, 60, 70, 80, 90, 100 }));
    EXPECT_EQ(chain.lastStep(), 101);

    ran.clear();
    // replace swaps out the slot's actions, so 50 now fails: 40 is the last to record, nothing
    // from 50 on runs, and lastStep names the failing slot.
    chain.replace(50, [](SystemContainer&) { return false; });
    SystemContainer stopped;
    EXPECT_FALSE(chain.run(stopped));
    EXPECT_EQ(chain.lastStep(), 50);
    EXPECT_EQ(ran, (std::vector<int> { 10, 20, 30, 38, -38, 40 }));
}

TEST(InitChain, SetUpFlagsAndTheWriteBacksOfAStoppedChain)
{
    struct Case {
        int failingStep;
        std::vector<bool> flags; // systemContext, userSettings, startupCompleted, resumeArmed, latestSlotId, album
        std::vector<std::string> written;
    };
    // A fresh chain already has steps that set these flags: stopping at 92 leaves them all unset,
    // stopping at 94 leaves only the system context loaded, and a full run sets all six.
    // Write-backs follow the flags, in the order shown.
    const Case cases[] = {
        { 92, { false, false, false, false, false, false }, {} },
        { 94, { true, false, false, false, false, false }, { "system context" } },
        { 0, { true, true, true, true, true, true },
            { "latest slot id", "resume", "save on exit", "user settings", "key bindings", "system context" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.failingStep);
        InitChain chain;
        if (test.failingStep)
            chain.replace(test.failingStep, [](SystemContainer&) { return false; });
        std::vector<std::string> written;
        {
            SystemContainer c;
            c.reader = std::make_shared<VyrReader>();
            // The exit procedure skips write-backs whose manager is missing, so both managers are
            // set, through fake, to non-null pointers.
            c.contextManager = fake<ContextManager>();
            c.userSettingManager = fake<UserSettingManager>();
            recordExitHooks(c, written);
            EXPECT_EQ(chain.run(c), test.failingStep == 0);
            EXPECT_EQ((std::vector<bool> { c.systemContextLoaded, c.userSettingsLoaded, c.startupCompleted, c.resumeArmed,
                          c.latestSlotIdLoaded, c.albumSettingsLoaded }),
                test.flags);
            // Called by hand inside the block, so the recorded list is complete before it is
            // compared.
            c.runExitProcedure();
        }
        EXPECT_EQ(written, test.written);
    }
}

TEST(SystemContainer, ExitProcedureSkipsWhatIsMissing)
{
    std::vector<std::string> written;
    SystemContainer c;
    recordExitHooks(c, written);
    c.systemContextLoaded = c.userSettingsLoaded = c.latestSlotIdLoaded = true;
    // No scenario reader, no user-setting manager, no context manager.
    c.runExitProcedure();
    // Without a reader nothing is written despite the flags; once a reader is set, only the latest
    // slot id is, while the others still wait on their managers.
    EXPECT_TRUE(written.empty());
    c.reader = std::make_shared<VyrReader>();
    c.runExitProcedure();
    EXPECT_EQ(written, std::vector<std::string> { "latest slot id" });
}

// Member numbers rise in declaration order, so the expected list is the same numbers falling;
// teardownObserver sees each member as it goes, in the same order as the deleters.
TEST(SystemContainer, TearsDownInReverseOrderOfDeclaration)
{
    std::vector<int> deleted;
    std::vector<int> observed;
    {
        SystemContainer c;
        c.reader = fake<VyrReader>(&deleted, 2);
        c.contextManager = fake<ContextManager>(&deleted, 3);
        c.decoder = fake<Decoder>(&deleted, 7);
        c.screen = fake<ruvo::screen2d::Screen2DByWindow>(&deleted, 11);
        c.execSpeed = fake<ExecSpeed>(&deleted, 23);
        c.cpmCheckList = fake<CpmCheckList>(&deleted, 24);
        c.messageSpeedValue = fake<int32_t>(&deleted, 29);
        c.layerManager = fake<LayerManager>(&deleted, 33);
        c.screenInput = fake<ruvo::imagecompo::ScreenInputComponent>(&deleted, 36);
        c.messageWindowLayer = fake<textarealayer::TextAreaLayer>(&deleted, 50);
        c.externalCommandReceiver = fake<AppExternalCommandReceiver>(&deleted, 98);
        c.albumModelCmdExecutor = fake<tyr5album::AlbumModelCmdExecutor>(&deleted, 101);
        c.albumOtherWindowManager = fake<tyr5album::AlbumOtherWindowManager>(&deleted, 103);
        // A hook that shares a member does not keep it past its turn.
        std::shared_ptr<LayerManager> shared = c.layerManager;
        c.hooks.saveOnExit = [shared] {};
        // Dropping the local copy leaves the container and the hook as the only holders, so 33 in
        // its usual place below shows the hook released its copy by then.
        shared.reset();
        c.teardownObserver = [&observed](int member) { observed.push_back(member); };
    }
    const std::vector<int> expected { 103, 101, 98, 50, 36, 33, 29, 24, 23, 11, 7, 3, 2 };
    EXPECT_EQ(deleted, expected);
    EXPECT_EQ(observed, expected);
}

TEST(AppSteps, BuildTheScenarioRuntimeAndRegisterHoldersInChainOrder)
{
    test::ScenarioBuilder builder;
    // One record type for the game variables and one for the system variables, each with a single
    // field.
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    uint32_t system = builder.type("System", test::TypeNode::record({ { "b", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(system));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();

    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));

    InitChain chain;
    contributeAppSteps(chain);
    ASSERT_TRUE(chain.run(c));

    // Holders appear in the order their steps ran, and executorFor(0xb0) returns the same
    // user-command executor that is a game holder.
    EXPECT_EQ(c.gameHolders(), (std::vector<ContextHolder*> { &c.variables->gameContextHolder(), c.decoder.get(),
                                   c.random.get(), c.userCmdCmdExecutor.get() }));
    EXPECT_EQ(c.systemHolders(), (std::vector<ContextHolder*> { &c.variables->systemContextHolder(), c.readCheckList.get() }));
    EXPECT_EQ(c.decoder->executorFor(0xb0), c.userCmdCmdExecutor.get());
    EXPECT_NE(c.decoder->executorFor(0x3c), nullptr);
    EXPECT_NE(c.decoder->executorFor(0x88), nullptr);
    EXPECT_TRUE(c.screenInput && c.screenFlipper && c.externalCommandReceiver);
    // The app's own user commands are the source-file opener's.
    std::vector<std::u16string> commands;
    for (const auto& command : c.userCmdManager->commands())
        commands.push_back(command->getName());
    EXPECT_EQ(commands, (std::vector<std::u16string> { u"OpenSourceFile", u"OpenSourceFile0", u"OpenSourceFile1",
                            u"OpenSourceFile2", u"OpenSourceFile3" }));
    // Members whose steps belong to later libraries stay empty.
    EXPECT_FALSE(c.contextManager);
    EXPECT_FALSE(c.layerManager);
    EXPECT_TRUE(c.startupCompleted);
}

// The box names the scenario and the log; the reason is in the log.
TEST(AppSteps, ScenarioWithoutVariableTypesStopsTheChainWithAReport)
{
    test::ScenarioBuilder builder;
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    testsupport::TempDir dir;
    // The scenario is written to a real file so the report can name its path.
    const std::string path = dir.file("game.vyr5");
    testsupport::writeWholeFile(path, std::string(bytes.begin(), bytes.end()));
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ASSERT_TRUE(c.reader->readFile(ruvo::platform::utf8ToUtf16(path)));
    testsupport::LogCapture log;
    std::vector<std::string> boxes;
    // setMessageBoxHandler returns the handler it replaces, which is put back right after the run
    // so later tests are not caught by this one's.
    auto previous = ruvo::platform::setMessageBoxHandler([&boxes](const std::string&, const std::string& text) { boxes.push_back(text); });
    InitChain chain;
    contributeAppSteps(chain);
    EXPECT_FALSE(c.initSystem(chain));
    ruvo::platform::setMessageBoxHandler(previous);
    // A scenario with no variable types stops at step 3, before any variables are made.
    EXPECT_EQ(chain.lastStep(), 3);
    EXPECT_FALSE(c.variables);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 matches only at the start, so this is a prefix check.
    EXPECT_EQ(boxes[0].rfind("Cannot start the scenario.\n[" + path + "]", 0), 0u) << boxes[0];
    EXPECT_NE(log.text().find("Invalid type index."), std::string::npos) << log.text();
}

TEST(AppSteps, UnknownNativeImportStopsTheChainAtStep92)
{
    test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    const uint8_t unknown[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // The imported function id is one the app does not know.
    builder.option("IMPORT_FUNS", test::OptionNode::tuple({ test::OptionNode::binary(test::OptionNode::functionId(1, 2, 3, unknown)) }));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();

    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));
    InitChain chain;
    contributeAppSteps(chain);
    EXPECT_FALSE(chain.run(c));
    // The chain stops at step 92, so the system context, which the earlier cases show is set
    // between 92 and 94, stays unloaded.
    EXPECT_EQ(chain.lastStep(), 92);
    EXPECT_FALSE(c.systemContextLoaded);
}
