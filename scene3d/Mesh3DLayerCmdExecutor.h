#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class LayerManager;
class Mesh3DLayer;
class Mesh3DLayerAttributeSet;

// The mesh layer commands: 0x194 creates a mesh layer under an id (replacing any layer there) and 0x195
// changes one. Operand tags: 0 the layer id (required), 1 the parent layer id, 16 to 88 the value of
// attribute tag - 16; others are evaluated and ignored. Every command completes at once.
class Mesh3DLayerCmdExecutor final : public NoBlockCodeCmdExecutorImpl<Mesh3DLayerCmdExecutor> {
public:
    enum Code : uint32_t {
        CreateLayer = 0x194,
        ModifyLayer = 0x195,
    };
    static constexpr int32_t DefaultParentId = -3; // the graph area

    // The manager is not owned and must outlive the executor.
    explicit Mesh3DLayerCmdExecutor(LayerManager& layers);

    static const CodeCmdTableRow<Mesh3DLayerCmdExecutor>* commandTable();

private:
    void createLayer();
    void modifyLayer();

    LayerManager& m_layers;
};

// Creates a mesh layer: the values of the set with the common defaults (z = -id), applied; the layer then
// replaces any non-global layer of the id and moves under the parent layer's component. None when the
// manager cannot make a mesh layer or the id belongs to a global layer.
std::shared_ptr<Mesh3DLayer> createMesh3DLayer(LayerManager& layers, int32_t id, int32_t parentId,
    Mesh3DLayerAttributeSet set);

}
