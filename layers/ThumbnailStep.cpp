/*
 * Adds init step 65, which creates the save-file thumbnail summarizer over the screen area and
 * registers it with the context manager when one exists.
 */
#include "layers/ThumbnailStep.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "layers/ScreenArea.h"
#include "scenario/VyrReader.h"

namespace tyr {

void contributeThumbnailStep(InitChain& chain)
{
    chain.add(65, [](SystemContainer& c) {
        // Without a reader the size is 240 x 180, matching the option defaults.
        int32_t width = c.reader ? c.reader->getOptionInt("SaveThumbnailSizeX", 240) : 240;
        int32_t height = c.reader ? c.reader->getOptionInt("SaveThumbnailSizeY", 180) : 180;
        c.thumbnailSummarizer = std::make_shared<ContextSummarizerThumbnail>(c.screenArea.get(), width, height);
        if (c.contextManager)
            c.contextManager->addSummarizer(c.thumbnailSummarizer.get());
        return true;
    });
}

}
