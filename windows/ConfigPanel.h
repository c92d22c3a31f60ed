#pragma once

namespace tyr {

// A page of the configuration window, or one setting control on a page. The window drives every
// page through it: Cancel reverts, "Reset Tab" resets and then refreshes.
class ConfigPanel {
public:
    virtual ~ConfigPanel() = default;
    // Every setting back to its value of the moment the page was built.
    virtual void revertChanges() = 0;
    // Every setting to its default value.
    virtual void resetToDefaults() = 0;
    // The controls show the settings' current values.
    virtual void updateFromSettings() = 0;
};

}
