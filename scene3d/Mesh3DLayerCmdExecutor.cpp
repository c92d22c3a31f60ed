#include "scene3d/Mesh3DLayerCmdExecutor.h"

#include "layers/LayerManager.h"
#include "scenario/CodeReader.h"
#include "scene3d/Mesh3DLayer.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;
constexpr uint8_t kFirstAttributeTag = 16;

struct Operands {
    bool hasId { false };
    int32_t id { 0 };
    bool hasParent { false };
    int32_t parentId { Mesh3DLayerCmdExecutor::DefaultParentId };
    Mesh3DLayerAttributeSet values;
};

Operands readOperands(CodeReader& r)
{
    Operands operands;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            operands.id = r.readInt();
            operands.hasId = true;
        } else if (tag == 1) {
            operands.parentId = r.readInt();
            operands.hasParent = true;
        } else if (tag >= kFirstAttributeTag && tag < kFirstAttributeTag + Mesh3DAttr::Count) {
            operands.values.set(tag - kFirstAttributeTag, r.readReal());
        } else {
            r.evaluate();
        }
    }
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
    if (auto info = layers.findLayerInfo(id); info && !info->global)
        layers.eraseLayer(id);
    if (!layers.addLayer(id, layer))
        return nullptr;
    layers.attachToLayer(layer->getComponent(), parentId);
    return layer;
}

void Mesh3DLayerCmdExecutor::createLayer()
{
    Operands operands = readOperands(*reader());
    if (!operands.hasId)
        return;
    createMesh3DLayer(m_layers, operands.id, operands.parentId, operands.values);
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
        m_layers.attachToLayer(layer->getComponent(), operands.parentId);
}

}
