#include "windows/WindowSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "ui/ScreenInputComponent.h"
#include "windows/MessageBox.h"

namespace tyr {

void contributeWindowSteps(InitChain& chain)
{
    chain.add(70, [](SystemContainer& c) {
        c.messageBoxFactory = std::make_shared<MessageBoxFactoryQiv>(c.screenInput.get());
        return true;
    });
}

}
