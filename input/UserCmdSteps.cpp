#include "input/UserCmdSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "input/KeyCmdSender.h"
#include "input/SimpleUserCmds.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"

#include <memory>

namespace tyr {

void contributeUserCmdSteps(InitChain& chain)
{
    chain.add(71, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        c.keyCmdSender = std::make_shared<KeyCmdSender>(*c.userCmdManager);
        c.keyCmdSender->attach(c.screenInput.get());
        c.keyCmdSender->registerUserCmdKeyCommands();
        if (c.reader)
            c.keyCmdSender->addInitialKeyMap(*c.reader);
        return true;
    });
    chain.add(73, [](SystemContainer& c) {
        if (c.userCmdManager)
            c.userCmdManager->add(std::make_shared<UserCmdSkipCommand>(c.decoder.get()));
        return true;
    });
    chain.add(74, [](SystemContainer& c) {
        if (c.userCmdManager)
            c.userCmdManager->add(std::make_shared<UserCmdSkipFeed>(c.decoder.get()));
        return true;
    });
    chain.add(75, [](SystemContainer& c) {
        if (c.userCmdManager)
            c.userCmdManager->add(std::make_shared<UserCmdToggleScreenMode>(c.mainWindow()));
        return true;
    });
    chain.add(84, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        auto save = std::make_shared<UserCmdDefaultSave>(c.defaultSaveLoadMethod, *c.userCmdManager);
        auto load = std::make_shared<UserCmdDefaultLoad>(c.defaultSaveLoadMethod, *c.userCmdManager);
        c.userCmdManager->add(save);
        c.userCmdManager->add(load);
        if (c.userSaveLoadProxy) {
            c.userSaveLoadProxy->addSaveCommand(save);
            c.userSaveLoadProxy->addLoadCommand(load);
        }
        return true;
    });
    chain.add(98, [](SystemContainer& c) {
        if (c.keyCmdSender)
            c.keyCmdSender->registerUserCmdKeyCommands();
        return true;
    });
}

}
