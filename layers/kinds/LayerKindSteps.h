#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's steps of the adjustment layer (45), the text layer (46, with its natives)
// and the composite layer (48): each registers its layer type with the layer manager and its command
// executor with the decoder.
void contributeLayerKindSteps(InitChain& chain);

}
