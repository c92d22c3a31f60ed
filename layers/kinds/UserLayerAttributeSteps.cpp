/*
 * Adds two init steps that tie the layer system to the user settings.
 */
#include "layers/kinds/UserLayerAttributeSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/settings/UserSettingManager.h"
#include "layers/GraphCmdExecutor.h"
#include "layers/SettingItemVisualEffect.h"
#include "layers/kinds/UserLayerAttributeManager.h"

namespace tyr {

void contributeUserLayerAttributeSteps(InitChain& chain)
{
    chain.add(40, [](SystemContainer& c) {
        // The visual-effect item needs both the setting manager and the graph executor; without
        // them the step still succeeds.
        if (c.userSettingManager && c.graphCmdExecutor)
            c.userSettingManager->addItem(std::make_shared<SettingItemVisualEffect>(c.graphCmdExecutor));
        return true;
    });
    chain.add(42, [](SystemContainer& c) {
        // Built even when the layer or setting manager is null, since its methods check for them.
        // It becomes a game holder, and its executor is registered for the bind and unbind
        // commands.
        c.userLayerAttributeManager = std::make_shared<UserLayerAttributeManager>(c.layerManager, c.userSettingManager);
        c.addGameHolder(c.userLayerAttributeManager.get());
        c.userLayerAttributeCmdExecutor = std::make_shared<UserLayerAttributeCmdExecutor>(c.userLayerAttributeManager);
        registerExecutor(c, *c.userLayerAttributeCmdExecutor);
        return true;
    });
}

}
