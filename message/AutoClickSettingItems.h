#pragma once

#include "app/settings/SettingItem.h"

#include <memory>

namespace tyr {

class AutoClickManager;

// "AutoClickWait": the auto-mode wait per character in ms, a slider from 0 to the scenario's
// "MaxWaitTimePerChar"; it never reports or stores a value outside that range.
class SettingItemAutoClickWaitPerChar final : public SettingItemIntLinear {
public:
    SettingItemAutoClickWaitPerChar(std::shared_ptr<AutoClickManager> manager, int32_t maximum);
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;

private:
    std::weak_ptr<AutoClickManager> m_manager;
};

// "AutoClickVoiceEnabled": whether auto mode waits for the page's voices.
class SettingItemAutoClickVoiceEnabled final : public SettingItemBool {
public:
    explicit SettingItemAutoClickVoiceEnabled(std::shared_ptr<AutoClickManager> manager);
    bool getBool() const override;
    void setBool(bool value) override;

private:
    std::weak_ptr<AutoClickManager> m_manager;
};

}
