#pragma once

namespace tyr {

class InitChain;

// Fills the init chain's steps of the key command sender and the engine's own user commands that
// need no message box, with their setting items: 69, "ResumeOnStartup" (asked by the exit
// procedure); 71, the key command sender on the input root with the "InitialKeyMap" bindings; 73 to
// 75, "SkipCommand", "SkipFeed" and "ToggleScreenMode"; 84, "DefaultSave" and "DefaultLoad" with
// "DefaultSaveLoadMethod"; 85, "RightClickCommand"; 98, the key commands of every user command
// registered by then. The commands that
// ask with a message box are made by the system windows' steps (windows/EngineUserCmdSteps.h).
void contributeUserCmdSteps(InitChain& chain);

}
