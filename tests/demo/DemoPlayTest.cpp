#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummary.h"
#include "audio/AudioManager.h"
#include "demo/DemoIds.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/ClickCmdExecutor.h"
#include "message/SelectCmdExecutor.h"
#include "message/TextAreaLayer.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"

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

// The player's path through the demo: a new game from the title, the scene with its choice and its
// save, back to the title, quit; then a second start that continues from the save.
TEST(DemoPlayTest, NewGameSaveAndContinue)
{
    tyr::test::XdgSandbox folders;
    const std::u16string answer = u"見上げるうちに日は傾き、空は夕暮れの色に染まった。";
    const std::u16string savedLine = u"ここまでの記録を残しました。";

    DemoPlayer first;
    int exitCode = first.play(kDemo, [&](DemoPlayer& p) {
        // The title fades in; with no save yet there is no "continue".
        ASSERT_TRUE(reads(p, u"はじめから　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Title);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x0A0E30)) << std::hex << p.pixel(20, 20);
        EXPECT_FALSE(musicPlays(p));
        p.savePicture("demo-title");

        // "start" with the arrow keys and Enter.
        p.press(SDLK_DOWN);
        p.press(SDLK_RETURN);
        ASSERT_TRUE(reads(p, u"春の午後、星の庭には風がやわらかく吹いていた。"));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Day);
        EXPECT_TRUE(musicPlays(p));
        EXPECT_TRUE(near(p.pixel(20, 20), 0x5AA0EB, 12)) << std::hex << p.pixel(20, 20);
        p.savePicture("demo-scene");

        p.click();
        ASSERT_TRUE(reads(p, u"「また来たのね」と、花の向こうで誰かが笑った。"));
        ASSERT_TRUE(waitsForClick(p));
        p.press(SDLK_RETURN);

        // The question and its two answers; the second one, "the sky".
        ASSERT_TRUE(reads(p, u"「今日は何を見に来たの？」花を見に　空を見に"));
        ASSERT_TRUE(waitsForChoice(p));
        p.savePicture("demo-choice");
        p.press(SDLK_DOWN);
        p.press(SDLK_DOWN);
        p.press(SDLK_RETURN);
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
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        EXPECT_TRUE(p.waitUntil("the music to stop", [&p] { return !musicPlays(p); }, 2000));
        p.press(SDLK_UP);
        p.press(SDLK_RETURN);
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);

    DemoPlayer second;
    exitCode = second.play(kDemo, [&](DemoPlayer& p) {
        ASSERT_TRUE(reads(p, u"はじめから　つづきから　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        p.press(SDLK_DOWN);
        p.press(SDLK_DOWN);
        p.press(SDLK_RETURN);

        // The saved game goes on after its save: the dusk picture and the same line.
        ASSERT_TRUE(reads(p, savedLine));
        ASSERT_TRUE(waitsForClick(p));
        EXPECT_EQ(layerImage(p, demo::BackgroundLayer), demo::Dusk);
        EXPECT_TRUE(near(p.pixel(20, 20), 0x463C8C, 12)) << std::hex << p.pixel(20, 20);
        EXPECT_TRUE(musicPlays(p));
        p.savePicture("demo-continued");
        p.click();

        ASSERT_TRUE(reads(p, u"はじめから　つづきから　おわる"));
        ASSERT_TRUE(waitsForChoice(p));
        p.press(SDLK_UP);
        p.press(SDLK_RETURN);
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}
