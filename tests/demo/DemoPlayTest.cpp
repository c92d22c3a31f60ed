#include "app/SystemContainer.h"
#include "demo/DemoIds.h"
#include "layers/ImageLayerBase.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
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
        p.savePicture("demo-play-day");

        ASSERT_TRUE(p.waitUntil("dusk", [&p] { return layerImage(p, demo::BackgroundLayer) == demo::Dusk; }));
        ASSERT_TRUE(p.waitUntil("dusk shown in full", [&p] { return near(p.pixel(20, 20), 0x463C8C, 12); }, 4000));
        p.savePicture("demo-play-dusk");
        p.waitForEnd();
    });
    EXPECT_EQ(exitCode, 0);
}
