#pragma once

#include "app/settings/SettingItem.h"

#include <cstdint>
#include <memory>

namespace tyr {

// "DefaultSaveLoadMethod": how "DefaultSave" and "DefaultLoad" save and load, 0 through the
// save/load window, 1 quick. The value lives in the system container and outlives the item.
class SettingItemDefaultSaveLoadMethod final : public SettingItemChoice {
public:
    explicit SettingItemDefaultSaveLoadMethod(int32_t& method);
    // 1 when the value is 1, else 0.
    int32_t getIndex() const override;
    // 0 and 1 are stored; other indices are ignored.
    void setIndex(int32_t index) override;

private:
    int32_t& m_method;
};

// "RightClickCommand": which user command a right-button press starts, by the key command it is
// bound to in the current key command map: 0 "Scenario.MainMenu", 1 "Scenario.HideFrames",
// 2 "Scenario.MessageHistory", 3 none. Not stored by itself: the binding is stored with the key
// bindings.
class SettingItemRightClickCommand final : public SettingItemChoice {
public:
    SettingItemRightClickCommand();
    bool isPersistent() const override { return false; }
    // The index of the first plain right-button press binding among the four names, else 3.
    int32_t getIndex() const override;
    // Removes the plain right-button press from the four names and binds it to the index's name;
    // indices outside 0 to 3 are ignored. Other right-button strokes stay as they are.
    void setIndex(int32_t index) override;
};

// "ResumeOnStartup": whether the exit procedure writes the resume file (on) or deletes it (off).
class SettingItemResumeOnStartup final : public SettingItemBool {
public:
    SettingItemResumeOnStartup();
    bool getBool() const override { return m_value; }
    void setBool(bool value) override { m_value = value; }

private:
    bool m_value { false };
};

}
