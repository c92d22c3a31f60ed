#include "message/ReadingSteps.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "input/usercmd/UserCmdManager.h"
#include "message/CpmCheckList.h"
#include "message/ExecSpeedCmdExecutor.h"
#include "message/UserCmdFastForward.h"
#include "scenario/Decoder.h"
#include "scenario/ExecSpeed.h"
#include "scenario/NativeFunctionManager.h"

namespace tyr {

void contributeReadingSteps(InitChain& chain)
{
    chain.add(23, [](SystemContainer& c) {
        c.cpmCheckList = std::make_shared<CpmCheckList>(c.reader.get());
        c.addSystemHolder(c.cpmCheckList.get());
        return true;
    });
    chain.add(24, [](SystemContainer& c) {
        c.execSpeed = std::make_shared<ExecSpeed>(c.cpmCheckList.get());
        c.addGameHolder(c.execSpeed.get());
        return true;
    });
    chain.add(25, [](SystemContainer& c) {
        c.execSpeedCmdExecutor = std::make_shared<ExecSpeedCmdExecutor>(c.execSpeed);
        registerExecutor(c, *c.execSpeedCmdExecutor);
        return true;
    });
    chain.add(26, [](SystemContainer& c) {
        if (c.natives)
            initExecSpeedFunctions(*c.natives, c.execSpeed);
        return true;
    });
    chain.add(27, [](SystemContainer& c) {
        if (!c.userCmdManager)
            return true;
        Decoder* decoder = c.decoder.get();
        UserCmdManager& commands = *c.userCmdManager;
        commands.add(std::make_shared<UserCmdFastForwardOn>(c.execSpeed, decoder));
        commands.add(std::make_shared<UserCmdFastForwardOnForced>(c.execSpeed, decoder));
        commands.add(std::make_shared<UserCmdFastForwardOnFastest>(c.execSpeed, decoder));
        commands.add(createUserCmdFastForwardOff(c.execSpeed));
        commands.add(createUserCmdFastForwardOffExclusive(c.execSpeed));
        commands.add(std::make_shared<UserCmdFastForwardToggle>(c.execSpeed, decoder));
        return true;
    });
}

}
