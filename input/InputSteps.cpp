#include "input/InputSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/events/EventManager.h"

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
}

}
