#pragma once

namespace tyr {

class InitChain;

// The init-chain steps of the screen and graph areas, the transitions and the colour layer:
// 38 (effector, screen area -1, graph area -3), 39 (screen and graph executors), 44 (colour layers).
void contributeScreenSteps(InitChain& chain);

}
