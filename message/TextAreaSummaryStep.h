#pragma once

namespace tyr {

class InitChain;

// Init step 66: the "textarea" summary of save files, the text the message window shows.
void contributeTextAreaSummaryStep(InitChain& chain);

}
