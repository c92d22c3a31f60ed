#include "windows/WindowSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/UserSaveLoadProxy.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"
#include "windows/MessageBox.h"
#include "windows/SaveWindow.h"

namespace tyr {

void contributeWindowSteps(InitChain& chain)
{
    chain.add(70, [](SystemContainer& c) {
        c.messageBoxFactory = std::make_shared<MessageBoxFactoryQiv>(c.screenInput.get());
        return true;
    });

    chain.add(79, [](SystemContainer& c) {
        if (!c.contextManager || !c.userSaveLoadProxy || !c.userCmdManager)
            return true;
        std::u16string onExit;
        if (c.reader && c.reader->getOptionInt("SaveOnExitEnabled", 0) != 0)
            onExit = c.reader->getOptionString("SaveOnExitFileName", u"onexit" + c.contextManager->getExtension());
        for (bool save : { true, false }) {
            auto command = std::make_shared<UserCmdSaveLoadQiv>(save, c.contextManager, c.userSaveLoadProxy.get(),
                c.screenInput.get(), c.pauseState, c.messageBoxFactory.get(), onExit);
            c.userCmdManager->add(command);
            if (save)
                c.userSaveLoadProxy->addSaveCommand(command);
            else
                c.userSaveLoadProxy->addLoadCommand(command);
        }
        return true;
    });

    chain.add(100, [](SystemContainer& c) {
        readLatestSlotId(c.reader.get());
        if (!c.hooks.writeLatestSlotId)
            c.hooks.writeLatestSlotId = [&c] { writeLatestSlotId(c.reader.get()); };
        return true;
    });
}

}
