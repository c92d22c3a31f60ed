/*
 * Registers the init-chain steps that create the key command sender, add the engine's built-in
 * user commands to the user command manager and add their setting items. Every step returns true,
 * and each step that needs the command manager skips its work when there is none, so a missing
 * manager never stops the later steps.
 */
#include "input/UserCmdSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/UserSaveLoadProxy.h"
#include "app/settings/UserSettingManager.h"
#include "input/KeyCmdSender.h"
#include "input/SimpleUserCmdSettingItems.h"
#include "input/SimpleUserCmds.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrReader.h"
#include "ui/ScreenInputComponent.h"

#include <memory>

namespace tyr {

namespace {

// When there is no setting manager, the item is dropped and nothing is registered.
void addSetting(SystemContainer& c, SettingItemPtr item)
{
    if (c.userSettingManager)
        c.userSettingManager->addItem(std::move(item));
}

}

void contributeUserCmdSteps(InitChain& chain)
{
    chain.add(69, [](SystemContainer& c) {
        c.resumeOnStartupSetting = std::make_shared<SettingItemResumeOnStartup>();
        addSetting(c, c.resumeOnStartupSetting);
        // A hook that is already installed is kept. The one installed here captures the container
        // by reference and reads the setting on every call, so the container must outlive it, and
        // it answers false while the setting is null.
        if (!c.hooks.resumeOnStartupEnabled)
            c.hooks.resumeOnStartupEnabled = [&c] { return c.resumeOnStartupSetting && c.resumeOnStartupSetting->getBool(); };
        return true;
    });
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
        // Both commands are built on the same default save/load method. They are also handed to
        // the save/load proxy when one exists.
        auto save = std::make_shared<UserCmdDefaultSave>(c.defaultSaveLoadMethod, *c.userCmdManager);
        auto load = std::make_shared<UserCmdDefaultLoad>(c.defaultSaveLoadMethod, *c.userCmdManager);
        c.userCmdManager->add(save);
        c.userCmdManager->add(load);
        if (c.userSaveLoadProxy) {
            c.userSaveLoadProxy->addSaveCommand(save);
            c.userSaveLoadProxy->addLoadCommand(load);
        }
        // The method setting is added even when there is no proxy.
        addSetting(c, std::make_shared<SettingItemDefaultSaveLoadMethod>(c.defaultSaveLoadMethod));
        return true;
    });
    chain.add(85, [](SystemContainer& c) {
        addSetting(c, std::make_shared<SettingItemRightClickCommand>());
        return true;
    });
    // Runs after steps 73 to 84, so the commands added after step 71 also get key commands. It
    // does nothing when step 71 made no sender.
    chain.add(98, [](SystemContainer& c) {
        if (c.keyCmdSender)
            c.keyCmdSender->registerUserCmdKeyCommands();
        return true;
    });
}

}
