#pragma once

#include "core/MessageListener.h"

#include <cstdint>

namespace tyr::textarealayer {

class TextArea;

// What a message window tells its listeners. Kind 0: the typewriter display finished; count is
// the number of inlines.
struct TextAreaLayerEvent {
    static constexpr int32_t DisplayFinished = 0;

    TextArea* source { nullptr };
    int32_t kind { 0 };
    int32_t count { 0 };
};

// Receives the events of message windows as posted messages; a listener destroyed before
// delivery gets nothing.
class TextAreaLayerListener : public ruvo::core::MessageListener {
public:
    virtual void onTextAreaLayerEvent(const TextAreaLayerEvent& event) = 0;
};

}
