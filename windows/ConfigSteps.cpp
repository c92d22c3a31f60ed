#include "windows/ConfigSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/usercmd/UserCmdManager.h"
#include "ui/ScreenInputComponent.h"
#include "windows/ConfigWindow.h"
#include "windows/MessageBox.h"

namespace tyr {

void contributeConfigSteps(InitChain& chain)
{
    chain.add(81, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        c.userCmdManager->add(std::make_shared<UserCmdConfigQiv>(c.userSettingManager, c.screenInput.get(),
            c.pauseState, c.audioManager, c.virtualFontNameTable, c.reader, c.messageBoxFactory));
        return true;
    });
}

}
