/*
 * Builds a tiny scenario in memory and reads it into a SystemContainer. Then runs an InitChain
 * with the app, layer-core and image-layer steps. Finally checks that the decoder sends each
 * listed command code to the layer-manager executor or the image-layer executor, and that the
 * layer manager can build an ImageLayer by its type name.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCmdExecutor.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/ImageLayerCmdExecutor.h"
#include "layers/kinds/ImageLayerSteps.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;

TEST(ImageLayerSteps, LayerCommandsAndTheImageLayerAreRegistered)
{
    test::ScenarioBuilder builder;
    // The scenario needs only one record type, used for both variable sets below, and a code block
    // that just ends.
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
    contributeImageLayerSteps(chain);
    // run reports failure as false, so the ASSERT stops the test before any executor pointer is
    // read.
    ASSERT_TRUE(chain.run(c));

    // Both executors must exist before their raw pointers are compared with what the decoder
    // returns for each code.
    ASSERT_TRUE(c.layerManagerCmdExecutor && c.imageLayerCmdExecutor);
    // Streaming the code into the failure message names the code that went to the wrong executor.
    for (int code : { 0x170, 0x171, 0x172, 0x173, 0x174 })
        EXPECT_EQ(c.decoder->executorFor(code), c.layerManagerCmdExecutor.get()) << code;
    for (int code : { 0x180, 0x181, 0x183, 0x184, 0x18a, 0x18d })
        EXPECT_EQ(c.decoder->executorFor(code), c.imageLayerCmdExecutor.get()) << code;
    // The cast gives null if createLayer returns a layer of some other class for this name.
    EXPECT_NE(dynamic_cast<ImageLayer*>(c.layerManager->createLayer("ImageLayer").get()), nullptr);
}
