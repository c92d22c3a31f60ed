#pragma once

namespace tyr {

class InitChain;

// The init-chain steps of game contexts: the context manager (1) with the start-up and exit hooks
// of the resume file, the save on exit and the system context file; the date, chapter and comment
// summaries (64); the save file's header block (67); the user save/load proxy and the context
// commands (68); the system context (93) and the first snapshot (94). The thumbnail (65) and the
// message window's text (66) are added by the layer and message libraries.
void contributeContextSteps(InitChain& chain);

}
