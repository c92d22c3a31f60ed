// The screen over a real SDL window: a tree of coloured components is repainted by the flipper,
// presented into the window and read back from the window surface, before and after a resize
// (which scales the picture in software); Alt+Enter and expose reach the screen first. Built
// twice: with the dummy video driver and under xvfb-run with the X11 driver.
#include "core/Window.h"
#include "core/WindowKeyboard.h"
#include "core/WindowMouse.h"
#include "image/ImageBRGB.h"
#include "image/ImageFactories.h"
#include "image/SubpixelStretch.h"
#include "platform/VirtualKey.h"
#include "platform/WindowFramebuffer.h"
#include "platform/WindowSdlRaw.h"
#include "platform/WindowSystem.h"
#include "raster3d/Canvas.h"
#include "tests/support/core/RecordingRawListener.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/Screen2DByWindow.h"
#include "ui/Screen2DByWindowSdl.h"
#include "ui/Screen2DImplSdlSurface.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

using namespace ruvo;
using imagecompo::ComponentPtr;
using imagecompo::makeComponent;
using test::ColorComponent;

#ifndef SCREEN_SUITE
#define SCREEN_SUITE ScreenSdlTest
#endif

// The session bus library that SDL loads under a real display keeps an allocation until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {

using Rect = imagecompo::Rect;

uint32_t imagePixel(const image::Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.pixelAddress(x, y);
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Counts the window pixels that differ from the image (same size expected).
int countMismatches(core::WindowSdlRaw& raw, const image::Image& expected)
{
    auto framebuffer = platform::createWindowFramebuffer(raw);
    if (!framebuffer->acquire())
        return -1;
    int32_t width = 0;
    int32_t height = 0;
    framebuffer->getSize(width, height);
    if (width != expected.width() || height != expected.height())
        return -2;
    int mismatches = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t rgb = 0;
            mismatches += !framebuffer->readPixel(x, y, rgb) || rgb != imagePixel(expected, x, y);
        }
    }
    return mismatches;
}

struct ScreenSdlFixture : ::testing::Test {
    std::shared_ptr<core::Window> window = std::make_shared<core::Window>();
    std::shared_ptr<core::WindowMouse> mouse;
    std::shared_ptr<core::WindowKeyboard> keyboard;
    core::WindowSdlRaw* raw { nullptr };

    void SetUp() override
    {
        window->setTitle(u"Screen test");
        window->setFixedClientSize(200, 150);
        window->setResizable(true);
        window->setPositionCentered();
        ASSERT_TRUE(window->create()) << SDL_GetError();
        mouse = std::make_shared<core::WindowMouse>(*window);
        keyboard = std::make_shared<core::WindowKeyboard>(*window);
        window->setPart("WindowMouse", mouse);
        window->setPart("WindowKeyboard", keyboard);
        window->show();
        raw = core::findRawWindow(*window);
        ASSERT_NE(raw, nullptr);
    }

    void TearDown() override { window->destroy(); }

    ComponentPtr<ColorComponent> add(imagecompo::Component& parent, Rect rect, int32_t x, int32_t y, uint32_t color)
    {
        auto c = makeComponent<ColorComponent>("c", color);
        c->setRect(rect);
        c->setPosition(x, y);
        c->setVisible(true);
        parent.addChild(c.get());
        return c;
    }

    // Waits until SDL reports the client size.
    bool waitForClientSize(int32_t width, int32_t height)
    {
        for (int i = 0; i < 300; ++i) {
            SDL_PumpEvents();
            int32_t w = 0;
            int32_t h = 0;
            window->getCurrentClientSize(w, h);
            if (w == width && h == height)
                return true;
            SDL_Delay(10);
        }
        return false;
    }
};

using SCREEN_SUITE = ScreenSdlFixture;

// A window system without a window manager that leaves the window where it is, whatever is asked.
struct ImmovableWindowSystem : platform::WindowSystem {
    Rect onScreen;
    bool queryClientRect(SDL_Window*, Rect& rect) override
    {
        rect = onScreen;
        return true;
    }
    platform::WindowManagerPresence detectWindowManager(SDL_Window*) override
    {
        return platform::WindowManagerPresence::Absent;
    }
    bool placeWindow(SDL_Window*, const Rect&) override { return true; }
};

}

TEST_F(SCREEN_SUITE, ATreeIsPresentedPixelForPixelBeforeAndAfterAResize)
{
    auto screen = std::make_shared<screen2d::Screen2DByWindow>(window);
    ASSERT_NE(screen->getImpl(), nullptr);
    EXPECT_EQ(screen->getWidth(), 200);
    EXPECT_EQ(screen->getHeight(), 150);
    auto root = makeComponent<imagecompo::ScreenInputComponent>(screen);
    root->setVisible(true);
    auto background = add(*root, { 0, 0, 200, 150 }, 0, 0, 0xFF203040);
    background->setOpaque(true);
    auto red = add(*root, { 0, 0, 60, 40 }, 20, 20, 0xFFE01010);
    auto green = add(*root, { 0, 0, 80, 80 }, 100, 50, 0xFF10E010);
    auto blue = add(*green, { 0, 0, 30, 30 }, 60, 60, 0xFF1010E0); // clipped by green and the screen
    imagecompo::ScreenComponentFliper fliper(root.get());
    fliper.process();

    const image::Image& backBuffer = *screen->getCanvas()->getImage();
    EXPECT_EQ(imagePixel(backBuffer, 25, 25), 0xE01010u);
    EXPECT_EQ(imagePixel(backBuffer, 170, 120), 0x1010E0u);
    EXPECT_EQ(imagePixel(backBuffer, 199, 149), 0x203040u);
    EXPECT_EQ(countMismatches(*raw, backBuffer), 0);

    // Twice the size: the view fills the client area and the picture is stretched in software.
    raw->setClientSize(400, 300);
    ASSERT_TRUE(waitForClientSize(400, 300));
    raw->sendMessage(core::WM_SIZE, core::SIZE_RESTORED, core::makeLParam(400, 300));
    EXPECT_EQ(screen->getImpl()->computeViewRect(), (Rect { 0, 0, 400, 300 }));
    auto stretched = image::createImageBRGB(400, 300, 4);
    image::stretchBlitSubpixel(stretched.get(), &backBuffer, 0, 0, 400, 300, 0, 0, 200, 150, 255);
    EXPECT_EQ(countMismatches(*raw, *stretched), 0);

    // A partial repaint presents only its part, which matches the stretch of the new picture.
    red->setColor(0xFFF0F000);
    red->invalidateRect();
    fliper.process();
    EXPECT_EQ(imagePixel(backBuffer, 25, 25), 0xF0F000u);
    image::stretchBlitSubpixel(stretched.get(), &backBuffer, 0, 0, 400, 300, 0, 0, 200, 150, 255);
    EXPECT_EQ(countMismatches(*raw, *stretched), 0);

    // A size whose rows end in the middle of a 16-pixel group, scaled in bands that go to the
    // window one by one; the view may leave black borders.
    raw->setClientSize(1013, 611);
    ASSERT_TRUE(waitForClientSize(1013, 611));
    raw->sendMessage(core::WM_SIZE, core::SIZE_RESTORED, core::makeLParam(1013, 611));
    Rect view = screen->getImpl()->computeViewRect();
    ASSERT_FALSE(view.isEmpty());
    screen->invalidateAll();
    screen->present();
    auto window1013 = image::createImageBRGB(1013, 611, 4);
    auto scaled = image::createImageBRGB(view.width, view.height, 4);
    image::stretchBlitSubpixel(scaled.get(), &backBuffer, 0, 0, view.width, view.height, 0, 0, 200, 150, 255);
    for (int32_t y = 0; y < view.height; ++y)
        std::memcpy(window1013->pixelAddress(view.x, view.y + y), scaled->pixelAddress(0, y), size_t(view.width) * 3);
    EXPECT_EQ(countMismatches(*raw, *window1013), 0);
    root.reset();
}

TEST_F(SCREEN_SUITE, AltEnterAndExposeReachTheScreenFirst)
{
    std::vector<test::RecordingRawListener::Entry> log;
    test::RecordingRawListener older("older", log);
    raw->addRawListener(&older);
    {
        screen2d::Screen2DByWindow screen(window);
        ASSERT_NE(screen.getImpl(), nullptr);
        ASSERT_NE(screen.getImpl()->getPresentation(), nullptr);

        raw->sendMessage(core::WM_SYSKEYDOWN, core::VK_RETURN, core::KEY_LPARAM_ALT);
        EXPECT_TRUE(window->isFullscreen());
        EXPECT_TRUE(raw->isInFullscreen());
        raw->sendMessage(core::WM_SYSKEYDOWN, core::VK_RETURN, core::KEY_LPARAM_ALT);
        EXPECT_FALSE(window->isFullscreen());
        EXPECT_FALSE(raw->isInFullscreen());
        raw->sendMessage(core::WM_PAINT, 0, 0);
        for (const auto& entry : log) {
            EXPECT_NE(entry.message.message, core::WM_SYSKEYDOWN);
            EXPECT_NE(entry.message.message, core::WM_PAINT);
        }

        // Other keys pass on.
        raw->sendMessage(core::WM_SYSKEYDOWN, 0x41, core::KEY_LPARAM_ALT);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().message.message, core::WM_SYSKEYDOWN);

        // After the window is gone the screen presents nothing and answers quietly.
        window->destroy();
        screen.invalidateAll();
        screen.present();
        screen.endFrame();
        EXPECT_FALSE(screen.isPresenting());
    }
    raw->removeRawListener(&older);
}

// Where the window system gives no full screen, the switch fails and the screen goes on presenting
// in the window (the stored screen mode follows the window's state).
TEST_F(SCREEN_SUITE, AFullscreenTheWindowSystemDoesNotGiveLeavesTheScreenWindowed)
{
    ImmovableWindowSystem system;
    system.onScreen = { 0, 0, 200, 150 };
    raw->setWindowSystem(&system);
    {
        screen2d::Screen2DByWindow screen(window);
        ASSERT_NE(screen.getImpl(), nullptr);
        raw->sendMessage(core::WM_SYSKEYDOWN, core::VK_RETURN, core::KEY_LPARAM_ALT);
        EXPECT_FALSE(window->isFullscreen());
        EXPECT_FALSE(raw->isInFullscreen());
        EXPECT_EQ(SDL_GetWindowFlags(raw->nativeWindow()) & SDL_WINDOW_FULLSCREEN, 0u);
        auto* presentation = dynamic_cast<screen2d::sdl::Screen2DImplSdlSurface*>(screen.getImpl()->getPresentation());
        ASSERT_NE(presentation, nullptr);
        EXPECT_FALSE(presentation->isFullscreen());
        EXPECT_EQ(screen.getImpl()->computeViewRect(), (Rect { 0, 0, 200, 150 }));
    }
    raw->setWindowSystem(nullptr);
}
