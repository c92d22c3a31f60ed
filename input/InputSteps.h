#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's steps of input: 49, the user-command button layer kind and its commands;
// 54, the layer cursor manager with its commands and natives; 59, the timer manager, the timer
// event source and the timer natives; 60, the event manager with its commands and natives; 61, the
// functional event handler manager; 62, the layer event sources, their commands and natives and the
// functional layer handler types; 63, the timer event commands and the functional timer handlers.
void contributeInputSteps(InitChain& chain);

}
