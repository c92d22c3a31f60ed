// The screen's presentation and input mapping without a window system: stretch methods, the
// display request, presented rectangles with their margin and scaling, the black bands, and
// window-to-screen mapping of pointer and key events.
#include "core/Window.h"
#include "image/ImageBRGB.h"
#include "image/SubpixelStretch.h"
#include "tests/support/core/FakeWindowPlatform.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/Screen2DByWindow.h"
#include "ui/Screen2DByWindowSdl.h"
#include "ui/DisplaySettings.h"
#include "ui/Screen2DImplSdlSurface.h"
#include "ui/Screen2DInputByWindow.h"
#include "ui/Screen2DInputListener.h"
#include "ui/Surface.h"

#include "image/DrawingPrimitives.h"
#include "image/ImageFactories.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ruvo;
using imagecompo::Point;
using imagecompo::Rect;
using screen2d::sdl::Screen2DImplSdlSurface;
using test::FakeFramebuffer;

namespace {

using Rects = std::vector<Rect>;
using Copy = FakeFramebuffer::Copy;

}

// computeStretchedView(method, window width, window height, screen width, screen height) returns
// the screen's rectangle inside the window. For fit at 1000x600 the scale is min(1000/800,
// 600/600) = 1, giving 800x600 at x = (1000 - 800) / 2 = 100. For fill at 800x700 the scale is
// 700/600, giving a width of 933 and x = (800 - 933) / 2 = -66 after truncation.
TEST(StretchMethods, ViewRectangleForEachMethod)
{
    struct Case {
        int32_t method;
        int32_t cw, ch;
        Rect view;
    };
    const Case cases[] = {
        { 0, 1000, 600, { 100, 0, 800, 600 } }, // fit: bars left and right
        { 0, 800, 700, { 0, 50, 800, 600 } },   // fit: bars above and below
        { 1, 1000, 600, { 0, -75, 1000, 750 } }, // fill: cropped above and below
        { 1, 800, 700, { -66, 0, 933, 700 } },
        { 2, 1000, 600, { 0, 0, 1000, 600 } },
        { 3, 700, 500, { -50, -50, 800, 600 } },  // centre: negative offsets when smaller
        { 7, 1000, 600, { 100, 0, 800, 600 } },  // any other value fits
        { 0, 0, 0, { 0, 0, 0, 0 } },             // minimised: empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen2d::sdl::computeStretchedView(c.method, c.cw, c.ch, 800, 600), c.view)
            << c.method << " " << c.cw << "x" << c.ch;
    }
    // A screen of zero size gives an empty view even in a non-empty window.
    EXPECT_TRUE(screen2d::sdl::computeStretchedView(0, 100, 100, 0, 0).isEmpty());
}

namespace {

// The back buffer is the 800x600 three-byte screen image that every presentation here reads from.
// Each call to make replaces the presentation, and the fake framebuffer it owns goes with it, so
// the raw framebuffer pointer stays valid only until the next make.
struct PresentationFixture : ::testing::Test {
    sdlutil::Surface backBuffer { 800, 600, 3, false };
    FakeFramebuffer* framebuffer { nullptr };
    std::unique_ptr<Screen2DImplSdlSurface> presentation;

    void make(int32_t fbWidth, int32_t fbHeight, bool available = true)
    {
        auto fb = std::make_unique<FakeFramebuffer>(fbWidth, fbHeight, available);
        framebuffer = fb.get();
        // The window is null, and the last argument is the fullscreen flag, as the
        // fullscreenWithoutWindow case below shows by passing true.
        presentation = std::make_unique<Screen2DImplSdlSurface>(nullptr, std::move(fb), &backBuffer, 800, 600, false);
    }

    void SetUp() override
    {
        // A 1600x1200 framebuffer is twice the screen size, so a view of that size scales 2:1.
        make(1600, 1200);
        // Four quadrants of different colours.
        image::Image* image = backBuffer.getImage().get();
        // Red, green, blue and white quadrants make any wrong offset or scale visible at known
        // points, with the white quadrant at the bottom right.
        image::setRect(image, 0, 0, 400, 300, 0xFFFF0000);
        image::setRect(image, 400, 0, 400, 300, 0xFF00FF00);
        image::setRect(image, 0, 300, 400, 300, 0xFF0000FF);
        image::setRect(image, 400, 300, 400, 300, 0xFFFFFFFF);
    }

    uint32_t fbPixel(int32_t x, int32_t y)
    {
        // If readPixel leaves the value unset, 0xDEADBEEF shows through. A pixel that is read
        // comes back as 0xRRGGBB without alpha.
        uint32_t rgb = 0xDEADBEEF;
        framebuffer->readPixel(x, y, rgb);
        return rgb;
    }
};

using Presentation = PresentationFixture;

}

TEST_F(Presentation, ConfigureTreatsUnusableRequestsAsUnspecified)
{
    struct Case {
        int32_t w, h, bits, freq;
        int32_t expectW, expectH, expectBits, expectFreq;
    };
    // The expected values show that size and depth with frequency are judged separately. 8 bits
    // and 29 Hz are refused while 16 and 30 pass, and 100 bits and 1000 Hz are refused while 99
    // and 999 pass. 640x480, 800x599 and a width of 1000000 each reset the size to 0x0.
    const Case cases[] = {
        { 1024, 768, 32, 60, 1024, 768, 32, 60 },
        { 640, 480, 8, 29, 0, 0, 0, 0 },
        { 800, 600, 100, 1000, 800, 600, 0, 0 },
        { 1000000, 800, 16, 30, 0, 0, 16, 30 },
        { 800, 599, 99, 999, 0, 0, 99, 999 },
    };
    for (const Case& c : cases) {
        presentation->configure(true, c.w, c.h, c.bits, c.freq);
        EXPECT_TRUE(presentation->isKeepDesktopMode());
        EXPECT_EQ(presentation->getDisplayWidth(), c.expectW);
        EXPECT_EQ(presentation->getDisplayHeight(), c.expectH);
        EXPECT_EQ(presentation->getDisplayBits(), c.expectBits);
        EXPECT_EQ(presentation->getDisplayFrequency(), c.expectFreq);
    }
}

TEST_F(Presentation, RectanglesAreClippedToTheScreenAndPresentedAsTheyAre)
{
    EXPECT_TRUE(presentation->start());
    presentation->invalidateRect(10, 10, 5, 5);
    presentation->invalidateRect(790, 590, 20, 20);
    presentation->invalidateRect(5, 5, 0, 5);
    presentation->invalidateRect(900, 5, 5, 5);
    // This rectangle ends exactly at x = 0, so it clips to nothing despite its extreme values and
    // adds no entry.
    presentation->invalidateRect(-2147483647, -5, 2147483647, 10);
    EXPECT_EQ(presentation->getDirtyList(), (Rects { { 10, 10, 5, 5 }, { 790, 590, 10, 10 } }));

    // The view has the screen's size at offset (3,4), so the rectangles are copied unscaled. Each
    // Copy reads source x, y, width and height, then destination x and y, so (10,10) lands at
    // (13,14).
    presentation->present({ 3, 4, 800, 600 });
    EXPECT_EQ(framebuffer->copies, (std::vector<Copy> { { 10, 10, 5, 5, 13, 14 }, { 790, 590, 10, 10, 793, 594 } }));
    EXPECT_EQ(framebuffer->updates, 1);
    EXPECT_TRUE(presentation->getDirtyList().empty());
    // No scale surface is created when the view matches the screen size.
    EXPECT_EQ(presentation->getScaleSurface(), nullptr);
    EXPECT_EQ(fbPixel(13, 14), 0xFF0000u);
    EXPECT_EQ(fbPixel(12, 14), 0x123456u); // outside the rectangle: untouched
    // (802,603) is source pixel (799,599) moved by the view offset, which lies in the white
    // quadrant.
    EXPECT_EQ(fbPixel(802, 603), 0xFFFFFFu);
}

TEST_F(Presentation, ScaledRectanglesCoverTheirPartOfTheViewWithOneSourcePixelMore)
{
    presentation->invalidateRect(100, 100, 10, 10); // source pixels 99 to 110 cover view pixels 198 to 221
    presentation->present({ 10, 20, 1600, 1200 });
    // At a 2:1 scale the dirty source pixels 100..109 map to view pixels 200..219. The one-pixel
    // widening to 99..110 gives 198..221, which is 24 pixels. These are copied from the scale
    // surface at (198,198) to the window at the view offset, which gives (208,218).
    EXPECT_EQ(framebuffer->copies, (std::vector<Copy> { { 198, 198, 24, 24, 208, 218 } }));
    ASSERT_NE(presentation->getScaleSurface(), nullptr);
    EXPECT_EQ(presentation->getScaleSurface()->getImage()->width(), 1600);

    // The whole screen, scaled: every pixel is the bilinear stretch of the back buffer.
    framebuffer->copies.clear();
    presentation->invalidateAll();
    presentation->present({ 0, 0, 1600, 1200 });
    EXPECT_EQ(framebuffer->copies, (std::vector<Copy> { { 0, 0, 1600, 1200, 0, 0 } }));
    auto expected = image::createImageBRGB(1600, 1200, 4);
    // The reference is the same subpixel stretch of the whole back buffer at full strength, into a
    // four-byte image. Only every third column and seventh row is sampled.
    image::stretchBlitSubpixel(expected.get(), backBuffer.getImage().get(), 0, 0, 1600, 1200, 0, 0, 800, 600, 255);
    int mismatches = 0;
    for (int32_t y = 0; y < 1200; y += 7) {
        for (int32_t x = 0; x < 1600; x += 3) {
            const uint8_t* p = expected->pixelAddress(x, y);
            // The image stores bytes as B, G, R, so they are put together into the 0xRRGGBB form
            // that fbPixel returns.
            uint32_t rgb = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            mismatches += fbPixel(x, y) != rgb;
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(fbPixel(10, 10), 0xFF0000u);
    EXPECT_EQ(fbPixel(1590, 1190), 0xFFFFFFu);
}

// Each case is presented twice on fresh presentations, once through the scale surface and a copy
// and once with the fake framebuffer in direct mode. Both passes must leave byte-identical window
// pixels.
TEST_F(Presentation, ScalingStraightIntoTheWindowsPixelsGivesTheCopiedBytes)
{
    // Views placed inside the window, reaching out of it on every side, and a partial rectangle.
    struct Case {
        Rect view;
        Rect dirty; // empty: the whole screen
    };
    const Case cases[] = {
        { { 37, 11, 1013, 763 }, {} },
        { { -61, -23, 1200, 900 }, {} },
        { { 10, 20, 1600, 1200 }, { 100, 100, 10, 10 } },
        { { 0, 0, 533, 401 }, { 390, 290, 30, 20 } },
    };
    for (const Case& c : cases) {
        // Pixels that differ from their neighbours, so that any shift of a sample shows.
        image::Image* back = backBuffer.getImage().get();
        // Every byte gets its own value, because x counts bytes rather than pixels, so a shift by
        // one channel or one pixel changes the result.
        for (int32_t y = 0; y < 600; ++y) {
            uint8_t* row = back->pixelAddress(0, y);
            for (int32_t x = 0; x < 800 * 3; ++x)
                row[x] = static_cast<uint8_t>(x * 7 + y * 13 + (x * y >> 5));
        }
        std::vector<uint32_t> pixels[2];
        for (bool direct : { false, true }) {
            make(1100, 800);
            framebuffer->direct = direct;
            if (c.dirty.isEmpty())
                presentation->invalidateAll();
            else
                presentation->invalidateRect(c.dirty.x, c.dirty.y, c.dirty.width, c.dirty.height);
            presentation->present(c.view);
            // Direct mode must use no scale surface and no copies, and draw exactly once.
            EXPECT_EQ(presentation->getScaleSurface() == nullptr, direct);
            EXPECT_EQ(framebuffer->copies.empty(), direct);
            EXPECT_EQ(framebuffer->drawn.size(), direct ? 1u : 0u);
            for (int32_t y = 0; y < 800; ++y)
                for (int32_t x = 0; x < 1100; ++x)
                    pixels[direct].push_back(fbPixel(x, y));
        }
        EXPECT_TRUE(pixels[0] == pixels[1]) << c.view.x << "," << c.view.y << " " << c.view.width << "x" << c.view.height;
    }
}

TEST_F(Presentation, PaintingTheWindowBlackensTheBandsAroundTheView)
{
    make(1000, 600);
    presentation->paintWindow({ 100, 50, 800, 500 });
    // The black bands are filled top, left, right, bottom, across the full window width above and
    // below the view, and the view itself receives the back buffer.
    EXPECT_EQ(framebuffer->fills,
        (Rects { { 0, 0, 1000, 50 }, { 0, 50, 100, 500 }, { 900, 50, 100, 500 }, { 0, 550, 1000, 50 } }));
    EXPECT_EQ(framebuffer->copies, (std::vector<Copy> { { 0, 0, 800, 500, 100, 50 } }));
    EXPECT_EQ(fbPixel(99, 300), 0u);
    EXPECT_EQ(fbPixel(100, 50), 0xFF0000u);

    make(1000, 600);
    // A view that spans the full height leaves no top or bottom band, so only the two side fills
    // appear.
    presentation->paintWindow({ 100, 0, 800, 600 });
    EXPECT_EQ(framebuffer->fills, (Rects { { 0, 0, 100, 600 }, { 900, 0, 100, 600 } }));
    EXPECT_EQ(framebuffer->copies, (std::vector<Copy> { { 0, 0, 800, 600, 100, 0 } }));
    EXPECT_EQ(presentation->getScaleSurface(), nullptr);
}

TEST_F(Presentation, NothingIsDrawnWhileTheViewOrTheFramebufferIsMissing)
{
    presentation->invalidateAll();
    // An empty view drops the dirty list without copying anything.
    presentation->present({ 0, 0, 0, 0 }); // minimised
    EXPECT_TRUE(framebuffer->copies.empty());
    EXPECT_TRUE(presentation->getDirtyList().empty());
    presentation->paintWindow({ 0, 0, 0, 0 });
    EXPECT_TRUE(framebuffer->copies.empty());

    // A zero-size framebuffer receives neither copies nor fills.
    make(0, 0);
    presentation->invalidateAll();
    presentation->present({ 0, 0, 800, 600 });
    presentation->paintWindow({ 0, 0, 800, 600 });
    EXPECT_TRUE(framebuffer->copies.empty());
    EXPECT_TRUE(framebuffer->fills.empty());

    // Without a framebuffer, start fails and present still empties the dirty list.
    auto none = std::make_unique<Screen2DImplSdlSurface>(nullptr, nullptr, &backBuffer, 800, 600, false);
    EXPECT_FALSE(none->start());
    none->invalidateAll();
    none->present({ 0, 0, 800, 600 });
    EXPECT_TRUE(none->getDirtyList().empty());
    // Fullscreen with a null window fails to start even though a framebuffer is present.
    auto fullscreenWithoutWindow = std::make_unique<Screen2DImplSdlSurface>(nullptr,
        std::make_unique<FakeFramebuffer>(10, 10), &backBuffer, 800, 600, true);
    EXPECT_FALSE(fullscreenWithoutWindow->start());
}

namespace {

// An input over no window whose view the test sets; events are fed to its window listeners.
struct TestInput : screen2d::Screen2DInputByWindow {
    // The default view leaves a 100-pixel bar on the left of the window, so window x = 100 is
    // screen x = 0.
    Rect view { 100, 0, 800, 600 };
    TestInput()
        : Screen2DInputByWindow(nullptr)
    {
    }
    Rect getViewRect() override { return view; }
    Point getScreenSize() override { return { 800, 600 }; }
};

struct RawLog : screen2d::Screen2DInputListener {
    std::vector<std::string>& log;
    std::string name;
    bool handleKeys { false };
    RawLog(std::vector<std::string>& log, std::string name)
        : log(log)
        , name(std::move(name))
    {
    }
    void put(const std::string& what, int32_t x, int32_t y) { log.push_back(name + " " + what + " " + std::to_string(x) + "," + std::to_string(y)); }
    void mouseMove(int32_t x, int32_t y, int) override { put("move", x, y); }
    void leftDown(int32_t x, int32_t y, int, bool) override { put("leftDown", x, y); }
    void wheel(int32_t x, int32_t y, int, int d) override { put("wheel" + std::to_string(d), x, y); }
    void mouseLeave() override { log.push_back(name + " leave"); }
    void key(bool& handled, int code, bool pressed, bool) override
    {
        log.push_back(name + " key " + std::to_string(code) + (pressed ? " down" : " up"));
        // The listener reports through handled whatever handleKeys is set to, which the key test
        // uses to stop the event at the first listener.
        handled = handleKeys;
    }
    void activate() override { log.push_back(name + " activate"); }
    void deactivate() override { log.push_back(name + " deactivate"); }
};

// Only the position and the wheel delta are set, and everything else keeps its default.
core::WindowMouseEvent mouseAt(int x, int y, int delta = 0)
{
    core::WindowMouseEvent e;
    e.x = x;
    e.y = y;
    e.wheelDelta = delta;
    return e;
}

}

TEST(ScreenInputMapping, PointerEventsInScreenCoordinates)
{
    TestInput input;
    std::vector<std::string> log;
    RawLog listener(log, "l");
    input.addListener(&listener);
    // The listener is added twice, yet each event is logged once.
    input.addListener(&listener);

    auto move = [&](int x, int y) { auto e = mouseAt(x, y); input.onMouseMove(e); };
    move(50, 10);  // in the left bar, never inside: nothing
    // (150,10) is the first point inside the view and maps to screen (50,10). The next move back
    // into the bar gives a single leave.
    move(150, 10);
    move(50, 10);  // leaves once
    move(40, 10);
    // (50,700) lies left of and below the screen. It is clamped to the nearest edge point (0,599),
    // and the press there is framed by a move before it and a leave after it.
    auto press = mouseAt(50, 700);
    input.onLeftDown(press); // in the bar: framed by a move and a leave at the nearest edge point
    // (500,300) maps to screen (400,300), and the wheel delta is passed through unchanged.
    auto wheel = mouseAt(500, 300, -240);
    input.onWheel(wheel);
    EXPECT_EQ(log, (std::vector<std::string> { "l move 50,10", "l leave", "l move 0,599", "l leftDown 0,599",
                       "l leave", "l wheel-240 400,300" }));

    input.view = { 0, 0, 1600, 1200 };
    // At a 2:1 view the mapping halves with truncation, so (801,3) becomes (400,1). The reverse
    // doubles, so (400,1) becomes (800,2).
    EXPECT_EQ(input.windowToScreen(801, 3), (Point { 400, 1 }));
    EXPECT_EQ(input.screenToWindow(400, 1), (Point { 800, 2 }));
    // The screen is half-open: 799 lies inside and 800 does not.
    EXPECT_TRUE(input.isInsideScreen({ 799, 599 }));
    EXPECT_FALSE(input.isInsideScreen({ 800, 0 }));

    // A minimised window has an empty view: pointer events are dropped.
    log.clear();
    input.view = {};
    move(10, 10);
    input.onLeftDown(press);
    EXPECT_TRUE(log.empty());
}

TEST(ScreenInputMapping, KeysStopAtTheFirstListenerThatHandlesThem)
{
    TestInput input;
    std::vector<std::string> log;
    RawLog first(log, "first");
    RawLog second(log, "second");
    input.addListener(&first);
    input.addListener(&second);

    core::WindowKeyboardEvent key;
    key.code = 65;
    key.down = true;
    // The first listener does not handle the key, so the second also receives it and the event
    // stays unconsumed.
    input.onKey(key);
    EXPECT_FALSE(key.consumed);
    first.handleKeys = true;
    // Once the first listener handles the key, the second is never called and the event is marked
    // consumed.
    input.onKey(key);
    EXPECT_TRUE(key.consumed);
    input.onFocusGained(key);
    // A second focus gain in a row logs no further activation.
    input.onFocusGained(key);
    input.onFocusLost(key);
    // After removal, only the first listener receives the next activation.
    input.removeListener(&second);
    input.onFocusGained(key);
    EXPECT_EQ(log, (std::vector<std::string> { "first key 65 down", "second key 65 down", "first key 65 down",
                       "first activate", "second activate", "first deactivate", "second deactivate",
                       "first activate" }));
    // No pointer or key events have been seen, so the position stays at (0,0) and no key reads as
    // down.
    EXPECT_EQ(input.getPointerPosition(), (Point { 0, 0 }));
    EXPECT_FALSE(input.isKeyDown(16));
}

TEST(ScreenByWindow, AWindowThatIsNotAnSdlWindowHasNoScreen)
{
    // A window on the fake platform has no SDL window behind it.
    auto window = std::make_shared<core::Window>(std::make_unique<test::FakeWindowPlatform>());
    screen2d::Screen2DByWindow screen(window);
    EXPECT_EQ(screen.getImpl(), nullptr);
    EXPECT_EQ(screen.getCanvas(), nullptr);
    EXPECT_EQ(screen.getInput(), nullptr);
    EXPECT_EQ(screen.getWidth(), 0);
    EXPECT_FALSE(screen.canPresentPartially());
    // These calls run with no screen behind them, and the test only requires that they return.
    screen.invalidateAll();
    screen.present();
    screen2d::Screen2DByWindowSdl direct(window);
    EXPECT_FALSE(direct.isLive());
    EXPECT_EQ(direct.getCanvas(), nullptr);
    EXPECT_TRUE(direct.computeViewRect().isEmpty());
    // With no live SDL window there is no view and no canvas, and creating a presentation fails.
    EXPECT_FALSE(direct.createPresentation(false));
}

TEST(Surface, OnlyOneOrThreeBytesPerPixelMakeAnImage)
{
    struct Case {
        int32_t bytesPerPixel;
        bool grey;
        int32_t stride; // 0: no image
    };
    // A 10-pixel row is padded to a multiple of four bytes: 30 bytes become 32 and 10 bytes become
    // 12. One byte per pixel makes an image whether grey or not, while 2 and 4 bytes make none.
    const Case cases[] = { { 3, false, 32 }, { 1, true, 12 }, { 1, false, 12 }, { 2, false, 0 }, { 4, false, 0 } };
    for (const Case& c : cases) {
        sdlutil::Surface surface(10, 5, c.bytesPerPixel, c.grey);
        const image::Image* image = surface.getImage().get();
        ASSERT_EQ(image != nullptr, c.stride != 0) << c.bytesPerPixel;
        if (!image)
            continue;
        EXPECT_EQ(image->stride(), c.stride);
        EXPECT_EQ(image->bytesPerPixel(), c.bytesPerPixel);
        // The last pixel reads 0, so new surfaces start zeroed.
        EXPECT_EQ(image->pixelAddress(9, 4)[0], 0);
    }
}
