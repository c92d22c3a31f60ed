#pragma once

namespace tyr {

class InitChain;

// Fills the start-up steps of the reading aids: the read marks (23), the fast-forward state (24),
// its executor (25), its native (26) and its user commands (27).
void contributeReadingSteps(InitChain& chain);

}
