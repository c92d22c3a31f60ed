#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>

namespace tyr {

class LayerManager;
class NativeFunctionManager;
class VyrReader;

// Generic script access to the layer manager: commands 0x170 to 0x174 create a layer of any
// registered type, remove layers, change a layer's parent and attributes, read attributes into
// variables and move the keyboard focus; ten natives do the same from VM code with attribute lists
// built as VM records. Integer operands are in script units (divided by the attribute's scale);
// integer variables receive values multiplied by it and truncated. Every command completes at once.
class LayerManagerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<LayerManagerCmdExecutor> {
public:
    enum Code : uint32_t {
        Create = 0x170,
        Remove = 0x171,
        Modify = 0x172,
        Read = 0x173,
        Focus = 0x174,
    };

    LayerManagerCmdExecutor(LayerManager& layers, VyrReader& reader, NativeFunctionManager& natives);

    static const CodeCmdTableRow<LayerManagerCmdExecutor>* commandTable();

    // Registers the ten layer natives with the native-function manager.
    void initNativeFunction();

private:
    void create();
    void remove();
    void modify();
    void read();
    void focus();

    LayerManager& m_layers;
    VyrReader& m_reader;
    NativeFunctionManager& m_natives;
};

}
