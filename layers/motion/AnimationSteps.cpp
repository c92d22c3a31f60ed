/*
 * Adds init step 53, which builds the dynamic layer controller and connects it to game holding,
 * layer deletion, script commands and natives.
 */
#include "layers/motion/AnimationSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/motion/DLCNativeFunctions.h"
#include "layers/motion/DynamicLayerController.h"
#include "layers/motion/DynamicLayerControllerCmdExecutor.h"

#include <memory>

namespace tyr {

void contributeAnimationSteps(InitChain& chain)
{
    chain.add(53, [](SystemContainer& c) {
        // Without a layer manager or a reader the step is skipped but still reports success,
        // leaving the controller and its executor unset.
        if (!c.layerManager || !c.reader)
            return true;
        c.dynamicLayerController = std::make_shared<DynamicLayerController>(*c.layerManager, *c.reader);
        // After the layer manager: loading binds the tasks to the layers it has restored.
        c.addGameHolder(c.dynamicLayerController.get());
        // The controller hears about each deleted layer.
        c.layerManager->addDeleteListener(c.dynamicLayerController.get());
        // The executor shares the controller, the execution speed and the reader.
        c.dynamicLayerControllerCmdExecutor =
            std::make_shared<DynamicLayerControllerCmdExecutor>(*c.dynamicLayerController, c.execSpeed, *c.reader);
        registerExecutor(c, *c.dynamicLayerControllerCmdExecutor);
        // Natives are registered only when a native function manager exists.
        if (c.natives)
            initDynamicLayerControllerFunctions(*c.natives, *c.dynamicLayerController);
        return true;
    });
}

}
