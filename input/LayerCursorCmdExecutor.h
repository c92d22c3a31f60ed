#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>

namespace tyr {

class LayerCursorManager;
class NativeFunctionManager;

// Script commands 0x1a0 (assign a cursor index to a layer, a range of layers, or force it on every
// layer) and 0x1a1 (remove assignments). Both complete at once.
class LayerCursorCmdExecutor final : public NoBlockCodeCmdExecutorImpl<LayerCursorCmdExecutor> {
public:
    enum Code : uint32_t {
        Set = 0x1a0,
        Remove = 0x1a1,
    };

    explicit LayerCursorCmdExecutor(LayerCursorManager& manager);

    static const CodeCmdTableRow<LayerCursorCmdExecutor>* commandTable();

private:
    void set();
    void remove();

    LayerCursorManager& m_manager;
};

// Registers the natives that assign, force, remove and clear layer cursors.
void initLayerCursorFunctions(NativeFunctionManager& natives, LayerCursorManager& manager);

}
