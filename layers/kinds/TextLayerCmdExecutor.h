#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class LayerManager;
class NativeFunctionManager;
class VyrReader;

// Script commands 0x120 to 0x124 of text layers: create, remove, change, font and style, layout.
// Operands are tagged lists; tags 16 to 87 give attributes 0 to 71. Every command completes at once,
// except that a create whose layer type makes no text layer stops the decoder (reason 0).
class TextLayerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<TextLayerCmdExecutor> {
public:
    enum Code : uint32_t {
        Create = 0x120,
        Remove = 0x121,
        Change = 0x122,
        Font = 0x123,
        Layout = 0x124,
    };

    explicit TextLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager);

    static const CodeCmdTableRow<TextLayerCmdExecutor>* commandTable();

private:
    struct Operands;
    void readOperands(Operands& operands);
    void create();
    void remove();
    void change();
    void font();
    void layout();

    std::shared_ptr<LayerManager> m_layerManager;
};

// Registers the six text layer natives: set the text, the text area, the font and decorations, the
// RGB and the ARGB body colour, and the layout. A layer id without a text layer does nothing.
void initTextLayerFunctions(NativeFunctionManager& natives, LayerManager& layers, const VyrReader& reader);

}
