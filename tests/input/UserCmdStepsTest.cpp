/*
 * Runs the application's and the user commands' start-up steps through an InitChain over a
 * SystemContainer built from a scenario assembled in memory, then checks what those steps set up:
 * key bindings from the InitialKeyMap option, the right-click setting, and the resume and
 * save-load setting items. The fixture gives the app a fake main window and a 64 by 48 fake
 * screen, and empties the process-wide key maps around every test. start() runs the chain with two
 * steps replaced and one added. Persistence is checked by calling the save hook, dropping the
 * container, emptying the maps and starting again.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/settings/UserSettingManager.h"
#include "app/SystemContainer.h"
#include "core/App.h"
#include "core/MemoryInputStream.h"
#include "core/Window.h"
#include "input/KeyCmdSender.h"
#include "input/SimpleUserCmdSettingItems.h"
#include "input/UserCmdSteps.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/KeyCommandMap.h"
#include "ui/ScreenInputComponent.h"

#include <gtest/gtest.h>

using namespace tyr;
using ruvo::qiv::KeyCommandMap;
using ruvo::qiv::KeyStroke;

namespace {

// Logs its name when it runs.
class StepLoggingCmd final : public UserCmd {
public:
    // Keeps a reference to the caller's log, so that vector must outlive the command.
    StepLoggingCmd(std::u16string name, std::vector<std::u16string>& log) : UserCmd(std::move(name)), m_log(log) {}
    void execute() override
    {
        // Records the name first and only then reports success through finish(true), so each run
        // adds exactly one entry.
        m_log.push_back(getName());
        finish(true);
    }

private:
    std::vector<std::u16string>& m_log;
};

class TestApp final : public ruvo::core::App {
public:
    // A minimal application whose init always succeeds; the fixture owns it and start() points
    // every container at it.
    TestApp() : App(u"test") {}
    bool init() override { return true; }
};

// The engine's start-up steps of the application and of the user commands over a headless screen
// and a fake main window; the key maps are the process's own and start empty.
class UserCmdStepsTest : public ::testing::Test {
protected:
    // The key maps are process-wide, so they are emptied both before and after each test;
    // otherwise one test's bindings would still be in force in the next.
    UserCmdStepsTest() { clearKeyMaps(); }
    ~UserCmdStepsTest() override { clearKeyMaps(); }

    static void clearKeyMaps()
    {
        // The default map is reset by assignment through the reference getDefault returns, the
        // current one through setCurrent.
        KeyCommandMap::getDefault() = KeyCommandMap();
        KeyCommandMap::setCurrent(KeyCommandMap());
    }

    // Runs the chain over a new container for a scenario with these options.
    std::unique_ptr<SystemContainer> start(std::vector<test::OptionNode::Entry> options)
    {
        test::ScenarioBuilder builder;
        // A record type with a single member is used for both arguments of variables.
        uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
        builder.variables(int32_t(game), int32_t(game));
        // Every scenario gets the same Registry option appended, so both starts within one test
        // carry the same one.
        options.push_back({ "Registry", test::registryOption(u"Maker", u"Keys") });
        for (auto& [key, value] : options)
            builder.option(key, value);
        builder.code().end();
        std::vector<uint8_t> bytes = builder.bytes();
        auto c = std::make_unique<SystemContainer>();
        // A raw pointer to the fixture's app, so a container must not outlive the fixture.
        c->app = &app;
        c->reader = std::make_shared<VyrReader>();
        ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
        // EXPECT rather than ASSERT because the helper returns a value; a failed read is reported
        // and the chain still runs.
        EXPECT_TRUE(c->reader->readStream(stream));

        InitChain chain;
        contributeAppSteps(chain);
        contributeUserCmdSteps(chain);
        chain.replace(8, [](SystemContainer&) { return true; });
        // A step at position 16 makes sure a settings manager exists, keeping one that an earlier
        // step may already have made.
        chain.add(16, [](SystemContainer& c) {
            if (!c.userSettingManager)
                c.userSettingManager = std::make_shared<UserSettingManager>();
            return true;
        });
        chain.replace(38, [this](SystemContainer& c) {
            auto* input = new ruvo::imagecompo::ScreenInputComponent(screen);
            // The custom deleter calls release() instead of deleting the component when the last
            // owner lets go.
            c.screenInput = std::shared_ptr<ruvo::imagecompo::ScreenInputComponent>(input,
                [](ruvo::imagecompo::ScreenInputComponent* component) { component->release(); });
            // Focusable and visible, so the key presses the tests send to it can be handled.
            input->setFocusable(true);
            input->setVisible(true);
            return true;
        });
        // Every step must report success; the container is returned even when one does not.
        EXPECT_TRUE(chain.run(*c));
        return c;
    }

    test::XdgSandbox sandbox;
    TestApp app;
    // Not owning: it points into the platform that the main window owns, set in SetUp and valid
    // while that window is the app's.
    ruvo::test::FakeWindowPlatform* window { nullptr };
    // 64 by 48, the same size the right-click test gives the input component, so the press at
    // 10,10 falls inside it.
    std::shared_ptr<ruvo::test::FakeScreen2D> screen = std::make_shared<ruvo::test::FakeScreen2D>(64, 48);

    void SetUp() override
    {
        auto platform = std::make_unique<ruvo::test::FakeWindowPlatform>();
        window = platform.get();
        app.setMainWindow(std::make_shared<ruvo::core::Window>(std::move(platform)));
    }
};

}

TEST_F(UserCmdStepsTest, InitialKeyMapBindsCtrlTToTheScreenModeAndStoredBindingsComeBack)
{
    using test::OptionNode;
    // Besides the Ctrl+T entry the tuple holds an integer, an empty string and an entry with the
    // key name Foo; start must still succeed with them in it.
    auto c = start({ { "InitialKeyMap",
        OptionNode::tuple({ OptionNode::string(u"Ctrl+T:Scenario.ToggleScreenMode"), OptionNode::integer(5),
            OptionNode::string(u""), OptionNode::string(u"Foo:Scenario.Exit") }) } });
    ASSERT_TRUE(c->keyCmdSender);

    // Every command registered by then has its key command.
    for (const char16_t* name : { u"Scenario.SkipCommand", u"Scenario.SkipFeed", u"Scenario.ToggleScreenMode",
             u"Scenario.DefaultSave", u"Scenario.DefaultLoad", u"Scenario.OpenSourceFile", u"Scenario.OpenSourceFile3" })
        EXPECT_NE(KeyCommandMap::getDefault().findStrokes(name), nullptr) << std::string(name, name + 20);

    bool handled = false;
    // With this held-key entry the T press matches the Ctrl+T binding; setting it back to 0
    // further down leaves T unbound.
    screen->input.keysDown[0] = 17;
    c->screenInput->key(handled, 'T', true, false);
    // The fullscreen switch is checked only after the pump has delivered the queued messages.
    ruvo::test::pumpMessages();
    EXPECT_TRUE(handled);
    EXPECT_TRUE(window->fullscreen);
    // A release between the two presses makes the second one a new press, which toggles fullscreen
    // back off.
    c->screenInput->key(handled, 'T', false, false);
    c->screenInput->key(handled, 'T', true, false);
    ruvo::test::pumpMessages();
    EXPECT_FALSE(window->fullscreen);
    // T alone is nobody's key.
    handled = false;
    screen->input.keysDown[0] = 0;
    c->screenInput->key(handled, 'T', true, false);
    EXPECT_FALSE(handled);

    // The player's map goes into the settings at exit and is in force at the next start, in place of
    // the scenario's defaults.
    KeyCommandMap::getCurrent().removeStroke(u"Scenario.ToggleScreenMode", { 'T', KeyStroke::Ctrl, true });
    // Ctrl+T is swapped for Alt+F in the current map, the player's, not in the default one.
    KeyCommandMap::getCurrent().addStroke(u"Scenario.ToggleScreenMode", { 'F', KeyStroke::Alt, true });
    ASSERT_TRUE(c->hooks.saveKeyBindings);
    c->hooks.saveKeyBindings();
    // Dropping the container and emptying both maps leaves the stored settings as the only place
    // Alt+F can come from.
    c.reset();
    clearKeyMaps();

    // The second scenario offers only Ctrl+T; the stored list, Alt+F alone, must take its place.
    c = start({ { "InitialKeyMap", OptionNode::tuple({ OptionNode::string(u"Ctrl+T:Scenario.ToggleScreenMode") }) } });
    const KeyCommandMap::StrokeList* strokes = KeyCommandMap::getCurrent().findStrokes(u"Scenario.ToggleScreenMode");
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(*strokes, (KeyCommandMap::StrokeList { { 'F', KeyStroke::Alt, true } }));
}

TEST_F(UserCmdStepsTest, TheRightClickSettingBindsTheButtonAndTheBindingComesBack)
{
    auto c = start({});
    std::vector<std::u16string> log;
    // A logging command under the name HideFrames shows whether the right click reaches that name.
    c->userCmdManager->add(std::make_shared<StepLoggingCmd>(u"HideFrames", log));
    SettingItemPtr rightClick = c->userSettingManager->findItem(u"RightClickCommand");
    ASSERT_TRUE(rightClick);
    EXPECT_EQ(rightClick->getIndex(), 3);
    // The default index is 3; index 1 is the choice that makes a right click run HideFrames, as
    // the log below shows.
    rightClick->setIndex(1);

    // The component must cover the screen for the press at 10,10 to reach it.
    c->screenInput->setRectXYWH(0, 0, 64, 48);
    c->screenInput->rightDown(10, 10, 2, false);
    ruvo::test::pumpMessages();
    // The command is logged once, after the press and the release each had their messages pumped.
    c->screenInput->rightUp(10, 10, 0);
    ruvo::test::pumpMessages();
    EXPECT_EQ(log, std::vector<std::u16string> { u"HideFrames" });

    // The save hook stores this setting along with the key bindings, so index 1 is back after a
    // fresh start.
    c->hooks.saveKeyBindings();
    c.reset();
    clearKeyMaps();
    c = start({});
    EXPECT_EQ(c->userSettingManager->findItem(u"RightClickCommand")->getIndex(), 1);
}

TEST_F(UserCmdStepsTest, SettingItemsOfTheCommands)
{
    auto c = start({});
    ASSERT_TRUE(c->resumeOnStartupSetting);
    // The container's field and the item the manager finds under ResumeOnStartup are one and the
    // same object.
    EXPECT_EQ(c->userSettingManager->findItem(u"ResumeOnStartup"), c->resumeOnStartupSetting);
    ASSERT_TRUE(c->hooks.resumeOnStartupEnabled);
    // The hook reads the setting live: index 0 gives false, and right after setIndex(1) it gives
    // true, with no restart.
    EXPECT_FALSE(c->hooks.resumeOnStartupEnabled());
    c->resumeOnStartupSetting->setIndex(1);
    EXPECT_TRUE(c->hooks.resumeOnStartupEnabled());

    SettingItemPtr method = c->userSettingManager->findItem(u"DefaultSaveLoadMethod");
    ASSERT_TRUE(method);
    EXPECT_EQ(method->getIndex(), 1);
    method->setIndex(0);
    // The default index is 1; changing the item's index updates the container's field at once.
    EXPECT_EQ(c->defaultSaveLoadMethod, 0);
}
