/*
 * Registers init step 66, which builds the text-area summarizer from the message window's text and
 * gives it to the context manager if one exists.
 */
#include "message/TextAreaSummaryStep.h"

#include "app/InitChain.h"
#include "app/SystemContainer.h"
#include "app/context/ContextManager.h"
#include "app/context/ContextSummarizer.h"
#include "message/TextAreaLayer.h"

namespace tyr {

void contributeTextAreaSummaryStep(InitChain& chain)
{
    chain.add(66, [](SystemContainer& c) {
        // The weak pointer keeps the summarizer from holding the layer alive; a gone or hidden
        // layer yields empty text.
        std::weak_ptr<textarealayer::TextAreaLayer> window = c.messageWindowLayer;
        c.textAreaSummarizer = std::make_shared<ContextSummarizerTextArea>([window]() -> std::u16string {
            auto layer = window.lock();
            if (!layer || !layer->isVisible())
                return {};
            return layer->getText();
        });
        if (c.contextManager)
            c.contextManager->addSummarizer(c.textAreaSummarizer.get());
        return true;
    });
}

}
