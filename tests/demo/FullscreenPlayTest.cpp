// The demo on a real X server with no window manager (xvfb-run): the player chooses full screen in
// the configuration, and the game must cover the display and draw and take clicks for the size the
// window really has, then and at the next start (the stored mode). The window's geometry is asked
// from the X server over a connection of the test's own. Without an X display the test is skipped.
// The window's stored place is tried on servers of the tests' own with a smaller screen.
#include "app/MainWindow.h"
#include "app/SystemContainer.h"
#include "app/settings/AppSettingsBase.h"
#include "core/AppSdl.h"
#include "core/Window.h"
#include "demo/DemoIds.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaLayer.h"
#include "platform/SdlVideo.h"
#include "platform/Utf.h"
#include "platform/WindowSdlRaw.h"
#include "scenario/PauseState.h"
#include "scenario/VyrReader.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/PrivateDisplay.h"
#include "ui/Frame.h"
#include "ui/Screen2DByWindow.h"
#include "ui/Screen2DByWindowSdl.h"
#include "ui/ScreenInputComponent.h"
#include "ui/UIComponent.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, ...) would break the headers above.
#include <SDL_syswm.h>

namespace ruvo::imagecompo {
// Rectangles in failure messages.
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "}";
}
}

using namespace tyr;
using tyr::test::DemoPlayer;
using ruvo::imagecompo::Component;
using ruvo::imagecompo::Rect;

namespace {

const std::string kFullscreenDemo = std::string(TYR5_DEMO_DIR) + "/demo.vyr5";

// The test's own connection to the X server.
struct XConnection {
    Display* display { XOpenDisplay(nullptr) };
    ~XConnection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

// A window's client area in desktop coordinates as the X server has it (the game window's when
// none is named).
Rect serverClientRect(Display* display, ruvo::core::WindowSdlRaw* raw = nullptr)
{
    if (!raw)
        raw = ruvo::core::AppSdl::getInstance().getMainWindowHandle();
    if (!raw)
        return {};
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(raw->nativeWindow(), &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return {};
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, info.info.x11.window, &attributes);
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

Rect displayRect()
{
    SDL_Rect bounds {};
    SDL_GetDisplayBounds(0, &bounds);
    return { bounds.x, bounds.y, bounds.w, bounds.h };
}

// Where the 800 x 600 screen shows in a client area of that size: scaled to fit, centred.
Rect fittedView(int32_t width, int32_t height)
{
    int32_t h = demo::ScreenHeight * width / demo::ScreenWidth;
    if (h <= height)
        return { 0, (height - h) / 2, width, h };
    int32_t w = demo::ScreenWidth * height / demo::ScreenHeight;
    return { (width - w) / 2, 0, w, height };
}

// The window's client point over a screen point, for the window's size on the X server.
void toClient(Display* display, int32_t& x, int32_t& y)
{
    Rect client = serverClientRect(display);
    Rect view = fittedView(client.width, client.height);
    x = x * view.width / demo::ScreenWidth + view.x;
    y = y * view.height / demo::ScreenHeight + view.y;
}

// What the engine draws and maps the pointer for agrees with the window on the X server, which
// covers the display.
void expectCoversTheDisplay(DemoPlayer& p, Display* display)
{
    const Rect client = serverClientRect(display);
    EXPECT_EQ(client, displayRect());
    std::shared_ptr<ruvo::core::Window> window = p.system().mainWindow();
    int32_t width = 0;
    int32_t height = 0;
    window->getCurrentClientSize(width, height);
    EXPECT_EQ(width, client.width);
    EXPECT_EQ(height, client.height);
    EXPECT_EQ(p.system().screen->getImpl()->computeViewRect(), fittedView(client.width, client.height));
    SDL_Surface* surface = SDL_GetWindowSurface(ruvo::core::AppSdl::getInstance().getMainWindowHandle()->nativeWindow());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->w, client.width);
    EXPECT_EQ(surface->h, client.height);
}

ruvo::qiv::Frame* frontFrame(DemoPlayer& p)
{
    ruvo::qiv::Frame* front = nullptr;
    for (Component* child : p.system().screenInput->getChildren()) {
        if (auto* frame = dynamic_cast<ruvo::qiv::Frame*>(child); frame && frame->isVisible())
            front = frame;
    }
    return front;
}

Component* findShown(Component* from, const std::string& id)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (auto* widget = dynamic_cast<ruvo::qiv::UIComponent*>(from); widget && widget->getId() == id)
        return widget;
    for (Component* child : from->getChildren()) {
        if (Component* found = findShown(child, id))
            return found;
    }
    return nullptr;
}

// Clicks the middle of a widget of the window in front (under the widget `under` when given).
bool clickShown(DemoPlayer& p, Display* display, const std::string& id, const std::string& under = {})
{
    auto find = [&] { return findShown(under.empty() ? frontFrame(p) : findShown(frontFrame(p), under), id); };
    if (!p.waitUntil("the widget " + id, [&] { return find() != nullptr; }, 5000))
        return false;
    Component* widget = find();
    Rect r = widget->getRect();
    for (const Component* c = widget; c; c = c->getParent()) {
        r.x += c->getX();
        r.y += c->getY();
    }
    int32_t x = r.x + r.width / 2;
    int32_t y = r.y + r.height / 2;
    toClient(display, x, y);
    p.click(x, y);
    return true;
}

// The player points at the title's first choice ("start"), sees it light up (the picture) and
// clicks it; the day scene begins.
void startByMouse(DemoPlayer& p, Display* display, const std::string& picture)
{
    ASSERT_TRUE(p.waitUntil("a choice", [&] { return p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting; }));
    textarealayer::TextAreaLayer& messages = *p.system().messageWindowLayer;
    std::vector<Rect> boxes = messages.getRangeRects(*p.system().selectCmdExecutor->choices().at(0).range);
    ASSERT_FALSE(boxes.empty());
    int32_t x = boxes.front().x + boxes.front().width / 2;
    int32_t y = boxes.front().y + boxes.front().height / 2;
    ASSERT_TRUE(p.system().screenInput->convertPointFrom(&messages, x, y));
    toClient(display, x, y);
    p.moveTo(x, y);
    EXPECT_TRUE(p.waitUntil("the first choice to light up", [&] { return p.system().selectCmdExecutor->highlighted() == 0; }, 2000));
    p.savePicture(picture);
    p.click(x, y);
    EXPECT_TRUE(p.waitUntil("the day scene", [&] {
        auto* layer = dynamic_cast<ImageLayerBase*>(p.system().layerManager->findLayer(demo::BackgroundLayer).get());
        return layer && int32_t(layer->getValue(LayerAttr::Image)) == demo::Day;
    }));
}

// The program's video on an X server of its own with one screen of the size ("1024x768x24"), for
// the object's life; afterwards the video is stopped before the server, and the environment is as
// it was.
class OnPrivateDisplay {
public:
    explicit OnPrivateDisplay(const std::string& screen)
        : m_server(screen)
    {
        for (const char* name : { "DISPLAY", "SDL_VIDEODRIVER" }) {
            const char* value = std::getenv(name);
            m_previous.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        if (m_server.display().empty())
            return;
        setenv("DISPLAY", m_server.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }
    ~OnPrivateDisplay()
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        for (const auto& [name, value] : m_previous) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    bool running() const { return !m_server.display().empty(); }

private:
    tyr::test::PrivateDisplay m_server;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

// Why a test of the window's place cannot run here, or empty.
std::string whyNoPrivateDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return "the video runs already";
    if (tyr::test::PrivateDisplay::findServer().empty())
        return "no Xvfb to run a display of the test's own";
    return {};
}

// The demo's settings as a game of that registry key stores them.
void storeDemoSettings(std::initializer_list<std::pair<const char*, int32_t>> values)
{
    VyrReader demo;
    ASSERT_TRUE(demo.readFile(ruvo::platform::utf8ToUtf16(kFullscreenDemo)));
    AppSettingsWriter settings(&demo);
    for (auto [name, value] : values)
        settings.writeInt(name, value);
}

int32_t readDemoSetting(const char* name)
{
    VyrReader demo;
    EXPECT_TRUE(demo.readFile(ruvo::platform::utf8ToUtf16(kFullscreenDemo)));
    return AppSettingsReader(&demo).readInt(name, INT32_MIN);
}

}

TEST(FullscreenPlayTest, FullScreenWithoutAWindowManagerCoversTheDisplayAndTakesClicks)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && std::strcmp(driver, "x11") != 0)
        GTEST_SKIP() << "SDL's video driver is " << driver;
    XConnection x;
    if (!x.display)
        GTEST_SKIP() << "no X display";
    tyr::test::XdgSandbox folders;

    DemoPlayer first;
    first.play(kFullscreenDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("a choice", [&] { return p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting; }));
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        EXPECT_EQ(serverClientRect(x.display).width, demo::ScreenWidth);

        // The configuration, "full screen" (the switch is made at once), OK.
        p.press(SDLK_c);
        ASSERT_TRUE(clickShown(p, x.display, "choice1", "panel_ScreenMode"));
        ASSERT_TRUE(p.waitUntil("full screen", [&] { return p.system().mainWindow()->isFullscreen(); }, 2000));
        expectCoversTheDisplay(p, x.display);
        p.savePicture("fullscreen-config");
        ASSERT_TRUE(clickShown(p, x.display, "ok-button"));
        ASSERT_TRUE(p.waitUntil("the configuration to close",
            [&] { return frontFrame(p) == nullptr && !p.system().pauseState->isPaused(); }, 5000));
        startByMouse(p, x.display, "fullscreen-title-hover");
    });

    // The next start is in full screen again, as stored.
    DemoPlayer second;
    second.play(kFullscreenDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("a choice", [&] { return p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting; }));
        EXPECT_TRUE(p.system().mainWindow()->isFullscreen());
        expectCoversTheDisplay(p, x.display);
        startByMouse(p, x.display, "fullscreen-restart-hover");
    });
}

// The player left the window at the bottom-right corner of a 1280 x 800 screen; the game starts on
// a 1024 x 768 one. The window opens wholly on it, as far right and down as it goes, comes back
// there from full screen, and that place is stored.
TEST(FullscreenPlayTest, AWindowStoredOffASmallerScreenOpensOnItAndFullScreenReturnsThere)
{
    if (std::string why = whyNoPrivateDisplay(); !why.empty())
        GTEST_SKIP() << why;
    OnPrivateDisplay screen("1024x768x24");
    ASSERT_TRUE(screen.running());
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    tyr::test::XdgSandbox folders;
    storeDemoSettings({ { "MainWindowPosX", 1280 - demo::ScreenWidth }, { "MainWindowPosY", 800 - demo::ScreenHeight } });
    const Rect onScreen { 1024 - demo::ScreenWidth, 768 - demo::ScreenHeight, demo::ScreenWidth, demo::ScreenHeight };

    DemoPlayer player;
    player.play(kFullscreenDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("a choice", [&] { return p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting; }));
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        EXPECT_EQ(displayRect(), (Rect { 0, 0, 1024, 768 }));
        EXPECT_EQ(serverClientRect(x.display), onScreen);

        // Full screen and back to a window, in the configuration.
        p.press(SDLK_c);
        ASSERT_TRUE(clickShown(p, x.display, "choice1", "panel_ScreenMode"));
        ASSERT_TRUE(p.waitUntil("full screen", [&] { return p.system().mainWindow()->isFullscreen(); }, 2000));
        expectCoversTheDisplay(p, x.display);
        ASSERT_TRUE(clickShown(p, x.display, "choice0", "panel_ScreenMode"));
        ASSERT_TRUE(p.waitUntil("a window", [&] { return !p.system().mainWindow()->isFullscreen(); }, 2000));
        EXPECT_EQ(serverClientRect(x.display), onScreen);
        ASSERT_TRUE(clickShown(p, x.display, "ok-button"));
        ASSERT_TRUE(p.waitUntil("the configuration to close",
            [&] { return frontFrame(p) == nullptr && !p.system().pauseState->isPaused(); }, 5000));
    });
    EXPECT_EQ(readDemoSetting("MainWindowPosX"), onScreen.x);
    EXPECT_EQ(readDemoSetting("MainWindowPosY"), onScreen.y);
}

// A stored size the screen cannot hold is kept; the window's top-left corner, with its title bar,
// is put on the screen when the window opens and when it leaves full screen.
TEST(FullscreenPlayTest, AStoredSizeLargerThanTheScreenKeepsItsTopLeftCornerOnIt)
{
    if (std::string why = whyNoPrivateDisplay(); !why.empty())
        GTEST_SKIP() << why;
    OnPrivateDisplay screen("800x600x24");
    ASSERT_TRUE(screen.running());
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    tyr::test::XdgSandbox folders;
    auto scenario = tyr::test::makeScenarioReader({ { "Registry", tyr::test::registryOption(u"Maker", u"Large") } });
    {
        AppSettingsWriter settings(scenario.get());
        for (auto [name, value] : { std::pair("MainWindowPosX", 100), std::pair("MainWindowPosY", 50),
                 std::pair("MainWindowClientSizeX", 1000), std::pair("MainWindowClientSizeY", 700),
                 std::pair("MainWindowResizable", 1) })
            settings.writeInt(name, value);
    }
    auto window = createMainWindow(scenario.get(), u"");
    ASSERT_NE(window, nullptr);
    ruvo::core::WindowSdlRaw* raw = ruvo::core::findRawWindow(*window);
    ASSERT_NE(raw, nullptr);
    window->show();
    const Rect expected { 0, 0, 1000, 700 };
    EXPECT_EQ(serverClientRect(x.display, raw), expected);

    // Moved up and left off the screen, then full screen and back: the corner is on the screen again.
    SDL_SetWindowPosition(raw->nativeWindow(), -40, -30);
    ASSERT_EQ(serverClientRect(x.display, raw), (Rect { -40, -30, 1000, 700 }));
    raw->setKeepDesktopMode(true);
    ASSERT_TRUE(raw->enterFullscreen(800, 600));
    EXPECT_EQ(serverClientRect(x.display, raw), (Rect { 0, 0, 800, 600 }));
    raw->leaveFullscreen();
    EXPECT_EQ(serverClientRect(x.display, raw), expected);
    window->destroy();
}
