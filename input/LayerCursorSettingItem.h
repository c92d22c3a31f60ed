#pragma once

#include "app/settings/SettingItem.h"

#include <memory>

namespace tyr {

class LayerCursorManager;

// "LayerCursorEnabled": whether layers show their own mouse cursors (off: the arrow everywhere).
// Stored with the user settings; it changes nothing once the manager is gone.
class SettingItemLayerCursorEnabled final : public SettingItemBool {
public:
    explicit SettingItemLayerCursorEnabled(std::shared_ptr<LayerCursorManager> manager);
    bool getBool() const override;
    void setBool(bool value) override;

private:
    std::weak_ptr<LayerCursorManager> m_manager;
};

}
