#include "input/InputSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/events/EventManager.h"
#include "input/events/LayerEventSources.h"

#include <memory>

namespace tyr {

void contributeInputSteps(InitChain& chain)
{
    chain.add(60, [](SystemContainer& c) {
        if (!c.variables || !c.reader || !c.decoder)
            return true;
        c.eventManager = std::make_shared<EventManager>(*c.variables, *c.reader, *c.decoder);
        c.addGameHolder(c.eventManager.get());
        c.eventManagerCmdExecutor = std::make_shared<EventManagerCmdExecutor>(*c.eventManager);
        registerExecutor(c, *c.eventManagerCmdExecutor);
        if (c.natives)
            initEventManagerFunctions(*c.natives, *c.eventManager);
        return true;
    });
    chain.add(62, [](SystemContainer& c) {
        if (!c.eventManager || !c.layerManager || !c.reader)
            return true;
        c.layerMouseEventSource =
            std::make_shared<LayerMouseEventSource>(*c.eventManager, *c.layerManager, *c.reader, c.pauseState);
        c.layerKeyEventSource = std::make_shared<LayerKeyEventSource>(*c.eventManager, *c.layerManager, *c.reader);
        c.eventManager->registerEventType(c.layerMouseEventSource);
        c.eventManager->registerEventType(c.layerKeyEventSource);
        c.layerEventCmdExecutor = std::make_shared<LayerEventCmdExecutor>(*c.eventManager, *c.layerMouseEventSource,
            *c.layerKeyEventSource);
        registerExecutor(c, *c.layerEventCmdExecutor);
        if (c.natives)
            initLayerEventFunctions(*c.natives, *c.eventManager, *c.layerMouseEventSource, *c.layerKeyEventSource,
                *c.reader);
        return true;
    });
}

}
