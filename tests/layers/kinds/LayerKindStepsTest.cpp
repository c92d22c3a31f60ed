/*
 * Checks that running the app, layer-core and layer-kind init steps over a minimal scenario sets
 * up the adjustment, composite and text layer kinds. Each kind's executor must be the one the
 * decoder returns for each of its command codes, and the layer manager must create each kind by
 * type name. A text layer must resolve its face through the container's virtual font table, and
 * one native must be registered.
 */
#include "app/AppSteps.h"
#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/VirtualFontNameTable.h"
#include "core/MemoryInputStream.h"
#include "layers/LayerCoreSteps.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/LayerKindSteps.h"
#include "layers/kinds/TextLayer.h"
#include "layers/kinds/TextLayerCmdExecutor.h"
#include "scenario/NativeFunctionId.h"
#include "scenario/NativeFunctionManager.h"
#include "ui/TextBoxImage.h"
#include "image/TextRasterizer.h"
#include "scenario/Decoder.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

using namespace tyr;

TEST(LayerKindSteps, AdjustmentTextAndCompositeLayersAreRegistered)
{
    test::ScenarioBuilder builder;
    // A smallest scenario: a game type with one member, variables of that type, and code that only
    // ends.
    uint32_t game = builder.type("Game", test::TypeNode::record({ { "a", test::TypeNode::primitive(2) } }));
    builder.variables(int32_t(game), int32_t(game));
    builder.code().end();
    std::vector<uint8_t> bytes = builder.bytes();
    // The container gets a read scenario and a virtual font table before the chain runs; the
    // decoder, layer manager, executors and natives checked below are in the container once run()
    // succeeds.
    SystemContainer c;
    c.reader = std::make_shared<VyrReader>();
    ruvo::io::MemoryInputStream stream(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(c.reader->readStream(stream));

    c.virtualFontNameTable = std::make_shared<VirtualFontNameTable>();
    // The text-layer check at the end expects a font set under the name "gothic" to come out with
    // the face this entry maps it to.
    c.virtualFontNameTable->add(u"gothic", u"Body", 0, u"IPAGothic");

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
    // dynamic_cast gives null unless the layer created by that type name is of the matching class.
    EXPECT_NE(dynamic_cast<AdjustmentLayer*>(c.layerManager->createLayer("AdjustmentLayer").get()), nullptr);
    EXPECT_NE(dynamic_cast<CompositeLayer*>(c.layerManager->createLayer("CompositeLayer").get()), nullptr);

    ASSERT_TRUE(c.textLayerCmdExecutor);
    for (int code = 0x120; code <= 0x124; ++code)
        EXPECT_EQ(c.decoder->executorFor(code), c.textLayerCmdExecutor.get()) << code;
    auto text = std::dynamic_pointer_cast<TextLayer>(c.layerManager->createLayer("TextLayer"));
    ASSERT_TRUE(text);
    text->setFont(u"gothic", 20, 0, 400, false, false, false);
    // setFont is given the virtual name, so the mapped face can only appear if the text layer type
    // uses this container's table.
    EXPECT_EQ(text->textBox().getRasterizer()->face(), u"IPAGothic") << "faces go through the virtual fonts";
    static constexpr uint8_t setLayout[8] { 0x8D, 0x5A, 0xC7, 0x89, 0x25, 0x80, 0x33, 0xDF };
    // The id is assembled from its parts; only its registration is checked, not a call.
    EXPECT_TRUE(c.natives->isRegistered(NativeFunctionId::fromParts(0x97C30F35, 0x5D3F, 0x436D, setLayout)));
}
