/*
 * Sets up the scenario, decoder, executors and natives that the image-layer command tests share.
 * The constructor installs a fake clock, declares the Game and System record types and adds two
 * global layers. Tests queue commands on c, then call load() to end the code and build the
 * decoder, and execute() to pump timer tasks until the decoder finishes. var, str, place and
 * callNative help bind operands to Game members and call natives by id.
 */
#include "tests/layers/kinds/LayerCommandFixture.h"

#include "core/GlobalTimerTaskManager.h"
#include "layers/LayerManagerCmdExecutor.h"
#include "layers/LayerNatives.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/ImageLayerCmdExecutor.h"
#include "scenario/Decoder.h"
#include "scenario/ExecutionContext.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrOption.h"
#include "tests/support/core/FakeClock.h"
#include "tests/support/scenario/NativeCall.h"
#include "tests/support/scenario/OptionNode.h"
#include "ui/Component.h"

namespace tyr::test {

LayerCommandFixture::LayerCommandFixture()
    : c(builder.code())
{
    ruvo::test::FakeClock::install();
    std::vector<TypeNode::Member> game;
    for (int i = 0; i < MemberCount; ++i) {
        // Members up to I7 use primitive kind 2, those up to R3 kind 5, B0 kind 0 and the rest
        // kind 6, named m0, m1 and so on.
        uint32_t kind = i <= I7 ? 2 : i <= R3 ? 5 : i == B0 ? 0 : 6;
        const std::string index = std::to_string(i);
        game.push_back({ "m" + index, TypeNode::primitive(static_cast<uint8_t>(kind)) });
    }
    uint32_t gameType = builder.type("Game", TypeNode::record(game));
    uint32_t systemType = builder.type("System", TypeNode::record({ { "seen", TypeNode::primitive(2) } }));
    int8Type = builder.type("int8", TypeNode::primitive(0));
    builder.variables(int32_t(gameType), int32_t(systemType));
    clearImageResourceCache();

    // The graph area is visible and sized 64 by 48, the size of the render target the drawing test
    // uses.
    graphArea = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    graphArea->setVisible(true);
    graphArea->setRect({ 0, 0, 64, 48 });
    screenArea = ruvo::imagecompo::makeComponent<ruvo::imagecompo::Component>();
    // Ids -1 and -3 are global layers wrapping the two components; new layers without a parent
    // attach under -3.
    layers.addGlobalLayer(-1, std::make_shared<ManagedGlobalLayer>(screenArea.get()));
    layers.addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(graphArea.get()));
}

LayerCommandFixture::~LayerCommandFixture()
{
    layers.reset();
}

void LayerCommandFixture::load()
{
    // Ending the code block must come first, because the scenario is built from the builder's
    // finished bytes.
    c.end();
    scenario = std::make_unique<LayerTestScenario>(builder);
    VyrReader& reader = scenario->reader;
    variables = std::make_unique<VariableManager>(reader);
    decoder = std::make_unique<Decoder>(variables.get(), &natives, reader);
    layers.addLayerType(std::make_shared<ImageLayerType>(&reader, nullptr));
    imageCommands = std::make_unique<ImageLayerCmdExecutor>(layers, *variables);
    layerCommands = std::make_unique<LayerManagerCmdExecutor>(layers, reader, natives);
    layerCommands->initNativeFunction();
    // The filter natives need the decoder's natives table, the layers and the reader, so they are
    // registered after both executors exist.
    initImageFilterFunctions(natives, layers, reader);
    decoder->registerExecutor(imageCommands.get());
    decoder->registerExecutor(layerCommands.get());
}

void LayerCommandFixture::run()
{
    load();
    execute();
}

void LayerCommandFixture::execute()
{
    // An ASSERT failure here returns from execute before the timer loop.
    ASSERT_TRUE(decoder->start(0));
    // At most 10000 timer passes, so a decoder that never finishes fails the check below instead
    // of hanging.
    for (int n = 0; n < 10000 && decoder->isScheduled(); ++n)
        ruvo::core::GlobalTimerTaskManager::getInstance().process();
    EXPECT_FALSE(decoder->isScheduled());
}

CommandAssembler::Operand LayerCommandFixture::var(uint8_t tag, uint8_t member)
{
    // The command writes its result into member `member` of preset reference 0.
    return CommandAssembler::expression(tag, [member](ExpressionAssembler& e) { e.presetReference(0).member(member); });
}

CommandAssembler::Operand LayerCommandFixture::str(uint8_t tag, const std::string& text) const
{
    // Captures the int8 type id by value, since the lambda may run after this call returns.
    uint32_t type = int8Type;
    return CommandAssembler::expression(tag, [type, text](ExpressionAssembler& e) { e.pushString8(type, text); });
}

ketvm::Reference LayerCommandFixture::place(uint8_t member) const
{
    // Points at the Game variable record and selects one of its members.
    ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(variables->gameVariables()));
    reference.selectRecordMember(member);
    return reference;
}

void LayerCommandFixture::callNative(const char (&hex)[33], ketvm::ExecutionContext& context)
{
    // The hex text becomes a binary id, and its bytes are the string key the natives are looked up
    // by.
    NativeFunctionId id = nativeIdFromHex(hex);
    callNativeById(natives, std::string(id.bytes.begin(), id.bytes.end()), context);
}

}
