#include "app/SystemContainer.h"
#include "demo/DemoIds.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "message/TextAreaLayer.h"
#include "tests/demo/DemoPlayer.h"
#include "tests/support/app/AppFixtures.h"

#include <gtest/gtest.h>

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

// The player's path through the demo, from the title to the end.
TEST(DemoPlayTest, PlaysFromTheTitleToTheEnd)
{
    tyr::test::XdgSandbox folders;
    DemoPlayer player;
    int exitCode = player.play(kDemo, [](DemoPlayer& p) {
        // The title fades in over the black screen.
        ASSERT_TRUE(p.waitUntil("the title picture", [&p] { return layerImage(p, demo::BackgroundLayer) == demo::Title; }));
        ASSERT_TRUE(p.waitUntil("the title shown in full", [&p] { return near(p.pixel(20, 20), 0x0A0E30); }, 3000));
        p.savePicture("demo-play-title");

        // The garden by day comes in.
        ASSERT_TRUE(p.waitUntil("the garden", [&p] { return layerImage(p, demo::BackgroundLayer) == demo::Day; }));
        ASSERT_TRUE(p.waitUntil("the garden shown in full", [&p] { return near(p.pixel(20, 20), 0x5AA0EB, 12); }, 3000));
        ASSERT_TRUE(reads(p, u"春の午後、星の庭には風がやわらかく吹いていた。"));
        p.savePicture("demo-play-day");
        ASSERT_TRUE(reads(p, u"「また来たのね」と、花の向こうで誰かが笑った。"));

        ASSERT_TRUE(p.waitUntil("dusk", [&p] { return layerImage(p, demo::BackgroundLayer) == demo::Dusk; }));
        ASSERT_TRUE(p.waitUntil("dusk shown in full", [&p] { return near(p.pixel(20, 20), 0x463C8C, 12); }, 4000));
        ASSERT_TRUE(reads(p, u"やがて日は傾き、庭は夕暮れの色に染まった。"));
        p.savePicture("demo-play-dusk");
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}
