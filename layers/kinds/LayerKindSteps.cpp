#include "layers/kinds/LayerKindSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/CompositeLayer.h"

#include <memory>

namespace tyr {

namespace {

bool createAdjustmentLayers(SystemContainer& c)
{
    if (c.layerManager)
        c.layerManager->addLayerType(std::make_shared<AdjustmentLayerType>());
    c.adjustmentLayerCmdExecutor = std::make_shared<AdjustmentLayerCmdExecutor>(c.layerManager);
    registerExecutor(c, *c.adjustmentLayerCmdExecutor);
    return true;
}

bool createCompositeLayers(SystemContainer& c)
{
    if (c.layerManager)
        c.layerManager->addLayerType(std::make_shared<CompositeLayerType>(c.reader.get(), c.cameraManager.get()));
    c.compositeLayerCmdExecutor = std::make_shared<CompositeLayerCmdExecutor>(c.layerManager);
    registerExecutor(c, *c.compositeLayerCmdExecutor);
    return true;
}

}

void contributeLayerKindSteps(InitChain& chain)
{
    chain.add(45, createAdjustmentLayers);
    chain.add(48, createCompositeLayers);
}

}
