/*
 * Adds two init chain steps for the layer commands and the image layer. Each step returns true
 * whether or not its dependencies exist, and skips only the work that lacks them.
 */
#include "layers/kinds/ImageLayerSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCmdExecutor.h"
#include "layers/kinds/ImageLayer.h"
#include "layers/kinds/ImageLayerCmdExecutor.h"

#include <memory>

namespace tyr {

void contributeImageLayerSteps(InitChain& chain)
{
    chain.add(37, [](SystemContainer& c) {
        // Step 37 needs the layer manager, reader and natives; without any one of them it does
        // nothing.
        if (!c.layerManager || !c.reader || !c.natives)
            return true;
        c.layerManagerCmdExecutor = std::make_shared<LayerManagerCmdExecutor>(*c.layerManager, *c.reader, *c.natives);
        registerExecutor(c, *c.layerManagerCmdExecutor);
        c.layerManagerCmdExecutor->initNativeFunction();
        return true;
    });
    chain.add(43, [](SystemContainer& c) {
        if (!c.layerManager)
            return true;
        // The image layer type is registered whenever the manager exists. The command executor
        // also needs variables, and the filter natives need both natives and reader.
        c.layerManager->addLayerType(std::make_shared<ImageLayerType>(c.reader.get(), c.cameraManager.get()));
        if (c.variables) {
            c.imageLayerCmdExecutor = std::make_shared<ImageLayerCmdExecutor>(*c.layerManager, *c.variables);
            registerExecutor(c, *c.imageLayerCmdExecutor);
        }
        if (c.natives && c.reader)
            initImageFilterFunctions(*c.natives, *c.layerManager, *c.reader);
        return true;
    });
}

}
