#include "platform/MessageBox.h"
#include "platform/MessageBoxWindow.h"
#include "platform/SdlVideo.h"

#include "image/ImageFactories.h"
#include "tests/support/image/PngWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

using namespace ruvo::platform;

namespace {

// The boxes of these tests are the real ones: TYR5_MESSAGE_BOX=stderr, which the test programs run
// with, is lifted while a test runs.
class MessageBoxWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* value = std::getenv("TYR5_MESSAGE_BOX"))
            m_forced = value;
        unsetenv("TYR5_MESSAGE_BOX");
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
    void TearDown() override
    {
        setMessageBoxWindowObserver({});
        if (m_forced)
            setenv("TYR5_MESSAGE_BOX", m_forced->c_str(), 1);
    }

private:
    std::optional<std::string> m_forced;
};

SDL_Event boxTestKey(SDL_Keycode key, uint16_t mod = KMOD_NONE)
{
    SDL_Event e {};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event boxTestWindowEvent(uint8_t event, uint32_t windowId = 0)
{
    SDL_Event e {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = windowId;
    return e;
}

SDL_Event boxTestClick(uint32_t type, int32_t x, int32_t y, uint32_t windowId = 0)
{
    SDL_Event e {};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = windowId;
    return e;
}

// Plays the player: once the box has the keyboard focus (or after ten seconds without it), takes
// its picture and pushes the events; events without a window go to the box. Closes a box that is
// still up ten seconds later.
struct BoxTestDriver {
    std::vector<SDL_Event> events;
    // Builds events that depend on where the box put its parts; called before pushing.
    std::function<void(const MessageBoxLayout&, std::vector<SDL_Event>&)> place;

    // Rounds of the box's loop (a tenth of a second each when nothing happens) after the push until
    // the box is closed for the test.
    int closeAfter { 100 };
    int rounds { 0 };
    int pushedAt { -1 };
    bool hadFocus { false };
    bool forcedClose { false };
    bool called { false };
    SDL_Rect frame {};
    SDL_Surface* picture { nullptr };
    MessageBoxLayout layout;

    ~BoxTestDriver() { SDL_FreeSurface(picture); }

    void observe(SDL_Window* box, const MessageBoxLayout& boxLayout)
    {
        called = true;
        ++rounds;
        uint32_t id = SDL_GetWindowID(box);
        if (pushedAt < 0) {
            hadFocus = hadFocus || SDL_GetKeyboardFocus() == box;
            if (!hadFocus && rounds < 100)
                return;
            layout = boxLayout;
            SDL_GetWindowPosition(box, &frame.x, &frame.y);
            SDL_GetWindowSize(box, &frame.w, &frame.h);
            if (SDL_Surface* surface = SDL_GetWindowSurface(box))
                picture = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            if (place)
                place(boxLayout, events);
            for (SDL_Event e : events) {
                uint32_t* target = e.type == SDL_WINDOWEVENT ? &e.window.windowID
                    : e.type == SDL_KEYDOWN ? &e.key.windowID
                    : (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) ? &e.button.windowID
                    : nullptr;
                if (target && *target == 0)
                    *target = id;
                SDL_PushEvent(&e);
            }
            pushedAt = rounds;
        } else if (!forcedClose && rounds - pushedAt > closeAfter) {
            forcedClose = true;
            SDL_Event close = boxTestWindowEvent(SDL_WINDOWEVENT_CLOSE, id);
            SDL_PushEvent(&close);
        }
    }

    void attach()
    {
        setMessageBoxWindowObserver([this](SDL_Window* box, const MessageBoxLayout& boxLayout) { observe(box, boxLayout); });
    }
};

// Dark pixels (text) in the picture above the buttons' band.
int boxTestDarkPixelsAboveBand(const SDL_Surface& picture, int32_t bandTop)
{
    int dark = 0;
    for (int y = 0; y < std::min(bandTop, picture.h); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture.pixels) + y * picture.pitch);
        for (int x = 0; x < picture.w; ++x) {
            uint32_t p = row[x];
            if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80)
                ++dark;
        }
    }
    return dark;
}

void boxTestSavePicture(const SDL_Surface& picture, const std::string& name)
{
    auto image = ruvo::image::createImageBARGB(picture.w, picture.h, false);
    for (int y = 0; y < picture.h; ++y)
        std::memcpy(image->pixelAddress(0, y), static_cast<const uint8_t*>(picture.pixels) + y * picture.pitch, size_t(picture.w) * 4);
    ruvo::test::savePictureIfAsked(*image, name);
}

const std::vector<MessageBoxButton> boxTestButtons = {
    { 11, "続ける", false, true },
    { 22, "中止", true, false },
    { 33, "詳細", false, false },
};

}

// Before any window of the program: the box starts the video, shows the Japanese text, takes the
// keyboard focus with no window manager, closes on Return and leaves the video as it was.
TEST_F(MessageBoxWindowTest, ShowsJapaneseTextAndClosesOnReturn)
{
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    BoxTestDriver driver;
    driver.events = { boxTestKey(SDLK_RETURN) };
    driver.attach();
    std::string text = "シナリオファイルが壊れているか、対応していない形式です。\n"
                       "/tmp/player/demo/demo.vyr5\n\n"
                       "詳しくはログファイルに書きました:\n/home/player/.local/share/tyr5/saves/a-rather-long-folder-name/user.log "
                       "ゲームを終了します。このメッセージは長い一行でも画面の幅を超えないように折り返されます。";
    showMessageBox("エラー", text);

    ASSERT_TRUE(driver.called) << "the box was not shown";
    EXPECT_TRUE(driver.hadFocus) << "the box did not get the keyboard focus";
    EXPECT_FALSE(driver.forcedClose) << "Return did not close the box";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_NE(driver.picture, nullptr);
    boxTestSavePicture(*driver.picture, "message_box_japanese");
    // At most 60% of the 1280-pixel screen of xvfb-run, on it, and with text drawn.
    EXPECT_LE(driver.frame.w, 1280 * 3 / 5);
    EXPECT_GE(driver.frame.x, 0);
    EXPECT_GE(driver.frame.y, 0);
    EXPECT_GE(driver.layout.lines.size(), 6u);
    EXPECT_GT(boxTestDarkPixelsAboveBand(*driver.picture, driver.layout.bandTop), 500);
}

TEST_F(MessageBoxWindowTest, KeysClicksAndTheCloseBoxChooseButtons)
{
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        int clickButton; // -1: none
        int expected;
    };
    const Case cases[] = {
        { "Return chooses the Return key's button", { boxTestKey(SDLK_RETURN) }, -1, 22 },
        { "Escape chooses the Escape key's button", { boxTestKey(SDLK_ESCAPE) }, -1, 11 },
        { "Tab moves the focus on", { boxTestKey(SDLK_TAB), boxTestKey(SDLK_KP_ENTER) }, -1, 33 },
        { "Shift+Tab moves it back", { boxTestKey(SDLK_TAB, KMOD_LSHIFT), boxTestKey(SDLK_SPACE) }, -1, 11 },
        { "a click", {}, 2, 33 },
        { "the close box", { boxTestWindowEvent(SDL_WINDOWEVENT_CLOSE) }, -1, MessageBoxClosed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxTestDriver driver;
        driver.events = c.events;
        if (c.clickButton >= 0) {
            driver.place = [&c](const MessageBoxLayout& layout, std::vector<SDL_Event>& events) {
                const auto& frame = layout.buttons.at(size_t(c.clickButton)).frame;
                int32_t x = frame.x + frame.width / 2;
                int32_t y = frame.y + frame.height / 2;
                events.push_back(boxTestClick(SDL_MOUSEBUTTONDOWN, x, y));
                events.push_back(boxTestClick(SDL_MOUSEBUTTONUP, x, y));
            };
        }
        driver.attach();
        EXPECT_EQ(showButtonMessageBox("確認", "続けますか?", boxTestButtons), c.expected);
        EXPECT_FALSE(driver.forcedClose);
    }
    // A key still held from before the box repeats into it and chooses nothing.
    BoxTestDriver driver;
    SDL_Event repeat = boxTestKey(SDLK_RETURN);
    repeat.key.repeat = 1;
    driver.events = { repeat };
    driver.closeAfter = 10;
    driver.attach();
    EXPECT_EQ(showButtonMessageBox("確認", "続けますか?", boxTestButtons), MessageBoxClosed);
    EXPECT_TRUE(driver.forcedClose);
}

// With the program's window up: the box sits over it, its input is dropped while the box is up, its
// other events reach it afterwards, and a quit request closes the box and stays queued.
TEST_F(MessageBoxWindowTest, IsModalOverTheProgramsWindow)
{
    ASSERT_TRUE(initSdlVideo());
    SDL_Window* owner = SDL_CreateWindow("game", 100, 80, 640, 480, SDL_WINDOW_SHOWN);
    ASSERT_NE(owner, nullptr);
    SDL_SetWindowInputFocus(owner);
    for (int i = 0; i < 200 && SDL_GetKeyboardFocus() != owner; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), owner);
    uint32_t ownerId = SDL_GetWindowID(owner);
    uint32_t userType = SDL_RegisterEvents(1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    BoxTestDriver driver;
    SDL_Event user {};
    user.type = userType;
    user.user.code = 7;
    SDL_Event ownerKey = boxTestKey(SDLK_a);
    ownerKey.key.windowID = ownerId;
    driver.events = { boxTestWindowEvent(SDL_WINDOWEVENT_EXPOSED, ownerId), ownerKey,
        boxTestClick(SDL_MOUSEBUTTONDOWN, 5, 5, ownerId), user, boxTestKey(SDLK_RETURN) };
    driver.attach();
    EXPECT_EQ(showButtonMessageBox("確認", "続けますか?", boxTestButtons), 22);
    EXPECT_FALSE(driver.forcedClose);
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_NEAR(driver.frame.x + driver.frame.w / 2, 100 + 320, 2);
    EXPECT_NEAR(driver.frame.y + driver.frame.h / 2, 80 + 240, 2);

    bool exposed = false;
    bool userSeen = false;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        exposed = exposed || (e.type == SDL_WINDOWEVENT && e.window.windowID == ownerId && e.window.event == SDL_WINDOWEVENT_EXPOSED);
        userSeen = userSeen || (e.type == userType && e.user.code == 7);
        EXPECT_FALSE(e.type == SDL_KEYDOWN && e.key.windowID == ownerId);
        EXPECT_FALSE(e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == ownerId);
    }
    EXPECT_TRUE(exposed);
    EXPECT_TRUE(userSeen);

    BoxTestDriver quitting;
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    quitting.events = { quit };
    quitting.attach();
    EXPECT_EQ(showButtonMessageBox("確認", "続けますか?", boxTestButtons), MessageBoxClosed);
    EXPECT_FALSE(quitting.forcedClose);
    EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);

    SDL_DestroyWindow(owner);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Off the main thread no window is made: the texts go to stderr.
TEST_F(MessageBoxWindowTest, OtherThreadsWriteToStderr)
{
    BoxTestDriver driver;
    driver.attach();
    testing::internal::CaptureStderr();
    int chosen = 0;
    std::thread worker([&] {
        showMessageBox("報告", "別のスレッドから");
        chosen = showButtonMessageBox("確認", "続けますか?", boxTestButtons);
    });
    worker.join();
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(driver.called);
    EXPECT_EQ(chosen, MessageBoxFailed);
    EXPECT_NE(written.find("[報告] 別のスレッドから"), std::string::npos) << written;
    EXPECT_NE(written.find("[確認] 続けますか?"), std::string::npos) << written;
}
