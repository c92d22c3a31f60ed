/*
 * Checks how createMainWindow sets up a main window from a scenario and its stored settings, how
 * storeMainWindowGeometry writes the window's restored geometry back, and how
 * applyStoredFullscreenMode moves stored fullscreen values into the display settings.
 * RecordingWindow stands in for the platform window and records each setup call, while the fixture
 * swaps in a fixed layout of two displays and puts the old source back afterwards. Settings go
 * into an XdgSandbox through AppSettingsWriter, so a later create or reader in the same test sees
 * them and other tests do not.
 */
#include "app/MainWindow.h"

#include "app/AppSteps.h"

#include "app/settings/AppSettingsBase.h"
#include "core/Window.h"
#include "platform/DisplayLayout.h"
#include "platform/WindowSdlRaw.h"
#include "scenario/VyrReader.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "ui/DisplaySettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

using ruvo::imagecompo::Rect;

namespace {

// Records what the main window was set up with, and answers geometry queries as the test says.
class RecordingWindow : public ruvo::test::FakeWindowPlatform {
public:
    // Each optional stays empty unless the window was told that value, so a test can tell "never
    // set" apart from a set zero.
    struct Record {
        std::u16string title;
        std::u16string icon;
        std::u16string className;
        std::optional<std::pair<int32_t, int32_t>> fixedSize;
        std::optional<std::pair<int32_t, int32_t>> clientSize;
        std::optional<std::pair<int32_t, int32_t>> position;
        bool frameFixed { false };
        bool maximizeAtShow { false };
        bool created { false };
    };

    // canCreate decides what create() answers, so a test can make the window's creation fail.
    RecordingWindow(Record& record, bool canCreate = true) : m_record(record), m_canCreate(canCreate) {}

    void setTitle(const std::u16string& title) override { m_record.title = title; }
    void setIcon(const std::u16string& name) override { m_record.icon = name; }
    void setClassName(const std::u16string& name) override { m_record.className = name; }
    void setFixedClientSize(int32_t w, int32_t h) override { m_record.fixedSize = std::pair(w, h); }
    void setClientSize(int32_t w, int32_t h) override { m_record.clientSize = std::pair(w, h); }
    void setPosition(int32_t x, int32_t y) override { m_record.position = std::pair(x, y); }
    void setFrameFixed() override { m_record.frameFixed = true; }
    void setMaximizeAtShow() override { m_record.maximizeAtShow = true; }
    // Stores the answer as well as returning it, so the record shows whether creation was tried
    // and succeeded.
    bool create() override { return m_record.created = m_canCreate; }

    // The restored geometry the window reports when it is destroyed.
    int32_t normalX { 0 }, normalY { 0 }, normalWidth { 0 }, normalHeight { 0 };
    // Answers for storeMainWindowGeometry, which reads them through isResizable and isMaximized.
    bool resizable { false }, maximized { false };
    void getNormalPosition(int32_t& x, int32_t& y) override { x = normalX; y = normalY; }
    void getNormalClientSize(int32_t& w, int32_t& h) override { w = normalWidth; h = normalHeight; }
    bool isResizable() override { return resizable; }
    bool isMaximized() override { return maximized; }

private:
    // Held by reference: the record belongs to the test and stays readable after the window that
    // wrote it is gone, so it must outlive the window.
    Record& m_record;
    bool m_canCreate;
};

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest()
    {
        // Two displays side by side: the first covers x 0 to 1920 and y 0 to 1080, the second x
        // 1920 to 3200 and y 0 to 1024.
        previousLayout = ruvo::core::setDisplayLayoutSource([] {
            return std::vector<Rect> { { 0, 0, 1920, 1080 }, { 1920, 0, 1280, 1024 } };
        });
    }
    ~MainWindowTest() override { ruvo::core::setDisplayLayoutSource(previousLayout); }

    // Only the record is answered; the window itself is dropped when this returns.
    RecordingWindow::Record create(const std::shared_ptr<tyr::VyrReader>& scenario)
    {
        RecordingWindow::Record record;
        auto window = tyr::createMainWindow(scenario.get(), u"Game.Id", std::make_unique<RecordingWindow>(record));
        EXPECT_NE(window, nullptr);
        return record;
    }

    // Writes under the scenario's Registry entry, which the next create reads.
    void store(std::initializer_list<std::pair<const char*, int32_t>> values)
    {
        tyr::AppSettingsWriter writer(scenario.get());
        for (auto [name, value] : values)
            writer.writeInt(name, value);
    }

    // Declared before the scenario so that its folders are in place first (members are built in
    // this order).
    tyr::test::XdgSandbox sandbox;
    // The Registry entry gives the settings their place; the window options give the 800 x 600
    // client size the tests expect.
    std::shared_ptr<tyr::VyrReader> scenario = tyr::test::makeScenarioReader({
        { "Registry", tyr::test::registryOption(u"Maker", u"Game") },
        { "Title", tyr::test::OptionNode::string(u"My Game") },
        { "MainWindow", tyr::test::OptionNode::map({ { "ClientWidth", tyr::test::OptionNode::integer(800) },
                                                     { "ClientHeight", tyr::test::OptionNode::integer(600) } }) },
    });
    ruvo::core::DisplayLayoutSource previousLayout;
};

}

TEST_F(MainWindowTest, FirstStartUsesTheScenarioSizeAFixedFrameAndAttachesTheParts)
{
    RecordingWindow::Record record;
    auto window = tyr::createMainWindow(scenario.get(), u"Game.Id", std::make_unique<RecordingWindow>(record));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(record.title, u"My Game");
    EXPECT_EQ(record.icon, u"ID_ICON_APP");
    EXPECT_EQ(record.className, u"Game.Id");
    EXPECT_EQ(record.fixedSize, std::pair(800, 600));
    EXPECT_FALSE(record.clientSize);
    EXPECT_FALSE(record.position);
    EXPECT_TRUE(record.frameFixed);
    EXPECT_FALSE(record.maximizeAtShow);
    for (const char* part : { "WindowMouse", "WindowKeyboard", "WindowJoyToKey", "WindowMouseHider", "WindowScreenSaverSuppressor" })
        EXPECT_NE(window->getPart(part), nullptr) << part;

    // Without the options: 640 x 480.
    RecordingWindow::Record bare = create(tyr::test::makeScenarioReader({}));
    // Without a MainWindow option the size falls back to 640 x 480, and without a Title the title
    // is empty.
    EXPECT_EQ(bare.fixedSize, std::pair(640, 480));
    EXPECT_EQ(bare.title, u"");
}

TEST_F(MainWindowTest, StoredSizeCountsOnlyAfterTheWindowWasResizable)
{
    // A stored size with MainWindowResizable 0 is ignored; once it is 1, the stored 1024 x 700
    // becomes the client size while the fixed size stays the scenario's 800 x 600.
    store({ { "MainWindowClientSizeX", 1024 }, { "MainWindowClientSizeY", 700 }, { "MainWindowResizable", 0 } });
    EXPECT_FALSE(create(scenario).clientSize);
    store({ { "MainWindowResizable", 1 } });
    RecordingWindow::Record record = create(scenario);
    EXPECT_EQ(record.clientSize, std::pair(1024, 700));
    EXPECT_EQ(record.fixedSize, std::pair(800, 600));
}

TEST_F(MainWindowTest, StoredPositionIsUsedOnlyWhereTheWindowCanBeSeen)
{
    struct Case {
        int32_t x, y;
        bool used;
    };
    // The window is 800 x 600, so its middle is the position plus (400, 300): -300 puts it at x
    // 100 on the first display, -500 at -100 on none, and (1500, 1000) at (1900, 1300), below the
    // first display's 1080 rows and left of the second's x 1920.
    const Case cases[] = {
        { 100, 100, true },
        { 2500, 300, true },        // on the second display
        { -300, 100, true },        // title bar and middle still on the first display
        { -500, 100, false },       // the middle is off every display
        { 1500, 1000, false },      // the middle is below the first display and left of nothing
        { 3400, 100, false },       // right of everything (the second display ends at 3200)
        { 100, -1, false },         // the title bar (one pixel) is above the displays; the middle is not
        { INT32_MAX, INT32_MAX, false },
        { INT32_MIN, INT32_MIN, false },
    };
    // Each case overwrites both stored values before the next create reads them.
    for (const Case& c : cases) {
        store({ { "MainWindowPosX", c.x }, { "MainWindowPosY", c.y } });
        RecordingWindow::Record record = create(scenario);
        EXPECT_EQ(record.position.has_value(), c.used) << c.x << "," << c.y;
        // A used position must be passed through unchanged, not moved onto a display.
        if (c.used) {
            EXPECT_EQ(record.position, std::pair(c.x, c.y));
        }
    }
}

TEST_F(MainWindowTest, ClosingMaximisedStoresTheRestoredGeometryAndTheNextStartMaximises)
{
    // The record is not looked at; the reference to the fake is taken before the window takes
    // ownership, so its geometry answers can still be set.
    RecordingWindow::Record ignored;
    auto impl = std::make_unique<RecordingWindow>(ignored);
    RecordingWindow& fake = *impl;
    ruvo::core::Window window(std::move(impl));
    fake.normalX = 40;
    fake.normalY = 50;
    fake.normalWidth = 900;
    fake.normalHeight = 650;
    fake.resizable = true;
    fake.maximized = true;
    // The normal (restored) geometry is what is stored, together with the resizable and maximized
    // flags as 1 or 0.
    tyr::storeMainWindowGeometry(window, scenario.get());

    tyr::AppSettingsReader settings(scenario.get());
    EXPECT_EQ(settings.readInt("MainWindowPosX", 0), 40);
    EXPECT_EQ(settings.readInt("MainWindowPosY", 0), 50);
    EXPECT_EQ(settings.readInt("MainWindowClientSizeX", 0), 900);
    EXPECT_EQ(settings.readInt("MainWindowClientSizeY", 0), 650);
    EXPECT_EQ(settings.readInt("MainWindowResizable", 0), 1);
    EXPECT_EQ(settings.readInt("MainWindowMaximized", 0), 1);

    // The stored flags now count: the window is told to maximize at show, with the restored size
    // and a position that lies on the first display.
    RecordingWindow::Record next = create(scenario);
    EXPECT_TRUE(next.maximizeAtShow);
    EXPECT_EQ(next.clientSize, std::pair(900, 650));
    EXPECT_EQ(next.position, std::pair(40, 50));
}

TEST_F(MainWindowTest, FailedCreationGivesNoWindowAndAScenarioWithoutRegistryStoresNothing)
{
    RecordingWindow::Record record;
    // A failed create() gives no window; the empty class name is allowed here.
    EXPECT_EQ(tyr::createMainWindow(scenario.get(), u"", std::make_unique<RecordingWindow>(record, false)), nullptr);
    EXPECT_TRUE(record.created == false);

    // A scenario without Registry has no settings folder, so storing must not make one under the
    // config home.
    auto anonymous = tyr::test::makeScenarioReader({});
    RecordingWindow::Record ignored;
    ruvo::core::Window window(std::make_unique<RecordingWindow>(ignored));
    tyr::storeMainWindowGeometry(window, anonymous.get());
    EXPECT_FALSE(std::filesystem::exists(sandbox.configHome() + "/tyr5"));
}

TEST_F(MainWindowTest, RealWindowOnTheHeadlessDriverCanGoFullscreenBeforeItIsShown)
{
    // The real display layout is put back, as the real window is made on the actual (headless)
    // video driver.
    ruvo::core::setDisplayLayoutSource(previousLayout);
    auto window = tyr::createMainWindow(scenario.get(), u"");
    ASSERT_NE(window, nullptr);
    // The SDL window under the core window, reached for its class name and its fullscreen calls.
    ruvo::core::WindowSdlRaw* raw = ruvo::core::findRawWindow(*window);
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->className().empty());
    int32_t width = 0, height = 0;
    window->getClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Keeping the desktop mode means entering fullscreen at 800 x 600 is asked not to change the
    // display mode.
    raw->setKeepDesktopMode(true);
    EXPECT_TRUE(raw->enterFullscreen(800, 600));
    EXPECT_TRUE(raw->isInFullscreen());
    window->show();
    // After show the restored client size is still the scenario's 800, unchanged by the fullscreen
    // step.
    window->getNormalClientSize(width, height);
    EXPECT_EQ(width, 800);
    window->destroy();
}

// Before the screen is made, the stored fullscreen mode goes into the display settings: the size
// only as a pair, bits and refresh rate when not 0, a stretch method of 0 or more.
TEST_F(MainWindowTest, StoredFullscreenModeGoesIntoTheDisplaySettings)
{
    using ruvo::screen2d::sdl::DisplaySettings;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int32_t>> stored;
        int32_t width, height, bits, frequency, stretch;
    };
    // Values different from every case's stored ones, so a field that a case leaves alone shows
    // its before value.
    DisplaySettings before;
    before.fullscreenWidth = 640;
    before.fullscreenHeight = 480;
    before.fullscreenBits = 16;
    before.fullscreenFrequency = 50;
    before.fullscreenStretchMethod = 2;
    const Case cases[] = {
        { "nothing stored", {}, 640, 480, 16, 50, 2 },
        { "all stored",
            { { "FullscreenWidth", 1024 }, { "FullscreenHeight", 768 }, { "FullscreenBits", 32 }, { "FullscreenFreq", 60 },
                { "FullscreenStretchMethod", 0 } },
            1024, 768, 32, 60, 0 },
        { "a width without a height", { { "FullscreenWidth", 1024 }, { "FullscreenHeight", 0 } }, 640, 480, 16, 50, 2 },
        { "zeros and a negative method",
            { { "FullscreenBits", 0 }, { "FullscreenFreq", 0 }, { "FullscreenStretchMethod", -1 } }, 640, 480, 16, 50,
            2 },
        { "fill", { { "FullscreenStretchMethod", 1 } }, 640, 480, 16, 50, 1 },
    };
    // Display settings are process-wide: the ones before the test are put back at its end.
    const DisplaySettings previous = ruvo::screen2d::sdl::getDisplaySettings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sandbox per case, so an earlier case's stored values are not read again.
        tyr::test::XdgSandbox fresh;
        {
            tyr::AppSettingsWriter writer(scenario.get());
            for (auto [name, value] : c.stored)
                writer.writeInt(name, value);
        }
        // Each case starts from the same settings, whatever the case before it changed.
        ruvo::screen2d::sdl::setDisplaySettings(before);
        tyr::applyStoredFullscreenMode(scenario.get());
        const DisplaySettings& after = ruvo::screen2d::sdl::getDisplaySettings();
        EXPECT_EQ(after.fullscreenWidth, c.width);
        EXPECT_EQ(after.fullscreenHeight, c.height);
        EXPECT_EQ(after.fullscreenBits, c.bits);
        EXPECT_EQ(after.fullscreenFrequency, c.frequency);
        EXPECT_EQ(after.fullscreenStretchMethod, c.stretch);
        // No stored value touches changeDisplayMode.
        EXPECT_EQ(after.changeDisplayMode, before.changeDisplayMode);
    }
    ruvo::screen2d::sdl::setDisplaySettings(previous);
}
