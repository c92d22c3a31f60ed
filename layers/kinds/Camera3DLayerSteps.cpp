/*
 * Adds init step 51, which registers the camera layer type and its command executor when both the
 * layer manager and the camera manager exist.
 */
#include "layers/kinds/Camera3DLayerSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/kinds/Camera3DLayer.h"
#include "layers/kinds/Camera3DLayerCmdExecutor.h"

#include <memory>

namespace tyr {

void contributeCamera3DLayerSteps(InitChain& chain)
{
    chain.add(51, [](SystemContainer& c) {
        // Without either manager the step adds nothing but still returns true.
        if (!c.layerManager || !c.cameraManager)
            return true;
        c.layerManager->addLayerType(std::make_shared<Camera3DLayerType>(*c.cameraManager));
        c.cameraLayerCmdExecutor = std::make_shared<Camera3DLayerCmdExecutor>(*c.cameraManager, *c.layerManager);
        registerExecutor(c, *c.cameraLayerCmdExecutor);
        return true;
    });
}

}
