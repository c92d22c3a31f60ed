#include "layers/kinds/Camera3DLayerCmdExecutor.h"

#include "layers/LayerManager.h"
#include "layers/kinds/Camera3DLayer.h"
#include "scenario/CodeReader.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;
constexpr uint8_t kFirstValueTag = 16;

}

Camera3DLayerCmdExecutor::Camera3DLayerCmdExecutor(Camera3DManager& cameras, LayerManager& layers)
    : m_cameras(cameras)
    , m_layers(layers)
{
}

const CodeCmdTableRow<Camera3DLayerCmdExecutor>* Camera3DLayerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<Camera3DLayerCmdExecutor> rows[] = {
        { Create, 0, &Camera3DLayerCmdExecutor::create },
        { Modify, 0, &Camera3DLayerCmdExecutor::modify },
        { 0, 0, nullptr },
    };
    return rows;
}

bool Camera3DLayerCmdExecutor::readOperands(int32_t& id, Camera3DLayerAttributeSet& values)
{
    CodeReader& r = *reader();
    bool hasId = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            id = r.readInt();
            hasId = true;
        } else if (tag >= kFirstValueTag && tag < kFirstValueTag + CameraLayerAttr::Count) {
            values.set(tag - kFirstValueTag, r.readReal());
        } else {
            r.evaluate();
        }
    }
    return hasId;
}

void Camera3DLayerCmdExecutor::create()
{
    int32_t id = 0;
    Camera3DLayerAttributeSet values;
    if (!readOperands(id, values))
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.createLayer(Camera3DLayer::kTypeName);
    auto* camera = dynamic_cast<Camera3DLayer*>(layer.get());
    if (!camera)
        return;
    values.applyTo(*camera);
    camera->update();
    std::shared_ptr<LayerManager::LayerInfo> existing = m_layers.findLayerInfo(id);
    if (existing && !existing->global)
        m_layers.eraseLayer(id);
    m_layers.addLayer(id, layer);
}

void Camera3DLayerCmdExecutor::modify()
{
    int32_t id = 0;
    Camera3DLayerAttributeSet values;
    if (!readOperands(id, values))
        return;
    auto* camera = dynamic_cast<Camera3DLayer*>(m_layers.findLayer(id).get());
    if (!camera)
        return;
    values.applyTo(*camera);
    camera->update();
}

}
