#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>

namespace tyr {

class Camera3DLayerAttributeSet;
class Camera3DManager;
class LayerManager;

// Commands 0xc4 (create a camera layer) and 0xc5 (change one). Operands: tag 0 the layer id, tags 16 to
// 58 the values of attributes 0 to 42 (as given, unscaled). Both complete at once.
class Camera3DLayerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<Camera3DLayerCmdExecutor> {
public:
    enum Code : uint32_t {
        Create = 0xc4,
        Modify = 0xc5,
    };

    Camera3DLayerCmdExecutor(Camera3DManager& cameras, LayerManager& layers);

    static const CodeCmdTableRow<Camera3DLayerCmdExecutor>* commandTable();

private:
    void create();
    void modify();
    // Reads the operand list; false without a layer id.
    bool readOperands(int32_t& id, Camera3DLayerAttributeSet& values);

    Camera3DManager& m_cameras;
    LayerManager& m_layers;
};

}
