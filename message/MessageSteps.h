#pragma once

namespace tyr {

class InitChain;

// Fills the start-up steps of the message display: the message history (13), the message window
// layer with its selector, the wait-mark manager, the text-area and choice executors and the
// text-area natives (47), and the click wait (55).
void contributeMessageSteps(InitChain& chain);

}
