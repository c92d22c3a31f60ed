#pragma once

#include "app/settings/SettingItem.h"
#include "core/ActionListener.h"
#include "core/ChangeListener.h"
#include "core/TimerTask.h"
#include "ui/ComponentHandle.h"
#include "ui/InputListeners.h"
#include "ui/Panel.h"
#include "ui/PushButton.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::qiv {
class TextLabel;
}

namespace tyr {

class UserSettingManager;
class VirtualFontNameTable;

// Keeps the opacity of the preview's text label at value x 255 / divisor of an integer setting.
class MessagePreviewBGOpacityController final : public SettingItemObserver {
public:
    // A divisor of 0 counts as 1. Observes the item and applies at once.
    MessagePreviewBGOpacityController(ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> label,
        const std::shared_ptr<SettingItemAnyInt>& item, int32_t divisor);
    ~MessagePreviewBGOpacityController() override;

    void settingChanged(SettingItemObservable& observable) override;
    void apply();
    int32_t getDivisor() const { return m_divisor; }

private:
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_label;
    std::weak_ptr<SettingItemAnyInt> m_item;
    int32_t m_divisor;
};

// A sample message typed out at the player's message speed, held for the auto-mode wait of its
// length and typed again: endlessly, or a given number of times after the "Test" button. A click
// starts it over at once.
class MessagePreviewPanel final : public ruvo::qiv::Panel,
                                  public ruvo::core::TimerTask,
                                  public ruvo::core::ChangeListener,
                                  public ruvo::imagecompo::RoutedMouseEventListener {
public:
    enum State : int32_t {
        Idle = 0,
        Typing = 1,
        Waiting = 2,
    };
    static constexpr int32_t DefaultBasePeriodMs = 15;

    // Shows the whole default text; does not start.
    MessagePreviewPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    ~MessagePreviewPanel() override;

    void setUserSettingManager(std::shared_ptr<UserSettingManager> settings) { m_settings = std::move(settings); }
    // The time per character at a message speed of 100 %.
    void setBasePeriod(int32_t ms) { m_basePeriod = ms; }
    int32_t getBasePeriod() const { return m_basePeriod; }
    // The label shows the new text whole; a running preview goes on with it from where it is.
    void setText(const std::u16string& text);
    const std::u16string& getText() const { return m_text; }
    // The label draws in the table's face for the virtual font, following later changes of it.
    void setVirtualFont(const std::shared_ptr<VirtualFontNameTable>& table, const std::u16string& name);
    // The label's opacity follows the scenario's integer setting of that key, divided by divisor.
    void setBackgroundOpacitySetting(const std::u16string& key, int32_t divisor);

    // Types the text from its start, the first character after delayMs.
    void start(int32_t delayMs);
    // Idle, showing the whole text.
    void stop();
    // A running preview is stopped first.
    void restart(int32_t delayMs);

    // Base period x message-speed percentage / 100, or the base period without that setting.
    int32_t getCharacterIntervalMs() const;
    // Characters of the text (a surrogate pair is one) x the auto-mode wait per character + 300, or
    // 500 without that setting.
    int32_t getEndWaitMs() const;

    // How many more runs follow the current one; -1 repeats endlessly.
    int32_t getRepeatCount() const { return m_repeatCount; }
    void setRepeatCount(int32_t count) { m_repeatCount = count; }
    int32_t getState() const { return m_state; }
    int32_t getPosition() const { return m_position; }
    int32_t getInterval() const { return m_interval; }
    ruvo::qiv::TextLabel* getTextLabel() const { return m_label.get(); }
    MessagePreviewBGOpacityController* getOpacityController() const { return m_opacity.get(); }

    void run() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    void leftPressed(ruvo::imagecompo::RoutedEventArgs& args) override;

private:
    void typeNextCharacter();
    void showTypedText();
    void applyVirtualFont();

    std::shared_ptr<UserSettingManager> m_settings;
    int32_t m_basePeriod { DefaultBasePeriodMs };
    std::shared_ptr<VirtualFontNameTable> m_fonts;
    std::u16string m_fontName;
    std::u16string m_text;
    int32_t m_state { Idle };
    int32_t m_position { 0 };
    int32_t m_interval { 10 };
    int32_t m_repeatCount { -1 };
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_label;
    std::shared_ptr<MessagePreviewBGOpacityController> m_opacity;
};

// The "Test" button of a preview in manual mode: command 0 types the preview once, 1 twice.
class MessagePreviewControlButton final : public ruvo::qiv::PushButton, public ruvo::core::ActionListener {
public:
    // The preview is looked up under searchRoot (not owned) when the button is pressed.
    MessagePreviewControlButton(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        ruvo::imagecompo::Component* searchRoot);
    ~MessagePreviewControlButton() override;

    void actionPerformed(const ruvo::core::ActionEvent& event) override;

private:
    ruvo::imagecompo::Component* m_searchRoot;
};

// The component itself when it is a preview, else the first preview depth-first among its
// children; null when there is none.
MessagePreviewPanel* findMessagePreviewPanel(ruvo::imagecompo::Component* component);

}
