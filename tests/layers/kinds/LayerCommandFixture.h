#pragma once

#include "layers/LayerManager.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "tests/layers/kinds/LayerTestScenario.h"
#include "tests/support/scenario/CommandAssembler.h"
#include "tests/support/scenario/ExpressionAssembler.h"
#include "tests/support/scenario/ScenarioBuilder.h"
#include "ui/ComponentHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ruvo::imagecompo {
class Component;
}

namespace ketvm {
class ExecutionContext;
}

namespace tyr {
class CodeCmdExecutor;
class Decoder;
class ImageLayerCmdExecutor;
class LayerManagerCmdExecutor;
}

namespace tyr::test {

// A scenario whose game variables are a record of int32 members I0 to I7, double members R0 to R3,
// an int8 B0 and an object S0; the two test images as resources 0 and 1; a layer manager with the
// image layer type, the graph area (-3) and the screen area (-1) as plain components; the image
// layer and layer manager executors registered with a decoder. Tests assemble commands into c and
// call run().
class LayerCommandFixture : public ::testing::Test {
protected:
    enum Member : uint8_t { I0, I1, I2, I3, I4, I5, I6, I7, R0, R1, R2, R3, B0, S0, MemberCount };

    LayerCommandFixture();
    ~LayerCommandFixture() override;

    // Ends the code, writes and reads the scenario, wires everything and runs the code to its end.
    void run();
    // Reads and wires the scenario without running it; execute() then runs it.
    void load();
    void execute();

    // Operands.
    static CommandAssembler::Operand var(uint8_t tag, uint8_t member);
    CommandAssembler::Operand str(uint8_t tag, const std::string& text) const;

    ketvm::Reference place(uint8_t member) const;
    int32_t intAt(uint8_t member) const { return place(member).asInt32().get(); }
    int32_t flagAt(uint8_t member) const { return place(member).asInt8().get(); }
    double realAt(uint8_t member) const { return place(member).asDouble().get(); }

    // Calls a registered native by its id with the cells the test pushed.
    void callNative(const char (&hex)[33], ketvm::ExecutionContext& context);

    ScenarioBuilder builder;
    CommandAssembler c;
    uint32_t int8Type { 0 };
    std::unique_ptr<LayerTestScenario> scenario;
    NativeFunctionManager natives;
    std::unique_ptr<VariableManager> variables;
    std::unique_ptr<Decoder> decoder;
    LayerManager layers;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> graphArea;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> screenArea;
    std::unique_ptr<ImageLayerCmdExecutor> imageCommands;
    std::unique_ptr<LayerManagerCmdExecutor> layerCommands;
};

}
