#pragma once

namespace tyr {

class InitChain;

// The layer system's ties to the user settings: the visual-effect setting over the graph executor
// (step 40) and the user layer attributes with their commands (step 42).
void contributeUserLayerAttributeSteps(InitChain& chain);

}
