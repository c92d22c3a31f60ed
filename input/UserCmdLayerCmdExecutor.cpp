/*
 * Script commands that create and remove user-command button layers through the layer manager.
 * create reads its operand block into locals and a full attribute set, builds a layer of the
 * registered "UserCmdLayer" kind, sets it up in a fixed order and installs it under its id; remove
 * drops layers by id, or every layer of that kind.
 */
#include "input/UserCmdLayerCmdExecutor.h"

#include "input/UserCmdLayer.h"
#include "layers/LayerAttributeOperands.h"
#include "layers/LayerManager.h"
#include "layers/kinds/LayerKindCommands.h"
#include "scenario/OperandTable.h"

#include <memory>
#include <string>

namespace tyr {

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
    readOperandBlock(*reader(), {
        { 0, id, hasId },
        { 1, parent },
        { 2, releaseName },
        { 3, pressName },
        { 4, releaseName },
        { 5, tooltipImage },
        { 6, tooltipX },
        { 7, tooltipY },
        { 8, tooltipZ },
        attributeOperands(values),
    });
    // Without operand 0 there is no id to install the layer under, so the command does nothing and
    // creates no layer.
    if (!hasId)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.createLayer("UserCmdLayer");
    auto* button = dynamic_cast<UserCmdLayer*>(layer.get());
    if (!button) {
        // Without the layer kind the scenario cannot go on: the decoder stops (reason 0).
        finishCommand(false);
        return;
    }
    // Attributes the block left unset take defaults derived from the negated id, so id 5 gives -5.
    values.setDefaults(-static_cast<double>(id));
    values.applyTo(*button);
    // Only a button given both command names becomes a toggle; one name alone makes a push button.
    button->setToggle(!pressName.empty() && !releaseName.empty());
    button->updateFromCommands();
    button->setPressCommand(pressName);
    button->setReleaseCommand(releaseName);
    button->setTooltipImage(tooltipImage);
    button->setTooltipPlacement(tooltipX, tooltipY, tooltipZ);
    // Pending attribute values are applied last, once the commands and the tooltip are in place.
    button->applyValues();
    // The layer is attached to its parent only when replaceLayer reports that it was installed
    // under the id.
    if (replaceLayer(m_layers, id, layer))
        m_layers.attachToLayer(button->getComponent(), parent);
}

void UserCmdLayerCmdExecutor::remove()
{
    readOperandBlock(*reader(), {
        Operand::onInt(0, [this](int32_t id) { m_layers.removeLayer(id); }),
        Operand::onBool(1, [this](bool all) {
            if (all)
                m_layers.removeLayers("UserCmdLayer");
        }),
    });
}

}
