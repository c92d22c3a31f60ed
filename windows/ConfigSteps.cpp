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
        auto command = std::make_shared<UserCmdConfigQiv>(c.userSettingManager, c.screenInput.get(), c.pauseState,
            c.audioManager, c.virtualFontNameTable, c.reader, c.messageBoxFactory);
        // What the player confirms is stored at once, so that a crash does not lose it; the same
        // writes as at exit, under the same condition.
        command->setSettingsKeptHandler([&c] {
            if (!c.userSettingsLoaded || !c.reader || !c.userSettingManager)
                return;
            if (c.hooks.saveUserSettings)
                c.hooks.saveUserSettings();
            if (c.hooks.saveKeyBindings)
                c.hooks.saveKeyBindings();
        });
        c.userCmdManager->add(command);
        return true;
    });
}

}
