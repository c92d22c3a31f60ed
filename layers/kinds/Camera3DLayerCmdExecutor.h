#pragma once

#include "layers/kinds/LayerKindCommands.h"

#include <cstdint>

namespace tyr {

class Camera3DManager;
class LayerManager;

// Commands 0xc4 (create a camera layer) and 0xc5 (change one). Operands: tag 0 the layer id, tags 16 to
// 58 the values of attributes 0 to 42 (as given, unscaled); a new layer takes no default values. A
// camera layer has no component: it is attached nowhere. Both complete at once.
class Camera3DLayerCmdExecutor final : public LayerKindCmdExecutor {
public:
    enum Code : uint32_t {
        Create = 0xc4,
        Modify = 0xc5,
    };

    // The layer manager must outlive the executor.
    Camera3DLayerCmdExecutor(Camera3DManager& cameras, LayerManager& layers);
};

}
