#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "core/MemoryInputStream.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/LayerKindSteps.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;

TEST(LayerKindSteps, AdjustmentAndCompositeLayersAreRegistered)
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
    contributeLayerKindSteps(chain);
    ASSERT_TRUE(chain.run(c));

    ASSERT_TRUE(c.adjustmentLayerCmdExecutor && c.compositeLayerCmdExecutor);
    for (int code : { 0x1e0, 0x1e1 })
        EXPECT_EQ(c.decoder->executorFor(code), c.adjustmentLayerCmdExecutor.get()) << code;
    for (int code : { 0x130, 0x131 })
        EXPECT_EQ(c.decoder->executorFor(code), c.compositeLayerCmdExecutor.get()) << code;
    EXPECT_NE(dynamic_cast<AdjustmentLayer*>(c.layerManager->createLayer("AdjustmentLayer").get()), nullptr);
    EXPECT_NE(dynamic_cast<CompositeLayer*>(c.layerManager->createLayer("CompositeLayer").get()), nullptr);
}
