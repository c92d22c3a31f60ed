#pragma once

#include "core/ChangeListener.h"
#include "ui/ButtonGroup.h"
#include "ui/ComponentHandle.h"
#include "ui/Panel.h"
#include "windows/ConfigWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}

namespace ruvo::qiv {
class DropDownList;
class RadioButton;
class Slider;
class TextLabel;
class ToggleButton;
}

namespace tyr {

class MessagePreviewPanel;
class SettingItem;
class VyrOptionMap;

// The text and the height of the face samples in font drop-downs; process-wide.
extern std::u16string fontSampleText;
extern int32_t fontSampleHeight;

// The sample of a face, drawn once per face (in the colour of its first request) and kept for the
// whole run.
std::shared_ptr<ruvo::image::Image> getFontSampleImage(const std::u16string& face, uint32_t color);
// A new transparent 4h x h image with the sample text drawn in the face.
std::shared_ptr<ruvo::image::Image> renderFontSample(const std::u16string& face, uint32_t color);

// One control bound to one setting item: it shows the item's caption and value and writes the item
// as soon as the player changes the widget, telling its callback which key changed.
class SettingItemUI : public ruvo::qiv::Panel, public ConfigPanel {
public:
    class SettingItemValueChangedCallback {
    public:
        virtual ~SettingItemValueChangedCallback() = default;
        virtual void valueChanged(const std::u16string& key) = 0;
    };

    SettingItemUI(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass, SettingItem* item,
        SettingItemValueChangedCallback* callback);
    ~SettingItemUI() override;

    // Integer kinds: an index equal to the current one changes nothing; one in the item's range is set;
    // either way a different index is reported to the callback.
    void setIndexAndNotify(int32_t index);
    // String kinds: a different string is set and reported.
    void setStringAndNotify(const std::u16string& value);

    // Persistent items only: back to the value of the moment the control was built.
    void revertChanges() override;
    // The item's default, set directly (the callback is not told).
    void resetToDefaults() override;

    SettingItem* getItem() const { return m_item; }
    ruvo::qiv::TextLabel* getCaptionLabel() const { return m_caption.get(); }

protected:
    // The caption label "name_<key>" (every kind but the check box).
    void makeCaption();

    SettingItem* m_item;
    int32_t m_indexAtBuild;
    std::u16string m_stringAtBuild;
    SettingItemValueChangedCallback* m_callback;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_caption;
};

// Kind 0: a radio button per choice.
class SettingItemUIRadioButton final : public SettingItemUI, public ruvo::core::ChangeListener {
public:
    SettingItemUIRadioButton(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback);
    ~SettingItemUIRadioButton() override;
    void updateFromSettings() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    ruvo::qiv::ButtonGroup& getGroup() { return m_group; }

private:
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_radioPanel;
    ruvo::qiv::ButtonGroup m_group;
};

// Kind 1: a slider between the item's end labels.
class SettingItemUISlider final : public SettingItemUI, public ruvo::core::ChangeListener {
public:
    SettingItemUISlider(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback);
    ~SettingItemUISlider() override;
    void updateFromSettings() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    ruvo::qiv::Slider* getSlider() const { return m_slider.get(); }

    // The unit step of a slider over a range r: 1 below 1000, else (r / 1000) x 10.
    static int32_t unitIncrementFor(int32_t range);

private:
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Panel> m_sliderPanel;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_decText;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::Slider> m_slider;
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::TextLabel> m_incText;
};

// Kind 2: a check box carrying the caption.
class SettingItemUICheckbox final : public SettingItemUI, public ruvo::core::ChangeListener {
public:
    SettingItemUICheckbox(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback);
    ~SettingItemUICheckbox() override;
    void updateFromSettings() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    ruvo::qiv::ToggleButton* getToggle() const { return m_toggle.get(); }

private:
    ruvo::imagecompo::ComponentPtr<ruvo::qiv::ToggleButton> m_toggle;
};

// Kinds 3 and 4: a drop-down list of the item's string choices; the font kind shows each face with
// a sample of it.
class SettingItemUIDropDownListString : public SettingItemUI, public ruvo::core::ChangeListener {
public:
    SettingItemUIDropDownListString(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback);
    ~SettingItemUIDropDownListString() override;
    void updateFromSettings() override;
    void stateChanged(const ruvo::core::ChangeEvent& event) override;
    ruvo::qiv::DropDownList* getList() const { return m_list.get(); }

protected:
    SettingItemUIDropDownListString(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback, const char* listId, const char* listClass);

    // The row that shows the value, or the list's item count when none does: the row of that text.
    virtual uint32_t rowOf(const std::u16string& value) const;
    // Selects the row that shows the item's value, when there is one.
    void selectRowOfValue();

    ruvo::imagecompo::ComponentPtr<ruvo::qiv::DropDownList> m_list;
};

class SettingItemUIFontString final : public SettingItemUIDropDownListString {
public:
    SettingItemUIFontString(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
        SettingItem* item, SettingItemValueChangedCallback* callback);

    // An entry of the open drop box: the face name and its sample, both transparent to the mouse.
    static ruvo::imagecompo::ComponentPtr<ruvo::qiv::RadioButton> createFontEntry(ruvo::qiv::Panel& content,
        const std::u16string& face);

protected:
    // A face is listed by one of its names (the one in the player's language, where it has one); a
    // value that names it otherwise (in another language, or as a Windows face drawn with it) shows
    // its row too.
    uint32_t rowOf(const std::u16string& value) const override;
};

// A "General" tab: category panels of setting controls in the order of the tab's "Items", in a
// scroll view that fills the page above its tab footer.
class GeneralConfigPanel final : public ruvo::qiv::Panel,
                                 public ConfigPanel,
                                 public SettingItemUI::SettingItemValueChangedCallback {
public:
    GeneralConfigPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass);
    ~GeneralConfigPanel() override;

    void buildItems(const VyrReader* reader, const std::shared_ptr<UserSettingManager>& settings,
        const std::shared_ptr<AudioManager>& audio, const std::shared_ptr<VirtualFontNameTable>& fonts,
        const std::shared_ptr<VyrOptionMap>& tab);

    void revertChanges() override;
    void resetToDefaults() override;
    void updateFromSettings() override;
    void valueChanged(const std::u16string& key) override;

    const std::vector<ConfigPanel*>& getControls() const { return m_controls; }
    const std::vector<MessagePreviewPanel*>& getPreviews() const { return m_previews; }
    int32_t getCategoryCount() const { return m_categoryCounter; }

private:
    ruvo::qiv::Panel* newCategoryPanel();
    void addAudioClasses(const VyrReader* reader, const std::shared_ptr<AudioManager>& audio);
    // A preview set up from the "MessagePreview..." options of "ConfigWindow".
    void addMessagePreview(const VyrReader* reader, const std::shared_ptr<UserSettingManager>& settings,
        const std::shared_ptr<VirtualFontNameTable>& fonts);

    int32_t m_categoryCounter { 0 };
    // Where the categories go: the content of the page's scroll view.
    ruvo::qiv::Panel* m_content { nullptr };
    std::vector<ConfigPanel*> m_controls;
    std::vector<MessagePreviewPanel*> m_previews;
    ruvo::qiv::Panel* m_category { nullptr };
    std::vector<ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component>> m_parts;
};

}
