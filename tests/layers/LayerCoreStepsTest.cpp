/*
 * Reads a scenario into a SystemContainer and runs the app steps, then the layer core steps; the
 * scenario's only type is a one-field record named Game, passed twice to variables. The test
 * checks that the chain fills in the camera manager, the camera executor and the layer manager. It
 * also checks that the decoder sends opcodes 0xc0 to 0xc2 to the camera executor, and that the
 * layer manager comes right after the camera manager among the game holders.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/motion/Camera3DCmdExecutor.h"
#include "layers/motion/Camera3DManager.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tyr;

TEST(LayerCoreSteps, CamerasThenLayerManagerAreBuiltAndRegistered)
{
    test::ScenarioBuilder builder;
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));

    InitChain chain;
    contributeAppSteps(chain);
    contributeLayerCoreSteps(chain);
    ASSERT_TRUE(chain.run(c));

    ASSERT_TRUE(c.cameraManager && c.cameraCmdExecutor && c.layerManager);
    for (int code : { 0xc0, 0xc1, 0xc2 })
        EXPECT_EQ(c.decoder->executorFor(code), c.cameraCmdExecutor.get()) << code;
    const std::vector<ContextHolder*>& holders = c.gameHolders();
    auto cameras = std::find(holders.begin(), holders.end(), c.cameraManager.get());
    auto layers = std::find(holders.begin(), holders.end(), c.layerManager.get());
    ASSERT_NE(cameras, holders.end());
    // The layer manager must sit exactly one place after the cameras, not merely somewhere later
    // in the list.
    EXPECT_EQ(layers, cameras + 1);
    // Without a window the cameras fall back to the built-in layout size.
    std::shared_ptr<Camera3D> camera = c.cameraManager->findCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->width, 800);
    EXPECT_EQ(camera->height, 600);
}
