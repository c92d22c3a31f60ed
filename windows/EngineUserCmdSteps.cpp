/*
 * Registers init-chain steps, numbered by their chain.add calls, that add the exit, restart,
 * rewind and reload user commands when a user-command manager exists. Every step returns true, so
 * a missing manager skips its command without stopping the chain.
 */
#include "windows/EngineUserCmdSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "input/SimpleUserCmds.h"
#include "input/usercmd/UserCmdManager.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "windows/MessageBox.h"

#include <memory>

namespace tyr {

void contributeEngineUserCmdSteps(InitChain& chain)
{
    chain.add(76, [](SystemContainer& c) {
        if (c.userCmdManager)
            c.userCmdManager->add(std::make_shared<UserCmdExit>(c.mainWindow(), c.messageBoxFactory.get()));
        return true;
    });
    chain.add(77, [](SystemContainer& c) {
        if (c.userCmdManager)
            c.userCmdManager->add(std::make_shared<UserCmdRestart>(c.contextManager, c.messageBoxFactory.get()));
        return true;
    });
    chain.add(78, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        if (c.contextManager && c.reader)
            c.contextManager->setMaxSnapshots(getVyrOptionInt(c.reader->getOptionMap("UserCmdRewind"), "MaxCount", 0));
        c.userCmdManager->add(std::make_shared<UserCmdRewind>(c.contextManager, c.pauseState, c.messageBoxFactory.get()));
        return true;
    });
    chain.add(87, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        auto reload = std::make_shared<UserCmdReloadVyr>(c.reader, c.contextManager, c.messageBoxFactory.get());
        // A reload that failed after the reset leaves a game state that must not be written over
        // the files saved before it: neither the contexts nor the resume file.
        reload->setStateLostHandler([&c] {
            c.systemContextLoaded = false;
            c.startupCompleted = false;
            c.resumeArmed = false;
        });
        // The writer and the state-lost handler capture c by reference, so the container must
        // outlive the reload command.
        reload->setSystemContextWriter([&c] { return c.saveSystemContext(); });
        c.userCmdManager->add(reload);
        return true;
    });
}

}
