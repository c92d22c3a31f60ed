#include "layers/kinds/LayerKindSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"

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

}

void contributeLayerKindSteps(InitChain& chain)
{
    chain.add(45, createAdjustmentLayers);
}

}
