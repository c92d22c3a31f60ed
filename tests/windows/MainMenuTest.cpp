// The main menu: reading its items, button states, placement, hover, closing, and the commands it
// runs (a one-shot "Save" with the real save window, toggles, external documents).
#include "input/usercmd/UserCmdManager.h"
#include "platform/Utf.h"
#include "tests/support/core/TempDir.h"
#include "scenario/PauseState.h"
#include "scenario/VyrOption.h"
#include "tests/windows/ContextFixture.h"
#include "tests/windows/WindowFixture.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"
#include "ui/ToggleButton.h"
#include "windows/MainMenu.h"
#include "windows/MessageBox.h"
#include "windows/SaveWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

using namespace tyr;
using ruvo::imagecompo::Rect;
using tyr::test::WindowFixture;

namespace {

// Builds a string leaf of an option tree; together with map and list below, this lets each test
// write the menu's item list inline, the way it would be read from the scenario's options.
VyrOptionPtr str(const std::u16string& text)
{
    return std::make_shared<VyrOptionString>(text);
}

// Keys are inserted in the order given, so a map written with a duplicate key holds whatever
// VyrOptionMap::insert does with the second one.
VyrOptionPtr map(std::vector<std::pair<std::string, VyrOptionPtr>> entries)
{
    auto m = std::make_shared<VyrOptionMap>();
    for (auto& [key, node] : entries)
        m->insert(key, node);
    return m;
}

std::shared_ptr<VyrOptionTuple> list(std::vector<VyrOptionPtr> items)
{
    auto t = std::make_shared<VyrOptionTuple>();
    t->items = std::move(items);
    return t;
}

// A command that either ends at once or keeps running until told; it counts its runs.
class FakeCmd final : public UserCmd {
public:
    // A one-shot command reports success from inside execute; any other command stays running
    // until a test calls finish itself, which is how a command that outlives the menu is imitated.
    FakeCmd(std::u16string name, bool oneShot) : UserCmd(std::move(name)), m_oneShot(oneShot) {}
    void execute() override
    {
        // Counted before finishing, so runs also counts starts of a command that is still running.
        ++runs;
        if (m_oneShot)
            finish(true);
    }
    int runs { 0 };

private:
    bool m_oneShot;
};

// Turns an item into one comparable line, such as "single s2 'Keep' Save". The casts are tried in
// order and anything that matches none is reported as cancel. The char16_t text is narrowed one
// unit at a time, which keeps only ASCII names readable, as all names in these tests are.
std::string describe(const mainmenu::Item& item)
{
    std::string name(item.name.begin(), item.name.end());
    if (auto* s = dynamic_cast<const mainmenu::ItemSingleCommand*>(&item))
        return "single " + item.id + " '" + name + "' " + std::string(s->command.begin(), s->command.end());
    if (auto* t = dynamic_cast<const mainmenu::ItemToggleCommand*>(&item))
        return "toggle " + item.id + " '" + name + "' " + std::string(t->onCommand.begin(), t->onCommand.end()) + "/"
            + std::string(t->offCommand.begin(), t->offCommand.end());
    if (auto* o = dynamic_cast<const mainmenu::ItemOpenExternal*>(&item))
        return "open " + item.id + " '" + name + "' " + std::string(o->path.begin(), o->path.end());
    if (auto* m = dynamic_cast<const mainmenu::ItemSubMenu*>(&item))
        return "submenu " + item.id + " '" + name + "' " + std::to_string(m->items.size());
    return "cancel " + item.id + " '" + name + "'";
}

std::vector<std::string> describe(const std::vector<mainmenu::ItemPtr>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(describe(*item));
    return out;
}

}

// Each input shows one reading rule. Strings name a command and take the manager's display name;
// unknown names, empty strings and the integer 3 are dropped. A map without Type but with On and
// Off becomes a toggle. Id and Name default to the command's. A Single without On, a Toggle
// without Off, a SubMenu without Name or Items, an OpenExternal without Id and Name, and the
// lower-case "cancel" are all dropped. A non-string Id (the integer 1) falls back to
// MainMenuCancel while Name still applies. Seventeen inputs thus give nine items.
TEST(MainMenuItems, ReadsStringsAndMapsWithTheirDefaults)
{
    UserCmdManager manager;
    for (const char16_t* name : { u"Save", u"AutoClickOn", u"AutoClickOff" })
        manager.add(std::make_shared<FakeCmd>(name, true));
    auto items = list({
        str(u"MainMenuCancel"),
        str(u"Save"),
        str(u"NoSuchCommand"),
        str(u""),
        std::make_shared<VyrOptionInteger>(3),
        map({ { "Type", str(u"Single") }, { "On", str(u"Save") } }),
        map({ { "Type", str(u"Single") }, { "On", str(u"Save") }, { "Id", str(u"s2") }, { "Name", str(u"Keep") } }),
        map({ { "Type", str(u"Single") }, { "Name", str(u"No command") } }),
        map({ { "On", str(u"AutoClickOn") }, { "Off", str(u"AutoClickOff") } }),
        map({ { "Type", str(u"Toggle") }, { "On", str(u"AutoClickOn") }, { "Name", str(u"No off") } }),
        map({ { "Type", str(u"SubMenu") }, { "Id", str(u"more") }, { "Name", str(u"More") },
            { "Items", list({ str(u"Save"), str(u"MainMenuCancel") }) } }),
        map({ { "Type", str(u"SubMenu") }, { "Id", str(u"nameless") } }),
        map({ { "Type", str(u"OpenExternal") }, { "Id", str(u"web") }, { "Name", str(u"Site") },
            { "Path", str(u"https://example.org/") } }),
        map({ { "Type", str(u"OpenExternal") }, { "Path", str(u"readme.txt") } }),
        map({ { "Type", str(u"Cancel") } }),
        map({ { "Type", str(u"Cancel") }, { "Id", std::make_shared<VyrOptionInteger>(1) }, { "Name", str(u"Back") } }),
        map({ { "Type", str(u"cancel") } }),
    });
    EXPECT_EQ(describe(readMainMenuItems(items, &manager)), (std::vector<std::string> {
                                                                "cancel MainMenuCancel 'MainMenuCancel'",
                                                                "single Save 'Save' Save",
                                                                "single Save 'Save' Save",
                                                                "single s2 'Keep' Save",
                                                                "toggle AutoClickOn 'AutoClickOn' AutoClickOn/AutoClickOff",
                                                                "submenu more 'More' 2",
                                                                "open web 'Site' https://example.org/",
                                                                "cancel MainMenuCancel 'MainMenuCancel'",
                                                                "cancel MainMenuCancel 'Back'",
                                                            }));
    // A null list reads as no items rather than failing.
    EXPECT_TRUE(readMainMenuItems(nullptr, &manager).empty());
    // Without a manager no command has a display name: command items without a name vanish.
    EXPECT_EQ(readMainMenuItems(list({ str(u"Save"), str(u"MainMenuCancel") }), nullptr).size(), 1u);
}

// Each case traces the clamp. The bounds' offset is added first: 10+4, 20−6 gives 14,14. At
// 760,590 the 100×80 menu would end at 860,670, so it is pulled back to 700,520. Negative starts
// are raised to 0,0. A 300×150 menu in a 200×100 parent at 10,10 keeps its right and bottom edges
// on the parent's (210−300 = −90, 110−150 = −40), so the far edges win over the near ones.
TEST(MainMenuPlacement, MenuStaysInsideItsParent)
{
    struct Case {
        Rect parent;
        Rect bounds;
        int32_t x, y;
        int32_t expectX, expectY;
    };
    const Case cases[] = {
        { { 0, 0, 800, 600 }, { 0, 0, 100, 80 }, 10, 20, 10, 20 },
        { { 0, 0, 800, 600 }, { 4, -6, 100, 80 }, 10, 20, 14, 14 },
        { { 0, 0, 800, 600 }, { 0, 0, 100, 80 }, 760, 590, 700, 520 },
        { { 0, 0, 800, 600 }, { 0, 0, 100, 80 }, -30, -5, 0, 0 },
        { { 10, 10, 200, 100 }, { 0, 0, 300, 150 }, 50, 50, -90, -40 },
    };
    for (const Case& c : cases) {
        Rect r = placeMainMenu(c.parent, c.bounds, c.x, c.y);
        EXPECT_EQ(r.x, c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(r.y, c.expectY) << c.x << "," << c.y;
    }
}

// Worked cases in a 400×300 area. First case: button right edge 110 plus panel offset 2 gives 112,
// and y is 20−1 = 19. Second: 350+120 passes 400, so the panel ends at the button's left, 250−120
// = 130. Third: top-aligned it would end at 320, so bottoms align at 280−60 = 220. Fourth: neither
// 300+150 nor 100−150 fits, so x is 400−150 = 250. Fifth: a 290-high panel is clamped to 300−290 =
// 10.
TEST(MainMenuPlacement, SubMenuOpensBesideItsButtonAndIsClamped)
{
    const Rect area { 0, 0, 400, 300 };
    struct Case {
        const char* name;
        Rect button;
        Rect panel;
        int32_t expectX, expectY;
    };
    const Case cases[] = {
        { "right of the button, tops aligned", { 10, 20, 100, 20 }, { 2, -1, 120, 60 }, 112, 19 },
        { "left when the right has no room", { 250, 20, 100, 20 }, { 2, 0, 120, 60 }, 130, 20 },
        { "bottoms aligned near the bottom", { 10, 260, 100, 20 }, { 0, 0, 120, 60 }, 110, 220 },
        { "clamped when neither side fits", { 100, 20, 200, 20 }, { 0, 0, 150, 60 }, 250, 20 },
        { "clamped to the top when taller than the room above", { 10, 40, 100, 20 }, { 0, 0, 50, 290 }, 110, 10 },
    };
    for (const Case& c : cases) {
        Rect r = placeSubMenu(c.button, area, c.panel);
        EXPECT_EQ(r.x, c.expectX) << c.name;
        EXPECT_EQ(r.y, c.expectY) << c.name;
    }
}

namespace {

class MainMenu : public ::testing::Test {
protected:
    // All five commands are registered before the items are read, because reading looks commands
    // up in this manager and drops names it lacks.
    void SetUp() override
    {
        save = std::make_shared<UserCmdSaveLoadQiv>(true, ctx.manager, ctx.proxy.get(), w.root(), pause, &factory, u"");
        manager.add(save);
        manager.add(autoOn);
        manager.add(autoOff);
        manager.add(config);
        manager.add(quickLoad);
        // The process-wide opener is swapped for a recorder so no document is really launched;
        // TearDown puts the saved one back, or later tests would keep writing into this fixture's
        // vector after it is gone.
        m_defaultOpener = externalOpener();
        externalOpener() = [this](const std::u16string& path, const std::u16string& directory) {
            opened.push_back(path + u"|" + directory);
        };
        // The menu shares the fixture's pause state, which lets the tests count how many windows
        // hold the game paused.
        menu = std::make_shared<UserCmdMainMenuQiv>(w.root(), pause, &manager, nullptr);
        menu->setItems(readMainMenuItems(
            list({
                str(u"Save"),
                map({ { "Id", str(u"auto") }, { "Name", str(u"Auto") }, { "On", str(u"AutoClickOn") },
                    { "Off", str(u"AutoClickOff") } }),
                map({ { "Type", str(u"SubMenu") }, { "Id", str(u"more") }, { "Name", str(u"More") },
                    { "Items", list({ str(u"Config"), str(u"QuickLoad") }) } }),
                map({ { "Type", str(u"OpenExternal") }, { "Id", str(u"web") }, { "Name", str(u"Web site") },
                    { "Path", str(u"-site\\index.html") } }),
                str(u"MainMenuCancel"),
            }),
            &manager));
    }
    void TearDown() override { externalOpener() = m_defaultOpener; }

    // The menu opens at the pointer, so the pointer is moved and pumped before start. The returned
    // window is null when start did not show one.
    MainMenuWindowQiv* open(int32_t x = 100, int32_t y = 80)
    {
        w.root()->mouseMove(x, y, 0);
        w.pump();
        EXPECT_TRUE(menu->start(nullptr));
        w.pump();
        return menu->getWindow();
    }

    // Moves the pointer to the widget's centre in screen coordinates, computed from its origin up
    // the parent chain, since mouseMove on the root takes root coordinates.
    void hover(ruvo::imagecompo::Component* widget)
    {
        int32_t x = 0;
        int32_t y = 0;
        WindowFixture::screenOrigin(widget, x, y);
        w.root()->mouseMove(x + widget->getRect().width / 2, y + widget->getRect().height / 2, 0);
        w.pump();
    }

    WindowFixture w;
    tyr::test::ContextFixture ctx;
    std::shared_ptr<PauseState> pause = std::make_shared<PauseState>();
    MessageBoxFactoryQiv factory { w.root() };
    UserCmdManager manager;
    std::shared_ptr<UserCmdSaveLoadQiv> save;
    // AutoClickOn is not one-shot, so after a click it keeps running; the others finish as soon as
    // they run.
    std::shared_ptr<FakeCmd> autoOn = std::make_shared<FakeCmd>(u"AutoClickOn", false);
    std::shared_ptr<FakeCmd> autoOff = std::make_shared<FakeCmd>(u"AutoClickOff", true);
    std::shared_ptr<FakeCmd> config = std::make_shared<FakeCmd>(u"Config", true);
    std::shared_ptr<FakeCmd> quickLoad = std::make_shared<FakeCmd>(u"QuickLoad", true);
    std::shared_ptr<UserCmdMainMenuQiv> menu;
    // Each entry is the path and the directory the opener received, joined by "|".
    std::vector<std::u16string> opened;
    ExternalOpener m_defaultOpener;
};

}

TEST_F(MainMenu, OpensAtThePointerWithButtonsForItsItems)
{
    // The menu holds one pause while open, and its buttons are named "button" followed by each
    // item's id.
    MainMenuWindowQiv* window = open(100, 80);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(pause->count(), 1);
    EXPECT_TRUE(menu->isRunning());
    EXPECT_EQ(window->getX(), 100);
    EXPECT_EQ(window->getY(), 80);
    EXPECT_EQ(window->styleClass(), "tyr-mainmenu");
    for (const char* id : { "buttonSave", "buttonauto", "buttonmore", "buttonweb", "buttonMainMenuCancel",
             "buttonConfig", "buttonQuickLoad" })
        EXPECT_NE(window->findButton(id), nullptr) << id;
    EXPECT_NE(dynamic_cast<ruvo::qiv::ToggleButton*>(window->findButton("buttonauto")), nullptr);
    EXPECT_EQ(window->findButton("buttonmore")->styleClass(), "tyr-mainmenu-item-button-submenu");
    // Sub-menu buttons exist from the start, inside a panel that is a child of the window; the
    // next check accepts either the button or that panel being hidden until the sub-menu opens.
    EXPECT_EQ(window->findButton("buttonConfig")->getParent()->getParent(), window);
    EXPECT_FALSE(window->findButton("buttonConfig")->isVisible() && window->findButton("buttonConfig")->getParent()->isVisible());
    w.savePicture("mainmenu");

    // Near the bottom-right corner the menu ends at the screen's edges.
    window->close();
    w.pump();
    // At 790,595 a menu opened at the pointer would overflow, so its right and bottom edges land
    // on the 800×600 screen's edges.
    window = open(790, 595);
    EXPECT_EQ(window->getX() + window->getRect().width, 800);
    EXPECT_EQ(window->getY() + window->getRect().height, 600);
}

TEST_F(MainMenu, ButtonStatesFollowTheCommandsAvailability)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        bool saveEnabled;
        bool autoEnabled;
        bool autoSelected;
    };
    // The cases build on each other: only Save's disable is undone after each one. So in the last
    // case AutoClickOn is still running from the third case and AutoClickOff is disabled, leaving
    // the toggle with no command it can start.
    const Case cases[] = {
        { "all available", [] {}, true, true, false },
        { "save disabled", [this] { save->disable(); }, false, true, false },
        { "auto on running: shown on", [this] { autoOn->start(nullptr); }, true, true, true },
        { "both unavailable", [this] { autoOff->disable(); }, true, false, false },
    };
    for (const Case& c : cases) {
        c.set();
        MainMenuWindowQiv* window = open();
        EXPECT_EQ(window->findButton("buttonSave")->getModel().isEnabled(), c.saveEnabled) << c.name;
        EXPECT_EQ(window->findButton("buttonauto")->getModel().isEnabled(), c.autoEnabled) << c.name;
        EXPECT_EQ(window->findButton("buttonauto")->getModel().isSelected(), c.autoSelected) << c.name;
        if (c.saveEnabled && c.autoSelected)
            w.savePicture("mainmenu-states");
        window->close();
        w.pump();
        if (save->getDisableCount() > 0)
            save->enable();
    }
}

TEST_F(MainMenu, SubMenusOpenAfterHoveringOrAtOnceOnAClick)
{
    MainMenuWindowQiv* window = open(100, 80);
    auto* more = window->findButton("buttonmore");
    hover(more);
    // A hovered sub-menu button waits 250 ms: nothing is open at 249 ms, and the panel appears on
    // the 250th.
    w.advance(249);
    EXPECT_TRUE(window->getOpenSubMenus().empty());
    w.advance(1);
    ASSERT_EQ(window->getOpenSubMenus().size(), 1u);
    ruvo::qiv::Panel* panel = window->getOpenSubMenus().front();
    EXPECT_TRUE(panel->isVisible());
    // Beside the button, tops aligned.
    EXPECT_EQ(panel->getX(), more->getX() + more->getRect().width);
    EXPECT_EQ(panel->getY(), more->getY());
    w.savePicture("mainmenu-submenu");

    // Hovering a button of the menu itself closes it again; a click opens it at once.
    hover(window->findButton("buttonSave"));
    // Leaving for a button of the menu itself closes the sub-menu after the same delay.
    w.advance(250);
    EXPECT_TRUE(window->getOpenSubMenus().empty());
    EXPECT_FALSE(panel->isVisible());
    w.click(more);
    EXPECT_EQ(window->getOpenSubMenus().size(), 1u);

    // A command of the sub-menu runs like any other.
    w.click(window->findButton("buttonConfig"));
    EXPECT_EQ(config->runs, 1);
    // Running a sub-menu command ends the whole menu and releases its pause.
    EXPECT_EQ(menu->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);
}

TEST_F(MainMenu, SubMenuNearTheRightEdgeOpensLeftOfItsButton)
{
    MainMenuWindowQiv* window = open(740, 80);
    auto* more = window->findButton("buttonmore");
    w.click(more);
    ASSERT_EQ(window->getOpenSubMenus().size(), 1u);
    ruvo::qiv::Panel* panel = window->getOpenSubMenus().front();
    // At x 740 the panel cannot fit on the right, so its right edge meets the button's left edge.
    EXPECT_EQ(panel->getX() + panel->getRect().width, more->getX());
    w.savePicture("mainmenu-submenu-left");
}

TEST_F(MainMenu, EscapeRightClickOrAClickOutsideCloseWithoutRunningAnything)
{
    // Escape, a right click, a left press far outside the menu and the cancel item each end the
    // menu without running any command or opener.
    const std::function<void(MainMenuWindowQiv*)> closers[] = {
        [this](MainMenuWindowQiv*) { w.key(27); },
        [this](MainMenuWindowQiv* window) { w.rightClick(window->findButton("buttonSave")); },
        [this](MainMenuWindowQiv*) {
            w.root()->leftDown(600, 500, 1, false);
            w.pump();
        },
        [this](MainMenuWindowQiv* window) { w.click(window->findButton("buttonMainMenuCancel")); },
    };
    for (const auto& close : closers) {
        MainMenuWindowQiv* window = open();
        ASSERT_NE(window, nullptr);
        close(window);
        EXPECT_FALSE(menu->isRunning());
        EXPECT_EQ(menu->getWindow(), nullptr);
        EXPECT_EQ(pause->count(), 0);
        // Releases the press left down by the outside-click closer, so the next round starts with
        // no button held; for the other closers it is a stray release.
        w.root()->leftUp(600, 500, 0);
        w.pump();
    }
    EXPECT_EQ(autoOn->runs + autoOff->runs + config->runs + quickLoad->runs, 0);
    EXPECT_FALSE(save->isRunning());
    EXPECT_TRUE(opened.empty());
}

TEST_F(MainMenu, SaveHidesTheMenuAndEndsItOnlyWhenTheSaveWindowCloses)
{
    MainMenuWindowQiv* window = open();
    w.click(window->findButton("buttonSave"));
    ASSERT_NE(save->getWindow(), nullptr);
    EXPECT_TRUE(save->isRunning());
    EXPECT_EQ(menu->getWindow(), window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->getCommandState(), MainMenuWindowQiv::Running);
    EXPECT_TRUE(menu->isRunning());
    // Two pauses are held, the hidden menu's and the save window's. The menu stays Running,
    // hidden, until the save window closes.
    EXPECT_EQ(pause->count(), 2);
    w.savePicture("mainmenu-save");

    // Escape closes the save window, and the menu ends with it, dropping both pauses.
    w.key(27);
    EXPECT_FALSE(save->isRunning());
    EXPECT_FALSE(menu->isRunning());
    EXPECT_EQ(menu->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);

    // A command that cannot start closes the menu at once.
    save->disable();
    window = open();
    // With Save disabled the command cannot start, so runCommand ends the menu at once instead of
    // waiting for a window that never opens.
    window->runCommand(true, save);
    w.pump();
    EXPECT_FALSE(menu->isRunning());
}

TEST_F(MainMenu, ToggleRunsItsCommandAndClosesAndALongRunningOneOutlivesTheMenu)
{
    MainMenuWindowQiv* window = open();
    w.click(window->findButton("buttonauto"));
    EXPECT_EQ(autoOn->runs, 1);
    EXPECT_TRUE(autoOn->isRunning());
    // The menu closes right after starting AutoClickOn while the command keeps running, so
    // finishing it later must not reach the destroyed window.
    EXPECT_FALSE(menu->isRunning());
    EXPECT_EQ(menu->getWindow(), nullptr);
    EXPECT_EQ(pause->count(), 0);
    // The menu is gone: the end of its command reaches nobody.
    autoOn->finish(true);

    // Shown on while only the off command can run: a click runs the off command.
    autoOn->disable();
    window = open();
    EXPECT_TRUE(window->findButton("buttonauto")->getModel().isSelected());
    w.click(window->findButton("buttonauto"));
    EXPECT_EQ(autoOff->runs, 1);
    EXPECT_EQ(autoOn->runs, 1);
    EXPECT_FALSE(menu->isRunning());
}

TEST_F(MainMenu, OpenExternalHandsThePathToTheLauncherAndCloses)
{
    MainMenuWindowQiv* window = open();
    w.click(window->findButton("buttonweb"));
    // The path reaches the opener unchanged, backslash included, and the directory half is empty
    // for this menu.
    EXPECT_EQ(opened, (std::vector<std::u16string> { u"-site\\index.html|" }));
    EXPECT_FALSE(menu->isRunning());
}

TEST(MainMenuExternal, XdgOpenGetsThePathAsOneArgumentInTheScenarioFolder)
{
    // A stand-in "xdg-open" first on the PATH writes its argument count, arguments and folder.
    tyr::testsupport::TempDir bin;
    tyr::testsupport::TempDir folder;
    std::string out = folder.file("out.txt");
    // The script writes to a temporary name and then moves it, so a poller never reads a
    // half-written file. Its lines are the argument count, the first argument and the physical
    // working folder.
    tyr::testsupport::writeWholeFile(bin.file("xdg-open"),
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" \"$(pwd -P)\" > \"" + out + ".tmp\"\nmv \"" + out + ".tmp\" \"" + out
            + "\"\n");
    ASSERT_EQ(chmod(bin.file("xdg-open").c_str(), 0700), 0);
    const char* oldPath = std::getenv("PATH");
    std::string savedPath = oldPath ? oldPath : "";
    // Prefixing PATH makes this script the first xdg-open found; PATH is set back at the end.
    setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);

    // Polls up to 500 times at 10 ms, about five seconds, since the opener runs the program apart
    // from this thread. The file is removed afterwards so the next call waits for fresh output.
    auto waitForOutput = [&out] {
        std::string text;
        for (int i = 0; i < 500 && text.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            text = tyr::testsupport::readWholeFile(out);
        }
        std::remove(out.c_str());
        return text;
    };
    std::u16string directory = ruvo::platform::utf8ToUtf16(folder.path() + "/");
    // The expected folder is resolved with realpath because the script reports pwd -P, which
    // resolves symbolic links in the temporary folder's path.
    char* real = realpath(folder.path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    std::string where = real;
    free(real);
    externalOpener()(u"a b;$(touch x)\\doc.txt", directory);
    // The count 1 shows the whole text arrived as one argument with its spaces, semicolon and
    // $(...) untouched, and the backslash became a slash.
    EXPECT_EQ(waitForOutput(), "1\na b;$(touch x)/doc.txt\n" + where + "\n");
    externalOpener()(u"-v", directory);
    // A leading dash gets "./" in front, so the path cannot be taken as an option of xdg-open.
    EXPECT_EQ(waitForOutput(), "1\n./-v\n" + where + "\n");
    externalOpener()(u"https://example.org/a\\b", directory);
    // A URL is passed as it stands: its backslash is not turned into a slash.
    EXPECT_EQ(waitForOutput(), "1\nhttps://example.org/a\\b\n" + where + "\n");
    setenv("PATH", savedPath.c_str(), 1);
}
