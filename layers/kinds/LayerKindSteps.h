#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's step of the adjustment layer (45): it registers the layer type with the layer
// manager and the command executor with the decoder.
void contributeLayerKindSteps(InitChain& chain);

}
