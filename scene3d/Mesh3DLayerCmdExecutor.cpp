#include "scene3d/Mesh3DLayerCmdExecutor.h"

#include "layers/LayerManager.h"
#include "layers/kinds/LayerKindCommands.h"
#include "scenario/CodeReader.h"
#include "scene3d/Mesh3DLayer.h"

namespace tyr {

namespace {

struct Operands : LayerCmdTarget {
    Mesh3DLayerAttributeSet values;
};

Operands readOperands(CodeReader& r)
{
    Operands operands;
    operands.parent = Mesh3DLayerCmdExecutor::DefaultParentId;
    Mesh3DLayerAttributeSet& values = operands.values;
    readLayerCmdOperands(r, operands, Mesh3DAttr::Count, [&values](int id, double value) { values.set(id, value); });
    return operands;
}

}

Mesh3DLayerCmdExecutor::Mesh3DLayerCmdExecutor(LayerManager& layers)
    : m_layers(layers)
{
}

const CodeCmdTableRow<Mesh3DLayerCmdExecutor>* Mesh3DLayerCmdExecutor::commandTable()
{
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
    std::shared_ptr<Mesh3DLayer> layer = std::dynamic_pointer_cast<Mesh3DLayer>(layers.createLayer(Mesh3DLayer::TypeName));
    if (!layer)
        return nullptr;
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
    if (!operands.hasId)
        return;
    createMesh3DLayer(m_layers, operands.id, operands.parent, operands.values);
}

void Mesh3DLayerCmdExecutor::modifyLayer()
{
    Operands operands = readOperands(*reader());
    if (!operands.hasId)
        return;
    auto layer = std::dynamic_pointer_cast<Mesh3DLayer>(m_layers.findLayer(operands.id));
    if (!layer)
        return;
    Mesh3DLayerAttributeSet::applyTo(*layer, operands.values);
    if (operands.hasParent)
        m_layers.attachToLayer(layer->getComponent(), operands.parent);
}

}
