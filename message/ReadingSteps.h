#pragma once

namespace tyr {

class InitChain;

// Fills the start-up steps of the reading aids: the read marks (23), the fast-forward state (24),
// its executor (25), its native (26) and its user commands (27); the frame hider with the
// "HideFrames" user command, its executor and natives (41); auto mode with its executor and user
// commands (56).
void contributeReadingSteps(InitChain& chain);

}
