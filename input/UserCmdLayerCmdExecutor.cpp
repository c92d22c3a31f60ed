#include "input/UserCmdLayerCmdExecutor.h"

#include "input/UserCmdLayer.h"
#include "layers/LayerManager.h"
#include "scenario/CodeReader.h"

#include <memory>
#include <string>

namespace tyr {

namespace {

constexpr uint8_t EndOfOperands = 255;
constexpr uint8_t FirstAttributeTag = 16;

}

UserCmdLayerCmdExecutor::UserCmdLayerCmdExecutor(LayerManager& layers)
    : m_layers(layers)
{
}

const CodeCmdTableRow<UserCmdLayerCmdExecutor>* UserCmdLayerCmdExecutor::commandTable()
{
    static const CodeCmdTableRow<UserCmdLayerCmdExecutor> rows[] = {
        { Create, 0, &UserCmdLayerCmdExecutor::create },
        { Remove, 0, &UserCmdLayerCmdExecutor::remove },
        { 0, 0, nullptr },
    };
    return rows;
}

void UserCmdLayerCmdExecutor::create()
{
    CodeReader& r = *reader();
    UserCmdLayerAttributeSet values;
    bool hasId = false;
    int32_t id = 0;
    int32_t parent = DefaultParent;
    std::u16string pressName;
    std::u16string releaseName;
    int32_t tooltipImage = -1;
    int32_t tooltipX = 0;
    int32_t tooltipY = 0;
    int32_t tooltipZ = -1;
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        switch (tag) {
        case 0: id = r.readInt(); hasId = true; break;
        case 1: parent = r.readInt(); break;
        case 2:
        case 4: releaseName = r.readWString(); break;
        case 3: pressName = r.readWString(); break;
        case 5: tooltipImage = r.readInt(); break;
        case 6: tooltipX = r.readInt(); break;
        case 7: tooltipY = r.readInt(); break;
        case 8: tooltipZ = r.readInt(); break;
        default:
            if (tag >= FirstAttributeTag && tag < FirstAttributeTag + UserCmdLayerAttr::Count)
                values.set(tag - FirstAttributeTag, r.readReal());
            else
                r.evaluate();
        }
    }
    if (!hasId)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.createLayer("UserCmdLayer");
    auto* button = dynamic_cast<UserCmdLayer*>(layer.get());
    if (!button) {
        // Without the layer kind the scenario cannot go on: the decoder stops (reason 0).
        finishCommand(false);
        return;
    }
    values.setDefaults(-static_cast<double>(id));
    values.applyTo(*button);
    button->setToggle(!pressName.empty() && !releaseName.empty());
    button->updateFromCommands();
    button->setPressCommand(pressName);
    button->setReleaseCommand(releaseName);
    button->setTooltipImage(tooltipImage);
    button->setTooltipPlacement(tooltipX, tooltipY, tooltipZ);
    button->applyValues();
    std::shared_ptr<LayerManager::LayerInfo> existing = m_layers.findLayerInfo(id);
    if (existing && !existing->global)
        m_layers.eraseLayer(id);
    if (m_layers.addLayer(id, layer))
        m_layers.attachToLayer(button->getComponent(), parent);
}

void UserCmdLayerCmdExecutor::remove()
{
    CodeReader& r = *reader();
    for (uint8_t tag = r.readByte(); tag != EndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            m_layers.removeLayer(r.readInt());
        } else if (tag == 1) {
            if (r.readBool())
                m_layers.removeLayers("UserCmdLayer");
        } else {
            r.evaluate();
        }
    }
}

}
