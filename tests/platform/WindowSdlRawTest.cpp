/*
 * Tests WindowSdlRaw, an SDL window that offers Win32-style messages to raw listeners, newest
 * first, until one consumes. The tests cover creation, closing, positioning, maximized sizing,
 * fullscreen and activation. The placement and fullscreen tests plug in FakeWindowSystem to set,
 * per case, whether a window manager runs, whether it makes windows fullscreen, whether placements
 * are obeyed and what frame it reports. A listener must outlive the window or be removed first,
 * because the window's destructor calls windowDestroyed on those still registered.
 */
#include "platform/ProgramResources.h"
#include "platform/SdlVideo.h"
#include "platform/VirtualKey.h"
#include "platform/WindowSdlRaw.h"
#include "platform/WindowSystem.h"
#include "tests/support/core/RecordingRawListener.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace ruvo::core;
using ruvo::test::RecordingRawListener;

namespace {

using Log = std::vector<RecordingRawListener::Entry>;

// The listener names in the order the window called them.
std::vector<std::string> names(const Log& log)
{
    std::vector<std::string> result;
    for (const auto& entry : log)
        result.push_back(entry.name);
    return result;
}

std::vector<uint32_t> messages(const Log& log)
{
    std::vector<uint32_t> result;
    for (const auto& entry : log)
        result.push_back(entry.message.message);
    return result;
}

// Asks for width and height as the client area rather than the outer window.
WindowSdlRawCreateParam clientParam(int width, int height)
{
    WindowSdlRawCreateParam param;
    param.sizeIsClient = true;
    param.width = width;
    param.height = height;
    return param;
}

// A raw window whose maximized state the test decides (SDL's dummy driver cannot maximize).
class MaximizableWindow : public WindowSdlRaw {
public:
    bool maximized { false };
    bool isMaximized() const override { return maximized; }
};

// A window system that keeps the window's client area on the screen itself: a window manager (when
// one runs and obeys) carries out SDL's fullscreen; placements happen when they are obeyed.
struct FakeWindowSystem : ruvo::platform::WindowSystem {
    // Whether a window manager is reported as running.
    ruvo::platform::WindowManagerPresence presence { ruvo::platform::WindowManagerPresence::Absent };
    bool managerMakesFullscreen { false };
    // When false, placeWindow counts a request but leaves onScreen unchanged, like a refused move.
    bool placementsObeyed { true };
    // The client rectangle the window system reports for the window.
    ruvo::imagecompo::Rect onScreen;
    ruvo::imagecompo::Rect display;
    int placements { 0 };
    // The frame a window manager says it gives windows; none when it cannot tell.
    std::optional<ruvo::platform::FrameExtents> frame;

    ruvo::imagecompo::Rect beforeFullscreen;
    bool managedFullscreen { false };

    // When the manager makes windows fullscreen, entering SDL fullscreen saves the windowed
    // rectangle and reports the display. Leaving gives the saved one back. Otherwise onScreen
    // changes only through placeWindow.
    bool queryClientRect(SDL_Window* window, ruvo::imagecompo::Rect& rect) override
    {
        bool fullscreen = managerMakesFullscreen && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
        if (fullscreen && !managedFullscreen)
            beforeFullscreen = onScreen;
        if (fullscreen != managedFullscreen)
            onScreen = fullscreen ? display : beforeFullscreen;
        managedFullscreen = fullscreen;
        rect = onScreen;
        return true;
    }
    ruvo::platform::WindowManagerPresence detectWindowManager(SDL_Window*) override { return presence; }
    bool queryFrameExtents(SDL_Window*, ruvo::platform::FrameExtents& extents, uint32_t) override
    {
        // With no known frame the extents are zero and false says the manager could not tell.
        extents = frame.value_or(ruvo::platform::FrameExtents {});
        return frame.has_value();
    }
    bool placeWindow(SDL_Window*, const ruvo::imagecompo::Rect& rect) override
    {
        // Each request is counted and reported as done, whether or not it is obeyed.
        ++placements;
        if (placementsObeyed)
            onScreen = rect;
        return true;
    }
};

// Gathers reported errors as "caption|text" in one static list shared by all uses of record.
struct ErrorLog {
    static inline std::vector<std::string> texts;
    static void record(const char* caption, const char* text, WindowSdlRaw*)
    {
        texts.push_back(std::string(caption) + "|" + text);
    }
};

}

TEST(WindowSdlRawTest, OffersMessagesToTheNewestListenerFirstUntilOneConsumes)
{
    Log log;
    RecordingRawListener first("first", log);
    RecordingRawListener second("second", log);
    RecordingRawListener third("third", log);
    WindowSdlRaw window; // after the listeners: its destructor tells the ones still registered
    window.addRawListener(&first);
    window.addRawListener(&second);
    window.addRawListener(&third);
    window.addRawListener(&first); // already there: stays last
    window.sendMessage(WM_PAINT, 0, 0);
    // No listener consumed, so each was offered WM_PAINT, newest first, with first counted once in
    // spite of being added twice.
    EXPECT_EQ(names(log), (std::vector<std::string> { "third", "second", "first" }));

    log.clear();
    second.consume = true;
    second.result = 7;
    // second consumes, so its result is sendMessage's and first is never reached.
    EXPECT_EQ(window.sendMessage(WM_PAINT, 0, 0), 7);
    EXPECT_EQ(names(log), (std::vector<std::string> { "third", "second" }));

    log.clear();
    window.removeRawListener(&third);
    window.removeRawListener(&second);
    window.sendMessage(WM_PAINT, 0, 0);
    EXPECT_EQ(names(log), (std::vector<std::string> { "first" }));
}

TEST(WindowSdlRawTest, AListenerRemovedDuringAMessageIsNotCalledForIt)
{
    Log log;
    RecordingRawListener late("late", log);
    struct Remover : WindowSdlRawListener {
        WindowSdlRawListener* victim;
        void windowDestroyed() override { }
        intptr_t onMessage(WindowSdlRaw& raw, const WindowMessage&, bool& consumed) override
        {
            // Removes the older listener while the message is being delivered; late, added first,
            // would have come after this one.
            raw.removeRawListener(victim);
            consumed = false;
            return 0;
        }
    } remover;
    remover.victim = &late;
    WindowSdlRaw window;
    window.addRawListener(&late);
    window.addRawListener(&remover);
    window.sendMessage(WM_PAINT, 0, 0);
    EXPECT_TRUE(log.empty());
}

TEST(WindowSdlRawTest, CloseDestroysTheWindowUnlessAListenerSwallowsIt)
{
    Log log;
    RecordingRawListener listener("l", log);
    WindowSdlRaw window;
    window.addRawListener(&listener);
    ASSERT_TRUE(window.create(clientParam(320, 200)));
    // A window that already exists cannot be created again.
    ASSERT_FALSE(window.create(clientParam(320, 200)));
    // Listeners added before create already receive WM_CREATE.
    EXPECT_EQ(messages(log).front(), WM_CREATE);

    // A listener that leaves the flag as it was handed in swallows the message: no destruction.
    listener.untouched = true;
    window.sendMessage(WM_CLOSE, 0, 0);
    // The swallowed close leaves the window in place.
    EXPECT_TRUE(window.exists());

    listener.untouched = false;
    log.clear();
    struct HandleProbe : WindowSdlRawListener {
        std::vector<bool> existsAt;
        void windowDestroyed() override { }
        intptr_t onMessage(WindowSdlRaw& raw, const WindowMessage& message, bool& consumed) override
        {
            // Records whether the window still exists as each destruction message arrives.
            if (message.message == WM_DESTROY || message.message == WM_NCDESTROY)
                existsAt.push_back(raw.exists());
            consumed = false;
            return 0;
        }
    } probe;
    window.addRawListener(&probe);
    uint32_t id = window.windowId();
    // The id finds the window until it is destroyed.
    EXPECT_EQ(WindowSdlRaw::fromWindowId(id), &window);
    window.sendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(window.exists());
    EXPECT_EQ(WindowSdlRaw::fromWindowId(id), nullptr);
    auto seen = messages(log);
    std::vector<uint32_t> closing(seen.begin(), seen.end());
    // Other messages may come during the close, so only the close and destroy messages are
    // compared, in order.
    std::erase_if(closing, [](uint32_t m) { return m != WM_CLOSE && m != WM_DESTROY && m != WM_NCDESTROY; });
    EXPECT_EQ(closing, (std::vector<uint32_t> { WM_CLOSE, WM_DESTROY, WM_NCDESTROY }));
    // The window still exists during WM_DESTROY but no longer by WM_NCDESTROY.
    EXPECT_EQ(probe.existsAt, (std::vector<bool> { true, false }));
    // probe is destroyed before window, so it must be off the list before the window's destructor
    // calls its listeners.
    window.removeRawListener(&probe);
}

TEST(WindowSdlRawTest, AltF4ClosesTheWindowAndTheDestructorTellsRemainingListeners)
{
    Log log;
    RecordingRawListener listener("l", log);
    {
        WindowSdlRaw window;
        ASSERT_TRUE(window.create(clientParam(100, 100)));
        window.addRawListener(&listener);
        // Alt+F4 as a system key down closes the window as WM_CLOSE does.
        window.sendMessage(WM_SYSKEYDOWN, VK_F4, 1 | KEY_LPARAM_ALT);
        EXPECT_FALSE(window.exists());
        // Closing alone does not call windowDestroyed; the destructor calls it once the object
        // leaves scope.
        EXPECT_EQ(listener.destroyedCalls, 0);
    }
    EXPECT_EQ(listener.destroyedCalls, 1);
}

TEST(WindowSdlRawTest, GeneratesNumberedClassNames)
{
    WindowSdlRaw a;
    WindowSdlRaw b;
    ASSERT_TRUE(a.create(clientParam(10, 10)));
    ASSERT_TRUE(b.create(clientParam(10, 10)));
    const std::u16string prefix = u"ruvolab WindowWin32RawCreateParam ";
    ASSERT_EQ(a.className().substr(0, prefix.size()), prefix);
    ASSERT_EQ(b.className().substr(0, prefix.size()), prefix);
    auto number = [&](const std::u16string& name) { return std::stoi(std::string(name.begin() + prefix.size(), name.end())); };
    // Each generated class name takes the next number, so b's is a's plus one.
    EXPECT_EQ(number(b.className()), number(a.className()) + 1);

    WindowSdlRaw named;
    auto param = clientParam(10, 10);
    // A class name given in the parameters is used as is, with no number.
    param.classNameToRegister = u"game-id";
    ASSERT_TRUE(named.create(param));
    EXPECT_EQ(named.className(), u"game-id");
}

TEST(WindowSdlRawTest, CentresOnTheScreenAndClampsTheTop)
{
    int32_t x = 0;
    int32_t y = 0;
    // (1280 - 816) / 2 = 232 and (1024 - 639) / 2 = 192 in integer division.
    centerWindowPosition(1280, 1024, 816, 639, x, y);
    EXPECT_EQ(x, 232);
    EXPECT_EQ(y, 192);
    x = 5;
    y = -3;
    // The incoming x and y are added as an offset: 232 + 5 = 237 and 192 - 3 = 189.
    centerWindowPosition(1280, 1024, 816, 639, x, y);
    EXPECT_EQ(x, 237);
    EXPECT_EQ(y, 189);
    x = 0;
    y = 0;
    // On a screen narrower than the window, x goes negative, (640 - 816) / 2 = -88, but y, (480 -
    // 639) / 2 = -79, is raised to 0.
    centerWindowPosition(640, 480, 816, 639, x, y);
    EXPECT_EQ(x, -88);
    EXPECT_EQ(y, 0);
}

// A new window goes wholly onto the display it is on, with the frame the window system says it will
// get (the position is the frame's); a centred one keeps its own rule.
TEST(WindowSdlRawTest, ANewWindowIsPlacedWhollyOnItsDisplayFrameIncluded)
{
    ASSERT_TRUE(ruvo::platform::initSdlVideo());
    SDL_Rect d {};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &d), 0);
    const ruvo::platform::FrameExtents frame { 20, 1, 1, 1 };
    struct Case {
        const char* name;
        int32_t x, y;
        std::optional<ruvo::platform::FrameExtents> frame;
        bool centered;
        int32_t expectedX, expectedY;
    };
    // The frame adds 2 to the width and 21 to the height, so the 300 x 200 client needs 302 x 221
    // and is pulled back to end at the right and bottom edges. With no frame known, a window 16
    // pixels past the right edge is moved back by 16.
    const Case cases[] = {
        { "inside", d.x + 10, d.y + 10, frame, false, d.x + 10, d.y + 10 },
        { "16 pixels past the right edge, no frame known", d.x + d.w - 300 + 16, d.y + 10, std::nullopt, false,
            d.x + d.w - 300, d.y + 10 },
        { "past the bottom-right corner with a frame", d.x + d.w - 100, d.y + d.h - 100, frame, false,
            d.x + d.w - 302, d.y + d.h - 221 },
        { "above the top-left corner", d.x - 50, d.y - 5, frame, false, d.x, d.y },
        { "centred", 0, 0, frame, true, d.x + (d.w - 300) / 2, d.y + (d.h - 200) / 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem system;
        system.frame = c.frame;
        WindowSdlRaw window;
        window.setWindowSystem(&system);
        WindowSdlRawCreateParam param = clientParam(300, 200);
        param.x = c.x;
        param.y = c.y;
        param.centered = c.centered;
        ASSERT_TRUE(window.create(param));
        int32_t x = 0, y = 0;
        SDL_GetWindowPosition(window.nativeWindow(), &x, &y);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
        // The restored rectangle records the position actually taken.
        EXPECT_EQ(window.getRestoredClientRect().x, x);
        EXPECT_EQ(window.getRestoredClientRect().y, y);
    }
}

TEST(WindowSdlRawTest, ClientSizeWhileMaximizedChangesOnlyTheRestoredRectangle)
{
    MaximizableWindow window;
    ASSERT_TRUE(window.create(clientParam(800, 600)));
    window.maximized = true;
    // While maximized, setClientSize changes only the size to restore to; the current client size
    // stays 800 x 600.
    window.setClientSize(640, 480);
    int32_t width, height;
    window.getClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(window.getRestoredClientRect().width, 640);
    EXPECT_EQ(window.getRestoredClientRect().height, 480);

    // Moves while maximized leave the restored rectangle alone; restoring applies it.
    window.sendMessage(WM_SIZE, SIZE_MAXIMIZED, makeLParam(800, 600));
    EXPECT_EQ(window.getRestoredClientRect().width, 640);
    window.maximized = false;
    // The restore applies the saved 640 x 480 even though the message reports 800 x 600.
    window.sendMessage(WM_SIZE, SIZE_RESTORED, makeLParam(800, 600));
    window.getClientSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

TEST(WindowSdlRawTest, EntersAndLeavesFullscreen)
{
    WindowSdlRaw::setErrorReporter(ErrorLog::record);
    WindowSdlRaw window;
    ASSERT_TRUE(window.create(clientParam(800, 600)));
    window.show(SW_SHOW);

    window.setKeepDesktopMode(true);
    ASSERT_TRUE(window.enterFullscreen(800, 600));
    EXPECT_TRUE(window.isInFullscreen());
    // With the desktop mode kept, entering fullscreen changes no display mode.
    EXPECT_FALSE(window.isDisplayModeChanged());
    EXPECT_EQ(window.getStyle() & WS_THICKFRAME, WS_THICKFRAME); // the saved style answers
    // The screensaver command is answered with 1 only while fullscreen; after leaving it, the
    // answer is 0.
    EXPECT_EQ(window.sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
    int32_t width, height;
    // The saved client size is the windowed size that leaving returns to.
    window.getSavedClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    window.leaveFullscreen();
    EXPECT_FALSE(window.isInFullscreen());
    window.getClientSize(width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(window.sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);

    window.setKeepDesktopMode(false);
    ASSERT_TRUE(window.enterFullscreen(800, 600));
    EXPECT_TRUE(window.isDisplayModeChanged());
    window.leaveFullscreen();
    // Neither way of entering fullscreen reported an error.
    EXPECT_TRUE(ErrorLog::texts.empty());

    // No mode of any display is large enough: the report, and the window stays as it was.
    EXPECT_FALSE(window.enterFullscreen(20000, 20000));
    EXPECT_FALSE(window.isInFullscreen());
    ASSERT_EQ(ErrorLog::texts.size(), 1u);
    // rfind from position 0 checks only that the report starts with this caption and text.
    EXPECT_EQ(ErrorLog::texts[0].rfind("Error: changeToFullscreen failed.|Cannot find a suitable display mode.\n", 0), 0u);
    WindowSdlRaw::setErrorReporter(nullptr);
}

// Where SDL takes fullscreen as done but nobody carries it out (no window manager), the window
// covers the display by itself, or stays as it was when it cannot; the client size is always the
// one the window system reports.
TEST(WindowSdlRawTest, FullscreenIsWhatTheWindowSystemGives)
{
    using ruvo::platform::WindowManagerPresence;
    using Rect = ruvo::imagecompo::Rect;
    ASSERT_TRUE(ruvo::platform::initSdlVideo());
    SDL_Rect bounds {};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    const Rect display { bounds.x, bounds.y, bounds.w, bounds.h };
    const Rect windowed { 10, 20, 640, 480 };
    struct Case {
        const char* name;
        WindowManagerPresence presence;
        bool managerMakesFullscreen;
        bool placementsObeyed;
        bool entered;
        int placements; // while entering (and putting the window back when that fails)
    };
    const Case cases[] = {
        { "no window manager: covers the display itself", WindowManagerPresence::Absent, false, true, true, 1 },
        { "no window manager, placement refused: stays windowed", WindowManagerPresence::Absent, false, false, false, 2 },
        { "a window manager makes it fullscreen", WindowManagerPresence::Running, true, true, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem system;
        system.presence = c.presence;
        system.managerMakesFullscreen = c.managerMakesFullscreen;
        system.placementsObeyed = c.placementsObeyed;
        system.display = display;
        system.onScreen = windowed;
        WindowSdlRaw window;
        window.setWindowSystem(&system);
        ASSERT_TRUE(window.create(clientParam(640, 480)));
        window.show(SW_SHOW);
        window.setKeepDesktopMode(true);

        EXPECT_EQ(window.enterFullscreen(640, 480), c.entered);
        EXPECT_EQ(window.isInFullscreen(), c.entered);
        // SDL's fullscreen flag is cleared again when entering fails.
        EXPECT_EQ((SDL_GetWindowFlags(window.nativeWindow()) & SDL_WINDOW_FULLSCREEN) != 0, c.entered);
        EXPECT_EQ(system.placements, c.placements);
        int32_t width, height;
        window.getClientSize(width, height);
        EXPECT_EQ(width, c.entered ? display.width : windowed.width);
        EXPECT_EQ(height, c.entered ? display.height : windowed.height);

        window.leaveFullscreen();
        window.getClientSize(width, height);
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 480);
        // Leaving brings the window back to 640 x 480 on screen too, whichever way the display was
        // covered.
        EXPECT_EQ(system.onScreen.width, 640);
        EXPECT_EQ(system.onScreen.height, 480);
    }

    // SDL's record and the window differ: every size event reads the window's size back.
    FakeWindowSystem system;
    system.onScreen = { 0, 0, 640, 480 };
    WindowSdlRaw window;
    window.setWindowSystem(&system);
    ASSERT_TRUE(window.create(clientParam(640, 480)));
    // Only the window system's rectangle changes, so the next WM_SIZE must read 500 x 400 from it,
    // not the 640 x 480 the message carries.
    system.onScreen = { 0, 0, 500, 400 };
    window.sendMessage(WM_SIZE, SIZE_RESTORED, makeLParam(640, 480));
    int32_t width, height;
    window.getClientSize(width, height);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(height, 400);
}

TEST(WindowSdlRawTest, DeactivationOnOneDisplayLeavesWantedFullscreenAndActivationReturns)
{
    WindowSdlRaw window;
    ASSERT_TRUE(window.create(clientParam(800, 600)));
    window.show(SW_SHOW);
    window.setKeepDesktopMode(true);
    ASSERT_TRUE(window.enterFullscreen(800, 600));
    window.setFullscreenWanted(true, 800, 600);
    // Fullscreen is wanted, so losing activation leaves fullscreen and regaining it enters again
    // at the wanted size.
    window.sendMessage(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(window.isInFullscreen());
    window.sendMessage(WM_ACTIVATEAPP, 1, 0);
    EXPECT_TRUE(window.isInFullscreen());

    window.setFullscreenWanted(false);
    window.sendMessage(WM_ACTIVATEAPP, 1, 0);
    // Once fullscreen is no longer wanted, activation keeps fullscreen that is already in place,
    // but after deactivation leaves it, activation does not bring it back.
    EXPECT_TRUE(window.isInFullscreen());
    window.sendMessage(WM_ACTIVATEAPP, 0, 0);
    EXPECT_FALSE(window.isInFullscreen());
    window.sendMessage(WM_ACTIVATEAPP, 1, 0);
    EXPECT_FALSE(window.isInFullscreen());
}

TEST(WindowSdlRawTest, TheIconComesFromABmpResourceAndABrokenOneIsIgnored)
{
    // A 1 × 1 BMP (24 bits) and a copy cut short in its header.
    static const uint8_t s_bmp[] = {
        'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x20, 0x40, 0x80, 0,
    };
    static const ruvo::platform::ProgramResource s_table[] = {
        { "ICON", "TEST_ICON_GOOD", s_bmp, sizeof s_bmp },
        { "ICON", "TEST_ICON_CUT", s_bmp, 20 },
    };
    // Registers both entries under the ICON type so that the names given as iconName find them.
    ruvo::platform::registerProgramResources(s_table, 2);
    for (auto name : { u"TEST_ICON_GOOD", u"TEST_ICON_CUT", u"TEST_ICON_MISSING" }) {
        WindowSdlRaw window;
        auto param = clientParam(32, 32);
        param.iconName = name;
        // Creation succeeds in each case: the intact icon, the copy cut short at 20 bytes, and a
        // name with no resource at all.
        EXPECT_TRUE(window.create(param));
    }
}
