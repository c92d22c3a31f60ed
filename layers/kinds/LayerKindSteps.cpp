/*
 * Registers the adjustment, text and composite layer kinds as init chain steps 45, 46 and 48. Each
 * step returns true. The layer type goes to the manager only when one exists, while the executor
 * is created and registered in every case with the possibly null manager.
 */
#include "layers/kinds/LayerKindSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "layers/LayerManager.h"
#include "layers/kinds/AdjustmentLayer.h"
#include "layers/kinds/CompositeLayer.h"
#include "layers/kinds/TextLayer.h"
#include "layers/kinds/TextLayerCmdExecutor.h"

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

bool createTextLayers(SystemContainer& c)
{
    if (c.layerManager) {
        TextLayerServices services;
        services.virtualFonts = c.virtualFontNameTable;
        c.layerManager->addLayerType(std::make_shared<TextLayerType>(c.reader.get(), c.cameraManager.get(), services));
    }
    c.textLayerCmdExecutor = std::make_shared<TextLayerCmdExecutor>(c.layerManager);
    registerExecutor(c, *c.textLayerCmdExecutor);
    // The text natives need natives, a layer manager and a reader.
    if (c.natives && c.layerManager && c.reader)
        initTextLayerFunctions(*c.natives, *c.layerManager, *c.reader);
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
    chain.add(46, createTextLayers);
    chain.add(48, createCompositeLayers);
}

}
