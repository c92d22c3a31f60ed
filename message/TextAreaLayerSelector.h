#pragma once

#include "scenario/ContextHolder.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace tyr {

class LayerManager;

namespace textarealayer {
class TextAreaLayer;
}

// Remembers which message window is current: the one that receives the scenario's text and that
// text commands, choices and click-wait marks use when they name no window. It holds the window
// weakly, so deleting the window clears the selection. A game context holder; a new game selects
// the global window -2.
class TextAreaLayerSelector final : public ContextHolder {
public:
    static constexpr int32_t GlobalTextAreaId = -2;

    // The manager is not owned and must outlive the selector.
    explicit TextAreaLayerSelector(LayerManager& layers);

    // The layer of the id becomes current when it is a message window; any other id empties the selection.
    void select(int32_t id);
    // No window is current.
    void clear() { m_current.reset(); }
    // The current window's id and true; -2 and false when there is none, or the window is no
    // longer known to the layer manager.
    std::pair<int32_t, bool> getCurrentId() const;
    std::shared_ptr<textarealayer::TextAreaLayer> getCurrent() const { return m_current.lock(); }

    // The record: byte 1 and the i32 id, or byte 0 without a current window.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    LayerManager& m_layers;
    std::weak_ptr<textarealayer::TextAreaLayer> m_current;
};

}
