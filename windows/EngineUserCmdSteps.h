#pragma once

namespace tyr {

class InitChain;

// The init-chain steps of the engine's own user commands that ask the player with a message box,
// made here where the box factory is known: "Exit" (76), "Restart" (77), "Rewind" with the rewind
// history limit (78) and "ReloadVyr" (87).
void contributeEngineUserCmdSteps(InitChain& chain);

}
