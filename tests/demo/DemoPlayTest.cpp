#include "app/InitChain.h"
#include "app/StartupScreen.h"
#include "app/SystemContainer.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummary.h"
#include "audio/AudioManager.h"
#include "core/ByteArrayOutputStream.h"
#include "demo/DemoIds.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/AutoClickManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "message/TextWaitMark.h"
#include "message/UserCmdHideFrames.h"
#include "scenario/ExecSpeed.h"
#include "scenario/PauseState.h"
#include "platform/MessageBox.h"
#include "platform/Utf.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/core/TempDir.h"
#include "ui/AbstractButton.h"
#include "ui/Frame.h"
#include "ui/ListBox.h"
#include "ui/ScreenComponentFliper.h"
#include "ui/ScreenInputComponent.h"
#include "ui/SliderBase.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace tyr;
using tyr::test::DemoPlayer;

namespace {

const std::string kDemo = std::string(TYR5_DEMO_DIR) + "/demo.vyr5";

// The image resource on a layer, or -1 when the layer is missing or shows no image.
int32_t layerImage(DemoPlayer& player, int32_t id)
{
    auto* layer = dynamic_cast<ImageLayerBase*>(player.system().layerManager->findLayer(id).get());
    return layer ? int32_t(layer->getValue(LayerAttr::Image)) : -1;
}

// The text of the message window's page, ruby bases included, once the typewriter has shown it all.
std::u16string shownText(DemoPlayer& player)
{
    auto& window = *player.system().messageWindowLayer;
    return window.isDisplaying() ? std::u16string(u"(still typing)") : window.getText();
}

std::string utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Waits until the message window has shown the whole text.
bool reads(DemoPlayer& player, const std::u16string& text)
{
    if (player.waitUntil("the message \"" + utf8(text) + "\"", [&player, &text] { return shownText(player) == text; }))
        return true;
    if (!player.engineStopped())
        ADD_FAILURE() << "the window shows \"" << utf8(shownText(player)) << "\"";
    return false;
}

// Waits until the game waits for a click (the mark shows; the engine still runs its animation).
bool waitsForClick(DemoPlayer& player)
{
    return player.waitUntil("a click wait", [&player] { return player.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait; });
}

// Waits until the player may choose.
bool waitsForChoice(DemoPlayer& player)
{
    return player.waitUntil("a choice", [&player] { return player.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting; });
}

// Whether the music is on: its sound exists and its endless loop is playing.
bool musicPlays(DemoPlayer& player)
{
    Sound* sound = player.system().audioManager->findSound(demo::MusicSound);
    return sound && sound->resourceIndex() == demo::Music && sound->loopsForever() && sound->loopPlaying();
}

// Where a choice of the message window lies in the window's client area: the centre of its box,
// and a probe point just inside the box's top left corner, where its highlight shows.
struct ChoiceSpot {
    int32_t x { 0 }, y { 0 };
    int32_t probeX { 0 }, probeY { 0 };
};

ChoiceSpot choiceSpot(DemoPlayer& player, int index)
{
    SystemContainer& s = player.system();
    textarealayer::TextAreaLayer& window = *s.messageWindowLayer;
    std::vector<ruvo::imagecompo::Rect> boxes = window.getRangeRects(*s.selectCmdExecutor->choices().at(size_t(index)).range);
    EXPECT_FALSE(boxes.empty());
    if (boxes.empty())
        return {};
    const ruvo::imagecompo::Rect& box = boxes.front();
    ChoiceSpot spot { box.x + box.width / 2, box.y + box.height / 2, box.x + 1, box.y + 1 };
    EXPECT_TRUE(s.screenInput->convertPointFrom(&window, spot.x, spot.y));
    EXPECT_TRUE(s.screenInput->convertPointFrom(&window, spot.probeX, spot.probeY));
    return spot;
}

// The player moves the pointer onto a choice, sees it light up and clicks it.
void chooseByMouse(DemoPlayer& player, int index, const std::string& picture = {})
{
    ChoiceSpot spot = choiceSpot(player, index);
    const uint32_t unlit = player.pixel(spot.probeX, spot.probeY);
    player.moveTo(spot.x, spot.y);
    EXPECT_TRUE(player.waitUntil("choice " + std::to_string(index) + " to light up", [&] {
        return player.system().selectCmdExecutor->highlighted() == index && player.pixel(spot.probeX, spot.probeY) != unlit;
    }));
    if (!picture.empty())
        player.savePicture(picture);
    player.click(spot.x, spot.y);
}

// The player hides the message window with the right button (bound to "HideFrames" as the
// configuration's right-click setting does) to look at the picture: a hint fades in at the bottom
// right, and a click anywhere brings the window back without going on in the text.
void hideAndBringBackFrames(DemoPlayer& p)
{
    const std::u16string line = shownText(p);
    SettingItemPtr rightClick = p.system().userSettingManager->findItem(u"RightClickCommand");
    ASSERT_NE(rightClick, nullptr);
    const int32_t rightClickBefore = rightClick->getIndex();
    rightClick->setIndex(1); // "HideFrames"
    auto* hideFrames = dynamic_cast<UserCmdHideFrames*>(p.system().userCmdManager->find(u"HideFrames").get());
    ASSERT_NE(hideFrames, nullptr);

    const int32_t frameX = demo::MessageX + 20, frameY = demo::MessageY + 20;
    const uint32_t framed = p.pixel(frameX, frameY);
    p.rightClick(600, 200);
    ASSERT_TRUE(p.waitUntil("the frames to hide", [&] {
        return !p.system().messageWindowLayer->isVisible() && p.pixel(frameX, frameY) != framed;
    }));
    ASSERT_NE(hideFrames->window(), nullptr);
    ClickWaitMessage* hint = hideFrames->window()->hint();
    ASSERT_NE(hint, nullptr);
    // The hint's place before it shows, then after it has faded in.
    const ruvo::imagecompo::Rect place = hint->textRect();
    ASSERT_FALSE(place.isEmpty());
    std::vector<uint32_t> before;
    for (int32_t y = place.y; y < place.y + place.height; ++y)
        for (int32_t x = place.x; x < place.x + place.width; ++x)
            before.push_back(p.pixel(x, y));
    ASSERT_TRUE(p.waitUntil("the hint to fade in", [&] { return hint->state() == ClickWaitMessage::FadingOut; }));
    p.runFor(20);
    size_t lit = 0;
    size_t i = 0;
    for (int32_t y = place.y; y < place.y + place.height; ++y)
        for (int32_t x = place.x; x < place.x + place.width; ++x)
            lit += p.pixel(x, y) != before[i++];
    EXPECT_GT(lit, before.size() / 20) << "the hint does not show";
    p.savePicture("demo-frames-hidden");

    p.click(200, 200);
    ASSERT_TRUE(p.waitUntil("the frames to come back", [&] {
        return p.system().messageWindowLayer->isVisible() && p.pixel(frameX, frameY) == framed;
    }));
    EXPECT_EQ(hint->state(), ClickWaitMessage::Off);
    EXPECT_EQ(hideFrames->state(), UserCmdHideFrames::Idle);
    // That click only brought the window back: the same line still waits for its click.
    p.runFor(200);
    EXPECT_EQ(shownText(p), line);
    EXPECT_EQ(p.system().clickCmdExecutor->state(), ClickCmdExecutor::ClickWait);
    rightClick->setIndex(rightClickBefore);
}

bool near(uint32_t a, uint32_t b, int tolerance = 8)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return false;
    }
    return true;
}

using ruvo::imagecompo::Component;
using ruvo::imagecompo::Rect;

// The system window in front: the last visible widget-kit frame over the game.
ruvo::qiv::Frame* frontWindow(DemoPlayer& p)
{
    ruvo::qiv::Frame* front = nullptr;
    for (Component* child : p.system().screenInput->getChildren()) {
        if (auto* frame = dynamic_cast<ruvo::qiv::Frame*>(child); frame && frame->isVisible())
            front = frame;
    }
    return front;
}

// A visible widget of that id in the window in front (or under `from`).
ruvo::qiv::UIComponent* findWidget(Component* from, const std::string& id)
{
    if (!from || !from->isVisible())
        return nullptr;
    if (auto* widget = dynamic_cast<ruvo::qiv::UIComponent*>(from); widget && widget->getId() == id)
        return widget;
    for (Component* child : from->getChildren()) {
        if (auto* found = findWidget(child, id))
            return found;
    }
    return nullptr;
}

ruvo::qiv::UIComponent* shownWidget(DemoPlayer& p, const std::string& id)
{
    return findWidget(frontWindow(p), id);
}

// A component's rectangle in the window's client area.
Rect screenRect(const Component* c)
{
    Rect r = c->getRect();
    for (const Component* p = c; p; p = p->getParent()) {
        r.x += p->getX();
        r.y += p->getY();
    }
    return r;
}

// Waits until a window in front shows the widget, then clicks its middle as a player would.
bool clickWidget(DemoPlayer& p, const std::string& id)
{
    if (!p.waitUntil("the widget " + id, [&] { return shownWidget(p, id) != nullptr; }, 5000))
        return false;
    const Rect r = screenRect(shownWidget(p, id));
    p.click(r.x + r.width / 2, r.y + r.height / 2);
    return true;
}

bool noWindowOpen(DemoPlayer& p)
{
    return p.waitUntil("every window to close and the game to go on",
        [&] { return frontWindow(p) == nullptr && !p.system().pauseState->isPaused(); }, 5000);
}

// How long the page that the next click brings takes to show whole (at the fastest speed it
// shows at once).
uint32_t typingTimeOfNextPage(DemoPlayer& p)
{
    const std::u16string before = shownText(p);
    const uint32_t start = p.nowMs();
    p.click();
    EXPECT_TRUE(p.waitUntil("the next page", [&] {
        const std::u16string now = shownText(p);
        return now != before && now != u"(still typing)" && !now.empty();
    }, 20000));
    return p.nowMs() - start;
}

// The player drags nothing: clicks at one end of the general tab's message speed slider until it
// stands there.
void setMessageSpeedByMouse(DemoPlayer& p, bool fastest)
{
    SettingItemPtr speed = p.system().userSettingManager->findItem(u"UserMessageSpeed");
    ASSERT_NE(speed, nullptr);
    const int32_t target = fastest ? speed->getMaxIndex() : speed->getMinValue();
    ASSERT_TRUE(p.waitUntil("the speed slider", [&] { return shownWidget(p, "slider_UserMessageSpeed") != nullptr; }, 5000));
    for (int i = 0; i < 24 && speed->getIndex() != target; ++i) {
        const Rect r = screenRect(shownWidget(p, "slider_UserMessageSpeed"));
        p.click(fastest ? r.x + r.width - 2 : r.x + 1, r.y + r.height / 2);
        p.runFor(50);
    }
    EXPECT_EQ(speed->getIndex(), target);
}

// The night scene (DemoMediaPlayTest looks at it) after the keeper's line: a click for each of its
// pages, up to the question's choice.
bool clickThroughNightScene(DemoPlayer& p)
{
    while (!p.engineStopped() && p.system().selectCmdExecutor->state() != SelectCmdExecutor::Selecting) {
        if (!p.waitUntil("a page of the night scene or the question", [&p] {
                return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait
                    || p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting;
            }))
            return false;
        if (p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait)
            p.click();
    }
    return !p.engineStopped();
}

bool voicePlays(DemoPlayer& p, int32_t soundId, int32_t resource)
{
    Sound* sound = p.system().audioManager->findSound(soundId);
    return sound && sound->resourceIndex() == resource && sound->isChannelPlaying();
}

}

// The player's path through the demo: a new game from the title, the name left empty (the
// traveller's name), the scene (with a look at the picture behind the hidden message window) with
// its choice and its save, back to the title, quit; then a second start that continues from the
// save through the load window. The choices are taken with the mouse, except "quit" the first
// time, which goes by the arrow keys and Enter as a click wait does once.
TEST(DemoPlayTest, NewGameSaveAndContinue)
{
    tyr::test::XdgSandbox folders;
    const std::u16string evening = u"「夕暮れの空は、一日でいちばんやさしい色ね」";
    const std::u16string savedLine = u"ここまでの記録を残しました。";

    DemoPlayer first;
    int exitCode = first.play(kDemo, [&](DemoPlayer& p) {
        // The title fades in from black without the message window, which comes once the picture
        // is in; with no save yet there is no "continue". The choices show no wait mark: they wait
        // for a choice, not a click.
        ASSERT_TRUE(p.waitUntil("the title fading in", [&] { return layerImage(p, demo::BackgroundLayer) == demo::Title; }));
        EXPECT_FALSE(p.system().messageWindowLayer->isVisible());
        ASSERT_TRUE(reads(p, u"はじめから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_TRUE(p.system().messageWindowLayer->isVisible());
        EXPECT_FALSE(p.system().textWaitMarkManager->isShown());
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Title);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x0A0E30)) << std::hex << p.pixel(20, 20);
        EXPECT_FALSE(musicPlays(p));
        p.savePicture("demo-title");

        // "start" with the mouse: the pointer over it lights it up, a click takes it.
        chooseByMouse(p, 0, "demo-title-hover");
        // The name is asked first; Enter on the empty box keeps the traveller's name.
        ASSERT_TRUE(p.waitUntil("the name window", [&] { return shownWidget(p, "edit-box") != nullptr; }));
        p.savePicture("demo-name");
        p.press(SDLK_RETURN);
        ASSERT_TRUE(reads(p, u"春の午後、星の庭には風がやわらかく吹いていた。"));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Day);
        EXPECT_TRUE(musicPlays(p));
        EXPECT_TRUE(near(p.pixel(20, 20), 0x5AA0EB, 12)) << std::hex << p.pixel(20, 20);
        p.savePicture("demo-scene");
        hideAndBringBackFrames(p);

        // A click on the message window itself goes on too; the keeper greets the player by name
        // and her voice plays with the line.
        p.click(demo::MessageX + 300, demo::MessageY + 60);
        EXPECT_TRUE(p.waitUntil("the keeper's voice", [&] { return voicePlays(p, demo::VoiceSound, demo::VoiceFirst); }, 1000));
        ASSERT_TRUE(reads(p, u"「また来たのね、旅の人さん」と、花の向こうで誰かが笑った。"));
        ASSERT_TRUE(waitsForClick(p));
        p.press(SDLK_RETURN);
        ASSERT_TRUE(reads(p, u"「わたしはステラ。この庭の花と星の番をしているの」"));
        ASSERT_TRUE(waitsForClick(p));
        p.click();

        // The night scene begins on a page of its own, and the keeper's voice ends with her line.
        ASSERT_TRUE(reads(p, u"目を閉じると、風の音がすうっと遠くなっていった……。"));
        EXPECT_FALSE(voicePlays(p, demo::VoiceSound, demo::VoiceFirst + 1));
        ASSERT_TRUE(clickThroughNightScene(p));

        // The question and its two answers; the second one, "the sky", by mouse.
        ASSERT_TRUE(reads(p, u"「今日は何を見に来たの？」花を見に　空を見に"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_FALSE(p.system().textWaitMarkManager->isShown());
        p.savePicture("demo-choice");
        chooseByMouse(p, 1, "demo-choice-hover");
        ASSERT_TRUE(reads(p, u"見上げるうちに日は傾き、空は夕暮れの色に染まった。"));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Dusk);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x463C8C, 12)) << std::hex << p.pixel(20, 20);
        p.click();
        ASSERT_TRUE(reads(p, evening));
        ASSERT_TRUE(waitsForClick(p));
        p.click();

        // Saved to slot 1 with the chapter, a comment and the text on screen at that moment.
        ASSERT_TRUE(reads(p, savedLine));
        ContextManager& contexts = *p.system().contextManager;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(contexts.getSlotFilePath(demo::SaveSlot))));
        ContextSummaryPtr summary = contexts.readSlotSummary(demo::SaveSlot);
        ASSERT_NE(summary, nullptr);
        const ContextSummaryString* text = summary->getString("textarea");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(utf8(text->getText()), utf8(evening));
        ASSERT_NE(summary->getString("chapter"), nullptr);
        EXPECT_EQ(utf8(summary->getString("chapter")->getText()), utf8(u"第一章　星の庭"));
        ASSERT_TRUE(waitsForClick(p));
        p.click();

        // Back at the title, now with "continue", after the music has faded out; "quit" is the last
        // choice (Up wraps to it).
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_TRUE(p.waitUntil("the music to stop", [&p] { return !musicPlays(p); }, 2000));
        p.press(SDLK_UP);
        p.press(SDLK_RETURN);
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);

    DemoPlayer second;
    exitCode = second.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        // "continue" opens the load window; the player takes the scene's save in slot 1.
        chooseByMouse(p, 1);
        ASSERT_TRUE(clickWidget(p, "slot01"));
        p.savePicture("demo-continue-confirm");
        ASSERT_TRUE(clickWidget(p, "load-button"));

        // The saved game goes on after its save: the dusk picture and the same line.
        ASSERT_TRUE(reads(p, savedLine));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_TRUE(noWindowOpen(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Dusk);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x463C8C, 12)) << std::hex << p.pixel(20, 20);
        EXPECT_TRUE(musicPlays(p));
        p.savePicture("demo-continued");
        p.click();

        ASSERT_TRUE(reads(p, u"はじめから　つづきから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        chooseByMouse(p, 3);
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}

// The widget of that id in the window in front shows the focus mark, on the presented picture too:
// the navy ring two pixels left of its left edge, around the widget.
bool showsFocusMark(DemoPlayer& p, const std::string& id)
{
    return p.waitUntil(id + " to show the focus", [&] {
        auto* widget = shownWidget(p, id);
        if (!widget || !widget->showsFocusMark())
            return false;
        const Rect r = screenRect(widget);
        return near(p.pixel(r.x - 2, r.y + r.height / 2), 0x102060);
    }, 2000);
}

// A new game by the arrow keys and Enter, with the name as it is offered, up to the first page's
// click wait.
bool startsANewGameByKeys(DemoPlayer& p, const std::u16string& firstLine)
{
    if (!reads(p, u"はじめから　アルバム　おわる") || !waitsForChoice(p))
        return false;
    p.press(SDLK_DOWN);
    if (!p.waitUntil("\"start\" to light up", [&] { return p.system().selectCmdExecutor->highlighted() == 0; }, 2000))
        return false;
    p.press(SDLK_RETURN);
    if (!p.waitUntil("the name window", [&] { return shownWidget(p, "edit-box") != nullptr; }))
        return false;
    p.press(SDLK_RETURN);
    return reads(p, firstLine) && waitsForClick(p);
}

// A player without a mouse: a new game by the arrow keys and Enter, then S, Down, Enter, Enter
// saves into the first slot, L, Down, Enter, Enter loads it back, and Q, Enter quits. Each step's
// control shows the focus.
TEST(DemoPlayTest, SavesLoadsAndQuitsByKeysAlone)
{
    tyr::test::XdgSandbox folders;
    const std::u16string firstLine = u"春の午後、星の庭には風がやわらかく吹いていた。";
    DemoPlayer player;
    int exitCode = player.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(startsANewGameByKeys(p, firstLine));

        p.press(SDLK_s);
        ASSERT_TRUE(p.waitUntil("the save window", [&] { return shownWidget(p, "slot00") != nullptr; }, 5000));
        p.press(SDLK_DOWN);
        ASSERT_TRUE(showsFocusMark(p, "slot00"));
        p.savePicture("demo-keys-save-window");
        p.press(SDLK_RETURN);
        ASSERT_TRUE(p.waitUntil("the save confirmation", [&] { return shownWidget(p, "save-button") != nullptr; }, 5000));
        p.press(SDLK_RETURN);
        ContextManager& contexts = *p.system().contextManager;
        ASSERT_TRUE(p.waitUntil("the save in slot 0", [&] { return contexts.readSlotSummary(0) != nullptr; }, 5000));
        ASSERT_TRUE(showsFocusMark(p, "slot00"));
        p.press(SDLK_ESCAPE);
        ASSERT_TRUE(noWindowOpen(p));
        EXPECT_EQ(shownText(p), firstLine);

        p.press(SDLK_RETURN);
        ASSERT_TRUE(reads(p, u"「また来たのね、旅の人さん」と、花の向こうで誰かが笑った。"));
        p.press(SDLK_l);
        ASSERT_TRUE(p.waitUntil("the load window", [&] { return shownWidget(p, "slot00") != nullptr; }, 5000));
        p.press(SDLK_DOWN);
        ASSERT_TRUE(showsFocusMark(p, "slot00"));
        p.press(SDLK_RETURN);
        ASSERT_TRUE(showsFocusMark(p, "load-button"));
        p.savePicture("demo-keys-load-confirm");
        p.press(SDLK_RETURN);
        ASSERT_TRUE(reads(p, firstLine));
        ASSERT_TRUE(waitsForClick(p));
        ASSERT_TRUE(noWindowOpen(p));

        p.press(SDLK_q);
        ASSERT_TRUE(showsFocusMark(p, "yes-button"));
        p.savePicture("demo-keys-quit");
        p.press(SDLK_RETURN);
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}

// The widget at the end of the focus chain.
ruvo::qiv::UIComponent* focusedWidget(DemoPlayer& p)
{
    ruvo::imagecompo::InputableComponent* end = p.system().screenInput.get();
    while (auto* next = end->getFocusedChild())
        end = next;
    return dynamic_cast<ruvo::qiv::UIComponent*>(end);
}

// The row of the list that has the focus shows whole, inside the list's frame and the window, and
// the list shows its mark.
bool showsFocusedRow(DemoPlayer& p, ruvo::qiv::ListBox* list, int32_t row)
{
    return p.waitUntil("row " + std::to_string(row) + " in view", [&] {
        auto* item = list->getItem(row);
        return item && focusedWidget(p) == item && item->getVisibleRect() == item->getRect()
            && list->showsFocusMark();
    }, 2000);
}

// A player without a mouse in the settings' key tab: C opens the settings, Tab, → → and Enter
// choose the key tab, three Tabs reach the binding list (the column titles come first), ↓ moves
// through its rows and Page Down a view on, each row reached in view and lit; one Tab goes on to the
// command list, and a Tab each to the key list, the toggles, Reset Tab and OK, which Enter presses.
TEST(DemoPlayTest, AKeyboardPlayerWorksTheKeyTab)
{
    tyr::test::XdgSandbox folders;
    const std::u16string firstLine = u"春の午後、星の庭には風がやわらかく吹いていた。";
    DemoPlayer player;
    int exitCode = player.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(startsANewGameByKeys(p, firstLine));

        p.press(SDLK_c);
        ASSERT_TRUE(p.waitUntil("the settings", [&] { return shownWidget(p, "tab2") != nullptr; }, 5000));
        p.press(SDLK_TAB);
        ASSERT_TRUE(showsFocusMark(p, "tab0"));
        p.press(SDLK_RIGHT);
        p.press(SDLK_RIGHT);
        ASSERT_TRUE(showsFocusMark(p, "tab2"));
        p.press(SDLK_RETURN);
        ASSERT_TRUE(p.waitUntil("the key tab", [&] { return shownWidget(p, "current-list-box") != nullptr; }, 2000));
        auto* bindings = dynamic_cast<ruvo::qiv::ListBox*>(shownWidget(p, "current-list-box"));
        ASSERT_TRUE(bindings);
        ASSERT_GT(bindings->getItemCount(), 36);
        for (int i = 0; i < 3; ++i)
            p.press(SDLK_TAB);
        ASSERT_TRUE(showsFocusedRow(p, bindings, 0));
        ASSERT_TRUE(showsFocusMark(p, "current-list-box"));
        for (int32_t row = 1; row <= 30; ++row) {
            p.press(SDLK_DOWN);
            ASSERT_TRUE(showsFocusedRow(p, bindings, row));
        }
        p.savePicture("demo-keys-binding-row30");
        p.press(SDLK_PAGEDOWN);
        ASSERT_TRUE(p.waitUntil("a page down", [&] { return focusedWidget(p) != bindings->getItem(30); }, 2000));
        const int32_t paged = bindings->getFocusedRow();
        EXPECT_GT(paged, 31);
        ASSERT_TRUE(showsFocusedRow(p, bindings, paged));
        p.savePicture("demo-keys-binding-page-down");

        p.press(SDLK_TAB);
        ASSERT_TRUE(showsFocusMark(p, "addition-command-list"));
        p.savePicture("demo-keys-command-list");
        for (const char* id : { "addition-key-list", "addition-modifier-ctrl", "addition-modifier-shift",
                 "addition-modifier-press", "reset-button", "ok-button" }) {
            p.press(SDLK_TAB);
            ASSERT_TRUE(showsFocusMark(p, id));
        }
        p.press(SDLK_RETURN);
        ASSERT_TRUE(noWindowOpen(p));
        EXPECT_EQ(p.system().clickCmdExecutor->state(), ClickCmdExecutor::ClickWait);
    });
    EXPECT_EQ(exitCode, 0);
}

// The system windows as the player reaches them with the mouse, the wheel and keys: a typed name,
// the right-click menu's save into slot 2 and the load window's way back to it, the message speed
// on the configuration's general tab, the history on the wheel, and skipping over read text up to
// the next choice on the second play.
TEST(DemoPlayTest, PlayerWorksTheSystemWindows)
{
    tyr::test::XdgSandbox folders;
    const std::u16string firstLine = u"春の午後、星の庭には風がやわらかく吹いていた。";
    const std::u16string greeting = u"「また来たのね、ユキさん」と、花の向こうで誰かが笑った。";
    const std::u16string question = u"「今日は何を見に来たの？」花を見に　空を見に";
    DemoPlayer player;
    int exitCode = player.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(reads(p, u"はじめから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        chooseByMouse(p, 0);
        ASSERT_TRUE(p.waitUntil("the name window", [&] { return shownWidget(p, "edit-box") != nullptr; }));
        p.type("ユキ");
        ASSERT_TRUE(clickWidget(p, "ok-button"));
        ASSERT_TRUE(reads(p, firstLine));
        ASSERT_TRUE(waitsForClick(p));

        // The right button opens the menu at the pointer; "Save" there opens the save window.
        p.rightClick(560, 160);
        ASSERT_TRUE(clickWidget(p, "buttonSave"));
        ASSERT_TRUE(clickWidget(p, "slot02"));
        p.savePicture("demo-save-confirm");
        ASSERT_TRUE(clickWidget(p, "save-button"));
        ContextManager& contexts = *p.system().contextManager;
        ASSERT_TRUE(p.waitUntil("the save in slot 2", [&] { return contexts.readSlotSummary(2) != nullptr; }, 5000));
        ContextSummaryPtr summary = contexts.readSlotSummary(2);
        ASSERT_NE(summary->getString("chapter"), nullptr);
        EXPECT_EQ(utf8(summary->getString("chapter")->getText()), utf8(u"第一章　星の庭"));
        EXPECT_NE(summary->findItem("thumbnail"), nullptr);
        p.savePicture("demo-saved");
        ASSERT_TRUE(clickWidget(p, "close-button"));
        ASSERT_TRUE(noWindowOpen(p));
        EXPECT_EQ(shownText(p), firstLine);
        EXPECT_EQ(p.system().clickCmdExecutor->state(), ClickCmdExecutor::ClickWait);

        // On to the next page, then back by the load window (the L key) to the save in slot 2.
        p.click();
        ASSERT_TRUE(reads(p, greeting));
        p.press(SDLK_l);
        ASSERT_TRUE(clickWidget(p, "slot02"));
        ASSERT_TRUE(clickWidget(p, "load-button"));
        ASSERT_TRUE(reads(p, firstLine));
        ASSERT_TRUE(waitsForClick(p));
        ASSERT_TRUE(noWindowOpen(p));
        // Esc opens the menu too, and closes it again.
        p.press(SDLK_ESCAPE);
        ASSERT_TRUE(p.waitUntil("the menu", [&] { return shownWidget(p, "buttonLoad") != nullptr; }, 5000));
        p.press(SDLK_ESCAPE);
        ASSERT_TRUE(noWindowOpen(p));

        // The message speed on the general tab takes effect on the next page: slowest, then fastest.
        p.rightClick(560, 160);
        ASSERT_TRUE(clickWidget(p, "buttonConfig"));
        ASSERT_TRUE(clickWidget(p, "tab0"));
        setMessageSpeedByMouse(p, false);
        p.savePicture("demo-config-general");
        ASSERT_TRUE(clickWidget(p, "ok-button"));
        ASSERT_TRUE(noWindowOpen(p));
        const uint32_t slow = typingTimeOfNextPage(p);
        ASSERT_TRUE(reads(p, greeting));
        p.press(SDLK_c);
        ASSERT_TRUE(clickWidget(p, "tab0"));
        setMessageSpeedByMouse(p, true);
        ASSERT_TRUE(clickWidget(p, "ok-button"));
        ASSERT_TRUE(noWindowOpen(p));
        const uint32_t fast = typingTimeOfNextPage(p);
        EXPECT_LT(fast * 2, slow) << "slowest " << slow << " ms, fastest " << fast << " ms";
        ASSERT_TRUE(reads(p, u"「わたしはステラ。この庭の花と星の番をしているの」"));

        // The wheel turned up opens the history over the game; its close button closes it.
        p.wheel(400, 300, 1);
        ASSERT_TRUE(p.waitUntil("the history", [&] { return shownWidget(p, "close-button") != nullptr; }, 5000));
        EXPECT_TRUE(p.system().pauseState->isPaused());
        p.savePicture("demo-history");
        ASSERT_TRUE(clickWidget(p, "close-button"));
        ASSERT_TRUE(noWindowOpen(p));
        EXPECT_EQ(p.system().clickCmdExecutor->state(), ClickCmdExecutor::ClickWait);
        // V plays the keeper's last line again, in the voice class, beside the game's own sounds.
        p.press(SDLK_v);
        EXPECT_TRUE(p.waitUntil("the voice again", [&] { return voicePlays(p, demo::ReplaySoundFirst, demo::VoiceFirst + 1); }, 1000));

        // Through the night scene and the choice ("the flowers") and the scene's end back to the
        // title. On the way, A switches auto mode on, and the page goes on by itself; A again
        // switches it off.
        p.click();
        ASSERT_TRUE(clickThroughNightScene(p));
        ASSERT_TRUE(reads(p, question));
        ASSERT_TRUE(waitsForChoice(p));
        chooseByMouse(p, 0);
        ASSERT_TRUE(reads(p, u"足もとでは、小さな花がいっせいに揺れていた。"));
        ASSERT_TRUE(waitsForClick(p));
        p.press(SDLK_a);
        ASSERT_TRUE(reads(p, u"「どの花も、あなたが来るのを待っていたのよ」"));
        p.press(SDLK_a);
        ASSERT_TRUE(p.waitUntil("auto mode to end", [&] { return !p.system().autoClickManager->isEnabled(); }, 1000));
        ASSERT_TRUE(waitsForClick(p));
        p.click();
        ASSERT_TRUE(reads(p, u"ここまでの記録を残しました。"));
        ASSERT_TRUE(waitsForClick(p));
        p.click();

        // A second play: the name is not asked again; the menu's skip runs over the pages read
        // before, the night scene's among them, and stops at the question, whose choice waits for
        // the player.
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        chooseByMouse(p, 0);
        ASSERT_TRUE(reads(p, firstLine));
        ASSERT_TRUE(waitsForClick(p));
        ExecSpeed& speed = *p.system().execSpeed;
        p.rightClick(560, 160);
        ASSERT_TRUE(clickWidget(p, "buttonFastForwardOn"));
        const uint32_t skipStart = p.nowMs();
        EXPECT_TRUE(p.waitUntil("skipping", [&] { return speed.isFastForward(); }, 2000));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_EQ(shownText(p), question);
        EXPECT_FALSE(speed.isFastForward());
        EXPECT_LT(p.nowMs() - skipStart, 3000u);
        p.runFor(500);
        EXPECT_EQ(p.system().selectCmdExecutor->state(), SelectCmdExecutor::Selecting);
        p.savePicture("demo-skipped-to-choice");
    });
    EXPECT_EQ(exitCode, 0);
}

// The first picture of a start is the title fading in, never the steps the scenario takes to set it
// up (the empty message window on black); a report of the start-up (here: the system data cannot be
// written) waits until the title stands with its choices and comes over it.
TEST(DemoPlayTest, TheTitleIsTheFirstPictureAndAStartBoxComesOverIt)
{
    tyr::test::XdgSandbox folders;
    std::filesystem::create_directories(folders.dataHome() + "/Tyr5/Demo/persists.cfg/kept");
    DemoPlayer player;
    std::vector<std::string> boxes;
    uint64_t framesAtBox = 0;
    int32_t imageAtBox = -1;
    uint32_t borderAtBox = 0;
    auto previous = ruvo::platform::setMessageBoxHandler([&](const std::string&, const std::string& text) {
        // On the engine's thread, as the box would be.
        boxes.push_back(text);
        framesAtBox = player.system().screenFlipper->getPresentedFrames();
        imageAtBox = layerImage(player, demo::BackgroundLayer);
        borderAtBox = player.pixel(demo::MessageX, demo::MessageY + 70);
    });
    uint32_t border = 0;
    player.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(p.waitUntil("the first picture",
            [&] { return p.system().screenFlipper && p.system().screenFlipper->getPresentedFrames() > 0; }));
        p.savePicture("demo-first-picture");
        EXPECT_EQ(p.system().screenFlipper->getPresentedFrames(), 1u);
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Title);
        EXPECT_FALSE(p.system().messageWindowLayer->isVisible());
        EXPECT_TRUE(boxes.empty()) << "a box before the title";
        ASSERT_TRUE(p.waitUntil("the start-up's box", [&] { return !boxes.empty(); }));
        p.savePicture("demo-first-box");
        ASSERT_TRUE(waitsForChoice(p));
        border = p.pixel(demo::MessageX, demo::MessageY + 70);
    });
    ruvo::platform::setMessageBoxHandler(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("persists.cfg"), std::string::npos) << boxes[0];
    EXPECT_EQ(imageAtBox, demo::Title);
    EXPECT_GT(framesAtBox, 1u);
    // The box came over the title as it waits for the player: its choices in the message window.
    EXPECT_EQ(borderAtBox, border) << std::hex << borderAtBox << " " << border;
}

namespace {

bool isBlack(uint32_t rgb)
{
    return near(rgb, 0, 3);
}

}

// A load that fails restarts the game, and the restart shows nothing of the new game until its title:
// never the steps the scenario takes to set it up (the empty message window on black). Frames are
// captured as the window shows them, with probes on the sky and on the message window's border; the
// system data takes 200 ms to write, as on a slow disk, so the scenario's steps before its title
// take that long. A box that the new game's start raises (the system data cannot be written any
// more) waits until the title has faded in and its choices wait for the player.
TEST(DemoPlayTest, ARestartAfterAFailedLoadShowsNothingUntilTheTitle)
{
    tyr::test::XdgSandbox folders;
    const std::string data = folders.dataHome() + "/Tyr5/Demo";
    constexpr size_t kSky = 0, kBorder = 1;
    tyr::test::FrameRecorder recorder({ { 20, 20 }, { demo::MessageX, demo::MessageY + 70 } });
    DemoPlayer player;
    player.setUpChain = [](InitChain& chain) {
        chain.add(101, [](SystemContainer& c) {
            c.hooks.saveSystemContext = [write = c.hooks.saveSystemContext] {
                ruvo::test::FakeClock::advanceMs(200);
                return write && write();
            };
            return true;
        });
    };
    struct Box {
        size_t frames;
        bool choosing;
    };
    std::vector<Box> boxes;
    auto previous = ruvo::platform::setMessageBoxHandler([&](const std::string&, const std::string&) {
        boxes.push_back({ recorder.frames().size(), player.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting });
    });
    uint32_t title[2] {}; // the finished title's colours at the probes
    size_t answered = 0; // the frames shown before the player answered the failure's box
    player.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(reads(p, u"はじめから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        ASSERT_FALSE(recorder.frames().empty());
        title[kSky] = recorder.frames().back().colours[kSky];
        title[kBorder] = recorder.frames().back().colours[kBorder];
        ASSERT_FALSE(isBlack(title[kSky]));
        ASSERT_GT(title[kBorder] & 0xFF, 0x60u) << std::hex << title[kBorder];

        // A save in slot 1 whose header and summary are sound but whose saved state is garbage: the
        // load window offers it, and its load fails.
        ContextManager& contexts = *p.system().contextManager;
        const std::string slot = ruvo::platform::utf16ToUtf8(contexts.getSlotFilePath(demo::SaveSlot));
        ASSERT_TRUE(contexts.save(ruvo::platform::utf8ToUtf16(slot)));
        const size_t stateLength = contexts.currentSnapshot()->length();
        std::string bytes = testsupport::readWholeFile(slot);
        ASSERT_GT(bytes.size(), stateLength);
        std::fill(bytes.end() - std::ptrdiff_t(stateLength), bytes.end(), '\xEE');
        testsupport::writeWholeFile(slot, bytes);
        // From now on the system data cannot be written.
        std::filesystem::remove(data + "/persists.cfg");
        std::filesystem::create_directories(data + "/persists.cfg/kept");

        p.press(SDLK_l);
        ASSERT_TRUE(clickWidget(p, "slot01"));
        ASSERT_TRUE(clickWidget(p, "load-button"));
        ASSERT_TRUE(p.waitUntil("the failure's box", [&] { return shownWidget(p, "ok-button") != nullptr; }, 5000));
        p.savePicture("demo-restart-box");
        // The player reads the box for a while: the new game's start counts from the answer.
        ruvo::test::FakeClock::advanceMs(StartupScreen::kBoxLimitMs + 1000);
        answered = recorder.frames().size();
        recorder.saveNext({ "demo-restart-1", "demo-restart-2", "demo-restart-3" });
        ASSERT_TRUE(clickWidget(p, "ok-button"));
        // The damaged save still offers "continue".
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_TRUE(noWindowOpen(p));
        p.savePicture("demo-restarted-title");
    });
    ruvo::platform::setMessageBoxHandler(previous);

    // Once the player answered, the screen is plain black, then the title fades in; no frame shows
    // the message window without the whole title.
    const auto& frames = recorder.frames();
    ASSERT_GT(frames.size(), answered);
    size_t plain = frames.size(), titled = frames.size();
    for (size_t i = answered; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i) + " at " + std::to_string(frames[i].atMs) + " ms");
        const std::vector<uint32_t>& c = frames[i].colours;
        EXPECT_TRUE(frames[i].windowShown);
        if (plain == frames.size() && isBlack(c[kSky]) && isBlack(c[kBorder]))
            plain = i;
        if (titled == frames.size() && near(c[kSky], title[kSky]))
            titled = i;
        if (near(c[kBorder], title[kBorder], 32)) {
            EXPECT_TRUE(near(c[kSky], title[kSky])) << std::hex << c[kSky] << " " << c[kBorder];
        }
    }
    ASSERT_LT(titled, frames.size()) << "the title never showed";
    EXPECT_LT(plain, titled) << "the restart showed no plain screen before its title";

    // The start's box came once the title stood with its choices.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].choosing);
    ASSERT_GT(boxes[0].frames, titled);
    const std::vector<uint32_t>& under = frames[boxes[0].frames - 1].colours;
    EXPECT_TRUE(near(under[kSky], title[kSky])) << std::hex << under[kSky];
    EXPECT_TRUE(near(under[kBorder], title[kBorder])) << std::hex << under[kBorder];
}
