#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's step 53: the dynamic layer controller (a game holder after the layer manager
// and a delete listener of it), its commands and its natives.
void contributeAnimationSteps(InitChain& chain);

}
