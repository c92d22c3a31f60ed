#pragma once

namespace tyr {

class InitChain;

// Fills the start-up steps of the message display: the message history (13) and the message
// window layer with its selector (47).
void contributeMessageSteps(InitChain& chain);

}
