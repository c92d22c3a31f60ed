#pragma once

namespace tyr {

class InitChain;

// Fills the start-up steps of the message display: the message history (13), the fast-forward
// state when nobody made it (24), and the message window layer with its selector and the
// text-area executor (47).
void contributeMessageSteps(InitChain& chain);

}
