#pragma once

namespace tyr {

class InitChain;

// The init-chain step of the configuration window: the "Config" user command (81).
void contributeConfigSteps(InitChain& chain);

}
