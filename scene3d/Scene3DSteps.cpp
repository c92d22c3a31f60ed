/*
 * Registers the 3D scene's start-up step at order 50, which adds the mesh layer type and its
 * command executor when a layer manager exists.
 */
#include "scene3d/Scene3DSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "scene3d/Mesh3DLayer.h"
#include "scene3d/Mesh3DLayerCmdExecutor.h"

namespace tyr {

void contributeScene3DSteps(InitChain& chain)
{
    chain.add(50, [](SystemContainer& c) {
        // Without a layer manager there is nothing to register the layer kind with.
        if (!c.layerManager)
            return true;
        c.layerManager->addLayerType(std::make_shared<Mesh3DLayerType>(c.reader.get(), c.cameraManager.get()));
        // The container keeps the executor, so the registration and later users reach the same
        // instance.
        c.meshLayerCmdExecutor = std::make_shared<Mesh3DLayerCmdExecutor>(*c.layerManager);
        registerExecutor(c, *c.meshLayerCmdExecutor);
        return true;
    });
}

}
