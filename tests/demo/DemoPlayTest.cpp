#include "app/SystemContainer.h"
#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummary.h"
#include "audio/AudioManager.h"
#include "demo/DemoIds.h"
#include "input/usercmd/UserCmdManager.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaInline.h"
#include "message/TextAreaLayer.h"
#include "message/UserCmdHideFrames.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"
#include "ui/ScreenInputComponent.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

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

}

// The player's path through the demo: a new game from the title, the scene (with a look at the
// picture behind the hidden message window) with its choice and its save, back to the title, quit;
// then a second start that continues from the save. The choices are taken with the mouse, except
// "quit" the first time, which goes by the arrow keys and Enter as a click wait does once.
TEST(DemoPlayTest, NewGameSaveAndContinue)
{
    tyr::test::XdgSandbox folders;
    const std::u16string answer = u"見上げるうちに日は傾き、空は夕暮れの色に染まった。";
    const std::u16string savedLine = u"ここまでの記録を残しました。";

    DemoPlayer first;
    int exitCode = first.play(kDemo, [&](DemoPlayer& p) {
        // The title fades in; with no save yet there is no "continue".
        ASSERT_TRUE(reads(p, u"はじめから　アルバム　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Title);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x0A0E30)) << std::hex << p.pixel(20, 20);
        EXPECT_FALSE(musicPlays(p));
        p.savePicture("demo-title");

        // "start" with the mouse: the pointer over it lights it up, a click takes it.
        chooseByMouse(p, 0, "demo-title-hover");
        ASSERT_TRUE(reads(p, u"春の午後、星の庭には風がやわらかく吹いていた。"));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Day);
        EXPECT_TRUE(musicPlays(p));
        EXPECT_TRUE(near(p.pixel(20, 20), 0x5AA0EB, 12)) << std::hex << p.pixel(20, 20);
        p.savePicture("demo-scene");
        hideAndBringBackFrames(p);

        // A click on the message window itself goes on too.
        p.click(demo::MessageX + 300, demo::MessageY + 60);
        ASSERT_TRUE(reads(p, u"「また来たのね」と、花の向こうで誰かが笑った。"));
        ASSERT_TRUE(waitsForClick(p));
        p.press(SDLK_RETURN);

        // The night scene (DemoMediaPlayTest looks at it), a click for each of its pages.
        while (!p.engineStopped() && p.system().selectCmdExecutor->state() != SelectCmdExecutor::Selecting) {
            ASSERT_TRUE(p.waitUntil("a page of the night scene or the question", [&p] {
                return p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait
                    || p.system().selectCmdExecutor->state() == SelectCmdExecutor::Selecting;
            }));
            if (p.system().clickCmdExecutor->state() == ClickCmdExecutor::ClickWait)
                p.click();
        }

        // The question and its two answers; the second one, "the sky", by mouse.
        ASSERT_TRUE(reads(p, u"「今日は何を見に来たの？」花を見に　空を見に"));
        ASSERT_TRUE(waitsForChoice(p));
        p.savePicture("demo-choice");
        chooseByMouse(p, 1, "demo-choice-hover");
        ASSERT_TRUE(reads(p, answer));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Dusk);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x463C8C, 12)) << std::hex << p.pixel(20, 20);
        p.click();

        // Saved to slot 1 with the text on screen at that moment.
        ASSERT_TRUE(reads(p, savedLine));
        ContextManager& contexts = *p.system().contextManager;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(contexts.getSlotFilePath(demo::SaveSlot))));
        ContextSummaryPtr summary = contexts.readSlotSummary(demo::SaveSlot);
        ASSERT_NE(summary, nullptr);
        const ContextSummaryString* text = summary->getString("textarea");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(utf8(text->getText()), utf8(answer));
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
        chooseByMouse(p, 1);

        // The saved game goes on after its save: the dusk picture and the same line.
        ASSERT_TRUE(reads(p, savedLine));
        ASSERT_TRUE(waitsForClick(p));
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
