#pragma once

namespace tyr {

class InitChain;

// The init-chain steps of the system windows: the text-input executor (57), the message-box
// factory (70), "MainMenu" (72, its items read at 99), "Save" and "Load" (79), "QuickSave" and
// "QuickLoad" (80), "MessageHistory" (82), "ReplayLastVoice" (83) and the latest slot id (100,
// written back by the exit procedure).
void contributeWindowSteps(InitChain& chain);

}
