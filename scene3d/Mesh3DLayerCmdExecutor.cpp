/*
 * Runs the two mesh layer commands. Each one reads an operand block into an optional id, an
 * optional parent and an attribute set. Create then builds a fresh layer with defaults, and modify
 * applies the set to an existing mesh layer. A command without an id does nothing.
 */
#include "scene3d/Mesh3DLayerCmdExecutor.h"

#include "layers/LayerAttributeOperands.h"
#include "layers/LayerManager.h"
#include "layers/kinds/LayerKindCommands.h"
#include "scenario/OperandTable.h"
#include "scene3d/Mesh3DLayer.h"

#include <optional>

namespace tyr {

namespace {

struct Operands {
    // The ids are optional so that a missing operand can be told apart from id 0.
    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    Mesh3DLayerAttributeSet values;
};

Operands readOperands(CodeReader& r)
{
    Operands operands;
    readOperandBlock(r, { { 0, operands.id }, { 1, operands.parent }, attributeOperands(operands.values) });
    return operands;
}

}

Mesh3DLayerCmdExecutor::Mesh3DLayerCmdExecutor(LayerManager& layers)
    : m_layers(layers)
{
}

const CodeCmdTableRow<Mesh3DLayerCmdExecutor>* Mesh3DLayerCmdExecutor::commandTable()
{
    // The zero row ends the table.
    static const CodeCmdTableRow<Mesh3DLayerCmdExecutor> rows[] = {
        { CreateLayer, 0, &Mesh3DLayerCmdExecutor::createLayer },
        { ModifyLayer, 0, &Mesh3DLayerCmdExecutor::modifyLayer },
        { 0, 0, nullptr },
    };
    return rows;
}

std::shared_ptr<Mesh3DLayer> createMesh3DLayer(LayerManager& layers, int32_t id, int32_t parentId,
    Mesh3DLayerAttributeSet set)
{
    // The manager builds the layer by type name. The cast yields null if that name produced
    // another type.
    std::shared_ptr<Mesh3DLayer> layer = std::dynamic_pointer_cast<Mesh3DLayer>(layers.createLayer(Mesh3DLayer::TypeName));
    if (!layer)
        return nullptr;
    // set is taken by value, so filling in the defaults leaves the caller's set unchanged; layer
    // 5, for example, gets z -5 unless Z was set.
    Mesh3DLayerAttributeSet::setDefaults(set, -double(id));
    Mesh3DLayerAttributeSet::applyTo(*layer, set);
    if (!replaceLayer(layers, id, layer))
        return nullptr;
    layers.attachToLayer(layer->getComponent(), parentId);
    return layer;
}

void Mesh3DLayerCmdExecutor::createLayer()
{
    Operands operands = readOperands(*reader());
    if (!operands.id)
        return;
    createMesh3DLayer(m_layers, *operands.id, operands.parent.value_or(DefaultParentId), operands.values);
}

void Mesh3DLayerCmdExecutor::modifyLayer()
{
    Operands operands = readOperands(*reader());
    if (!operands.id)
        return;
    // A layer of another type under the id is left alone.
    auto layer = std::dynamic_pointer_cast<Mesh3DLayer>(m_layers.findLayer(*operands.id));
    if (!layer)
        return;
    Mesh3DLayerAttributeSet::applyTo(*layer, operands.values);
    // The parent changes only when given, unlike createLayer, which falls back to DefaultParentId.
    if (operands.parent)
        m_layers.attachToLayer(layer->getComponent(), *operands.parent);
}

}
