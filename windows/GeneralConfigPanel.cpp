/*
 * Builds the General configuration page from a tab's "Items" list. Each name becomes a control
 * bound to one setting item, "-" starts a new category panel, and "@AudioClasses" and
 * "@MessagePreview" insert the audio panel and a message preview. Each control writes its item as
 * the player changes it and reports the key to valueChanged, which restarts the previews when a
 * message speed setting moved. The page passes revertChanges, resetToDefaults and
 * updateFromSettings on to every control in build order. Font lists show each face with a sample
 * image that is rendered once per face and then cached.
 */
#include "windows/GeneralConfigPanel.h"

#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "image/Image.h"
#include "image/ImageFactories.h"
#include "image/TextRasterizer.h"
#include "platform/FontFamilyList.h"
#include "platform/GlyphSource.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"
#include "ui/DropDownList.h"
#include "ui/ImageLabel.h"
#include "ui/RadioButton.h"
#include "ui/ScrollablePanel.h"
#include "ui/SliderBase.h"
#include "ui/StyleRuleStore.h"
#include "ui/TextLabel.h"
#include "ui/ToggleButton.h"
#include "windows/AudioConfigPanel.h"
#include "windows/MessagePreviewPanel.h"

#include <cstdio>
#include <map>

namespace tyr {

using ruvo::imagecompo::ComponentPtr;
using ruvo::imagecompo::makeComponent;
using ruvo::qiv::Panel;

namespace {

// The automatic preview starts a moment after the page is built, and again after a speed change.
constexpr int32_t AutomaticStartDelayMs = 500;
// The delay before the previews restart after a message speed setting changed.
constexpr int32_t SettingRestartDelayMs = 100;

template<typename T>
ComponentPtr<T> shown(ComponentPtr<T> component)
{
    component->setVisible(true);
    component->invalidateAll();
    return component;
}

// The catalog's ids are plain ASCII: other texts are shown as they are.
std::u16string translated(const std::u16string& text)
{
    // u"Slow" becomes the id "Slow" and is looked up in the catalog. A zero, or any code unit at
    // or above 0x80, returns the text unchanged.
    std::string id;
    for (char16_t c : text) {
        if (c == 0 || c >= 0x80)
            return text;
        id.push_back(static_cast<char>(c));
    }
    return ruvo::core::translate(id.c_str());
}

std::map<std::u16string, std::shared_ptr<ruvo::image::Image>>& sampleCache()
{
    // A function-local static shared by every font list. It is keyed by face name only and never
    // cleared.
    static std::map<std::u16string, std::shared_ptr<ruvo::image::Image>> cache;
    return cache;
}

}

std::shared_ptr<ruvo::image::Image> getFontSampleImage(const std::u16string& face, uint32_t color)
{
    auto& cache = sampleCache();
    auto found = cache.find(face);
    if (found != cache.end())
        return found->second;
    // A face not yet in the cache is rendered once and stored, and that includes the blank image
    // of a face whose font could not be set.
    auto image = renderFontSample(face, color);
    cache.emplace(face, image);
    return image;
}

std::shared_ptr<ruvo::image::Image> renderFontSample(const std::u16string& face, uint32_t color)
{
    const int32_t h = fontSampleHeight;
    // The image is four heights wide and one height high: with the default height of 16 it is 64
    // by 16.
    std::shared_ptr<ruvo::image::Image> image = ruvo::image::createImageBARGB(4 * h, h, true);
    ruvo::image::TextRasterizer rasterizer;
    // If the font cannot be set, the blank image is returned, so the list still gets a sample of
    // the right size.
    if (!rasterizer.setFontParams(face, h, 0, 400, false, false, false))
        return image;
    rasterizer.setBodyColor(color);
    rasterizer.setDecorColor(0);
    rasterizer.drawText(image.get(), 0, rasterizer.getFontAscent(), fontSampleText.c_str(), 0, 0);
    return image;
}

// ---------------------------------------------------------------- controls

SettingItemUI::SettingItemUI(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
    SettingItem* item, SettingItemValueChangedCallback* callback)
    : Panel(parent, std::move(id), std::move(styleClass))
    , m_item(item)
    , m_indexAtBuild(item->getIndex())
    , m_stringAtBuild(item->getString())
    , m_callback(callback)
{
    // The index and string were taken from the item in the initializer list, before anything could
    // change them. revertChanges goes back to those values.
    setVisible(true);
}

SettingItemUI::~SettingItemUI() = default;

void SettingItemUI::makeCaption()
{
    m_caption = shown(makeComponent<ruvo::qiv::TextLabel>(this, "name_" + m_item->getKeyAnsi(),
        "tyr-config-setting-item-name"));
    m_caption->setText(m_item->getCaption());
}

void SettingItemUI::setIndexAndNotify(int32_t index)
{
    // An unchanged value neither writes nor notifies. A control set by updateFromSettings, whose
    // change event comes back here with the item's own value, is therefore a no-op.
    if (index == m_item->getIndex())
        return;
    // Only an index within the item's range is written.
    if (index >= m_item->getMinValue() && index <= m_item->getMaxIndex())
        m_item->setIndex(index);
    if (m_callback)
        m_callback->valueChanged(m_item->getKey());
}

void SettingItemUI::setStringAndNotify(const std::u16string& value)
{
    if (value == m_item->getString())
        return;
    m_item->setString(value);
    if (m_callback)
        m_callback->valueChanged(m_item->getKey());
}

void SettingItemUI::revertChanges()
{
    // Items that are not persistent keep their value on Cancel.
    if (!m_item->isPersistent())
        return;
    // Integer kinds restore the index taken at build, and the other kinds restore the string. Both
    // go through the notify path, so valueChanged sees a reverted speed too.
    if (SettingItem::isIntegerKind(m_item->getUiKind()))
        setIndexAndNotify(m_indexAtBuild);
    else
        setStringAndNotify(m_stringAtBuild);
}

void SettingItemUI::resetToDefaults()
{
    // Writes the item only. Neither the control nor the callback hears of it, so the window calls
    // updateFromSettings afterwards.
    if (SettingItem::isIntegerKind(m_item->getUiKind()))
        m_item->setIndex(m_item->getDefaultIndex());
    else
        m_item->setString(m_item->getDefaultString());
}

SettingItemUIRadioButton::SettingItemUIRadioButton(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, SettingItem* item, SettingItemValueChangedCallback* callback)
    : SettingItemUI(parent, std::move(id), std::move(styleClass), item, callback)
{
    makeCaption();
    m_radioPanel = shown(makeComponent<Panel>(this, "", "tyr-config-setting-item-radio-panel"));
    // Makes one button for each value from the minimum to the maximum index, at position value
    // minus minimum. With a range of 1 to 3 the buttons are choice1 to choice3, and index 2
    // selects position 1.
    for (int32_t i = item->getMinValue(); i <= item->getMaxIndex(); ++i) {
        char buttonId[24];
        std::snprintf(buttonId, sizeof buttonId, "choice%d", static_cast<int>(i));
        auto button = makeComponent<ruvo::qiv::RadioButton>(m_radioPanel.get(), buttonId,
            "tyr-config-setting-item-radio-button");
        button->setText(item->getChoiceCaption(i).value_or(std::u16string()));
        button->setVisible(true);
        button->invalidateAll();
        m_group.insertButton(m_group.getButtonCount(), button);
    }
    m_group.addChangeListener(this);
    const int32_t position = item->getIndex() - item->getMinValue();
    // A stored index outside the range selects no button.
    if (position >= 0 && position < m_group.getButtonCount())
        m_group.getButton(position)->setSelected(true);
}

SettingItemUIRadioButton::~SettingItemUIRadioButton()
{
    m_group.removeChangeListener(this);
}

void SettingItemUIRadioButton::updateFromSettings()
{
    const int32_t position = m_item->getIndex() - m_item->getMinValue();
    if (position >= 0)
        m_group.setSelectedIndex(position);
}

void SettingItemUIRadioButton::stateChanged(const ruvo::core::ChangeEvent& event)
{
    if (event.source == &m_group)
        setIndexAndNotify(m_item->getMinValue() + event.value);
}

int32_t SettingItemUISlider::unitIncrementFor(int32_t range)
{
    // Ranges under 1000 step by 1. From 1000 up the step is ten for each whole thousand: a range
    // of 2500 steps by 20, and a block move is 40.
    return range < 1000 ? 1 : range / 1000 * 10;
}

SettingItemUISlider::SettingItemUISlider(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass,
    SettingItem* item, SettingItemValueChangedCallback* callback)
    : SettingItemUI(parent, std::move(id), std::move(styleClass), item, callback)
{
    makeCaption();
    m_sliderPanel = shown(makeComponent<Panel>(this, "", "tyr-config-setting-item-slider-panel"));
    auto endText = [](const std::optional<std::u16string>& caption) {
        // A missing or empty end caption leaves the label empty; any other caption goes through
        // translated.
        return caption && !caption->empty() ? translated(*caption) : std::u16string();
    };
    m_decText = shown(makeComponent<ruvo::qiv::TextLabel>(m_sliderPanel.get(), "",
        "tyr-config-setting-item-slider-dec-text"));
    m_decText->setText(endText(item->getMinCaption()));
    m_slider = shown(makeComponent<ruvo::qiv::Slider>(m_sliderPanel.get(), "slider_" + item->getKeyAnsi(),
        "tyr-config-setting-item-slider"));
    m_incText = shown(makeComponent<ruvo::qiv::TextLabel>(m_sliderPanel.get(), "",
        "tyr-config-setting-item-slider-inc-text"));
    m_incText->setText(endText(item->getMaxCaption()));

    // The slider's range is the item's index range, so the slider value is the item index with no
    // conversion.
    m_slider->setMinimum(item->getMinValue());
    m_slider->setMaximum(item->getMaxIndex());
    const int32_t unit = unitIncrementFor(item->getMaxIndex() - item->getMinValue());
    m_slider->setUnitIncrement(unit);
    m_slider->setBlockIncrement(unit * 2);
    m_slider->setValue(item->getIndex(), true);
    m_slider->addChangeListener(this);
}

SettingItemUISlider::~SettingItemUISlider()
{
    if (m_slider)
        m_slider->removeChangeListener(this);
}

void SettingItemUISlider::updateFromSettings()
{
    m_slider->setValue(m_item->getIndex(), true);
}

void SettingItemUISlider::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Only value changes are written; other slider events are ignored.
    if (event.what == ruvo::qiv::SliderBase::ValueChanged)
        setIndexAndNotify(m_slider->getValue());
}

SettingItemUICheckbox::SettingItemUICheckbox(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, SettingItem* item, SettingItemValueChangedCallback* callback)
    : SettingItemUI(parent, std::move(id), std::move(styleClass), item, callback)
{
    m_toggle = shown(makeComponent<ruvo::qiv::ToggleButton>(this, "checkbox_" + item->getKeyAnsi(),
        "tyr-config-setting-item-checkbox"));
    m_toggle->setText(item->getCaption());
    // Any nonzero index shows as checked. Unchecking writes 0 and checking writes 1.
    m_toggle->setSelected(item->getIndex() != 0);
    m_toggle->addChangeListener(this);
}

SettingItemUICheckbox::~SettingItemUICheckbox() = default;

void SettingItemUICheckbox::updateFromSettings()
{
    const bool selected = m_item->getIndex() != 0;
    // The toggle is set only when it really differs, so no needless change event is raised.
    if (m_toggle->getModel().isSelected() != selected)
        m_toggle->setSelected(selected);
}

void SettingItemUICheckbox::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // Acts only when the Selected bit is among what changed; event.value carries the new state.
    if (event.what & ruvo::qiv::ButtonModel::Selected)
        setIndexAndNotify((event.value & ruvo::qiv::ButtonModel::Selected) ? 1 : 0);
}

SettingItemUIDropDownListString::SettingItemUIDropDownListString(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, SettingItem* item, SettingItemValueChangedCallback* callback)
    : SettingItemUIDropDownListString(parent, std::move(id), std::move(styleClass), item, callback, "dropdown_",
          "tyr-config-setting-item-dropdownlist")
{
}

SettingItemUIDropDownListString::SettingItemUIDropDownListString(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, SettingItem* item, SettingItemValueChangedCallback* callback, const char* listId,
    const char* listClass)
    : SettingItemUI(parent, std::move(id), std::move(styleClass), item, callback)
{
    makeCaption();
    // The rows are the item's choice captions in order. The list's id is the listId prefix plus
    // the item key.
    m_list = shown(makeComponent<ruvo::qiv::DropDownList>(this, listId + item->getKeyAnsi(), listClass));
    for (int32_t i = 0; i < item->getStringChoiceCount(); ++i)
        m_list->addItem(item->getChoiceCaption(i).value_or(std::u16string()));
    selectRowOfValue();
    m_list->addChangeListener(this);
}

SettingItemUIDropDownListString::~SettingItemUIDropDownListString()
{
    if (m_list)
        m_list->removeChangeListener(this);
}

void SettingItemUIDropDownListString::updateFromSettings()
{
    selectRowOfValue();
}

uint32_t SettingItemUIDropDownListString::rowOf(const std::u16string& value) const
{
    return m_list->findItem(value);
}

void SettingItemUIDropDownListString::selectRowOfValue()
{
    const uint32_t found = rowOf(m_item->getString());
    // A row at or past the item count means the value was not found, and the selection is left as
    // it was.
    if (found < m_list->getItemCount())
        m_list->setSelectedIndex(found);
}

void SettingItemUIDropDownListString::stateChanged(const ruvo::core::ChangeEvent& event)
{
    // The selected text, not the row number, is written, so the setting holds the caption string.
    if (event.what == ruvo::qiv::DropDownList::SelectionChanged && m_list->getSelectedIndex() < m_list->getItemCount())
        setStringAndNotify(m_list->getSelectedText());
}

SettingItemUIFontString::SettingItemUIFontString(ruvo::imagecompo::Component* parent, std::string id,
    std::string styleClass, SettingItem* item, SettingItemValueChangedCallback* callback)
    : SettingItemUIDropDownListString(parent, std::move(id), std::move(styleClass), item, callback, "font_",
          "tyr-config-setting-item-font")
{
    m_list->setItemBuilder(&SettingItemUIFontString::createFontEntry);
    // The base's constructor looked for the value's text only.
    selectRowOfValue();
}

uint32_t SettingItemUIFontString::rowOf(const std::u16string& value) const
{
    const uint32_t exact = m_list->findItem(value);
    // An exact match wins, and an empty value is not looked up any further.
    if (exact < m_list->getItemCount() || value.empty())
        return exact;
    // Otherwise the installed family that stands for the value is expanded to its names, and the
    // first name present in the list gives the row. If none is present, the item count signals not
    // found.
    for (const std::u16string& name : ruvo::platform::fontFamilyNames(ruvo::platform::installedFamilyFor(value))) {
        const uint32_t row = m_list->findItem(name);
        if (row < m_list->getItemCount())
            return row;
    }
    return m_list->getItemCount();
}

ComponentPtr<ruvo::qiv::RadioButton> SettingItemUIFontString::createFontEntry(Panel& content,
    const std::u16string& face)
{
    auto entry = shown(makeComponent<ruvo::qiv::RadioButton>(&content, "", "tyr-config-setting-item-font-item"));
    auto name = shown(makeComponent<ruvo::qiv::TextLabel>(entry.get(), "", "tyr-config-setting-item-font-item-fontname"));
    name->setText(face);
    // The name and the sample let the mouse through, so clicks land on the radio button entry
    // itself.
    name->setMouseTransparent(true);
    // The sample in the name's colour: a plain number in the sheet (#AARRGGBB is one), else white.
    const ruvo::qiv::LayoutProperty nameColor = ruvo::qiv::getStyleLayoutProperty(name.get(), "text-color", {});
    const uint32_t color
        = nameColor.kind == ruvo::qiv::LayoutProperty::Number ? static_cast<uint32_t>(nameColor.value) : 0xFFFFFFFFu;
    auto sample = shown(makeComponent<ruvo::qiv::ImageLabel>(entry.get(), "", "tyr-config-setting-item-font-item-sample"));
    sample->setMouseTransparent(true);
    sample->setImage(getFontSampleImage(face, color));
    return entry;
}

// ---------------------------------------------------------------- general page

GeneralConfigPanel::GeneralConfigPanel(ruvo::imagecompo::Component* parent, std::string id, std::string styleClass)
    : Panel(parent, std::move(id), std::move(styleClass))
{
    setVisible(true);
    // The page scrolls inside itself. Categories are added to m_content, and the scroll parts are
    // kept in m_parts.
    m_content = makeScrolledPageContent(*this, m_parts);
}

GeneralConfigPanel::~GeneralConfigPanel() = default;

Panel* GeneralConfigPanel::newCategoryPanel()
{
    // Ids run "<page id>-cat0", "<page id>-cat1" and so on. The new panel becomes m_category, and
    // the controls that follow are placed in it.
    auto panel = shown(makeComponent<Panel>(m_content, getId() + "-cat" + std::to_string(m_categoryCounter),
        "tyr-config-category-panel"));
    ++m_categoryCounter;
    m_parts.push_back(panel);
    m_category = panel.get();
    return m_category;
}

void GeneralConfigPanel::addAudioClasses(const VyrReader* reader, const std::shared_ptr<AudioManager>& audio)
{
    auto scroll = shown(makeComponent<ruvo::qiv::ScrollablePanel>(m_category, "", "tyr-config-audio-panel"));
    auto panel = makeComponent<AudioConfigPanel>(scroll->getWindow(), "", "tyr-config-audio-panel-content");
    scroll->setContent(panel.get());
    panel->setup(audio, reader);
    m_parts.push_back(scroll);
    m_parts.push_back(panel);
    // The audio panel joins m_controls, so it is reverted, reset and refreshed along with the
    // setting controls.
    m_controls.push_back(panel.get());
}

void GeneralConfigPanel::addMessagePreview(const VyrReader* reader,
    const std::shared_ptr<UserSettingManager>& settings, const std::shared_ptr<VirtualFontNameTable>& fonts)
{
    auto preview = shown(makeComponent<MessagePreviewPanel>(m_category, "", "tyr-config-message-preview"));
    preview->setUserSettingManager(settings);
    auto config = reader ? reader->getOptionMap("ConfigWindow") : nullptr;
    const int32_t period = getVyrOptionInt(config, "MessagePreviewPeriod", 0);
    // Each option applies only when it is present. A period of 0 or less, an empty font name or an
    // empty message keeps the preview's own value.
    if (period > 0)
        preview->setBasePeriod(period);
    const std::u16string font = getVyrOptionString(config, "MessagePreviewVirtualFont", u"");
    if (!font.empty())
        preview->setVirtualFont(fonts, font);
    const std::u16string message = getVyrOptionString(config, "MessagePreviewMessage", u"");
    if (!message.empty())
        preview->setText(message);
    const int32_t manual = getVyrOptionInt(config, "MessagePreviewManualMode", 0);
    if (manual != 0) {
        auto button = shown(makeComponent<MessagePreviewControlButton>(preview.get(), "",
            "tyr-config-message-preview-start", this));
        button->setText(ruvo::core::translate("Test"));
        // Manual mode 1 gives the button command 0, and any other nonzero mode gives command 1.
        // With mode 0 there is no button, and an idle preview starts by itself after
        // AutomaticStartDelayMs.
        button->setActionCommand(manual == 1 ? 0 : 1, 0, 0);
        m_parts.push_back(button);
    }
    else if (preview->getState() == MessagePreviewPanel::Idle) {
        preview->start(AutomaticStartDelayMs);
    }
    // The opacity divisor is 1 when its option is absent.
    preview->setBackgroundOpacitySetting(getVyrOptionString(config, "MessagePreviewBGOpacitySettingItemAnyName", u""),
        getVyrOptionInt(config, "MessagePreviewBGOpacityDivisor", 1));
    m_parts.push_back(preview);
    m_previews.push_back(preview.get());
}

void GeneralConfigPanel::buildItems(const VyrReader* reader, const std::shared_ptr<UserSettingManager>& settings,
    const std::shared_ptr<AudioManager>& audio, const std::shared_ptr<VirtualFontNameTable>& fonts,
    const std::shared_ptr<VyrOptionMap>& tab)
{
    // A first category always exists, so items that come before any "-" still have a parent panel.
    newCategoryPanel();
    auto items = getVyrOptionTuple(tab, "Items");
    if (!items)
        return;
    for (const auto& node : items->items) {
        auto entry = toVyrOptionString(node);
        if (!entry)
            continue;
        const std::u16string& name = entry->value;
        if (name == u"-") {
            newCategoryPanel();
            continue;
        }
        // Names starting with '@' insert special panels; any other '@' name is skipped.
        if (!name.empty() && name[0] == u'@') {
            if (name == u"@AudioClasses")
                addAudioClasses(reader, audio);
            else if (name == u"@MessagePreview")
                addMessagePreview(reader, settings, fonts);
            continue;
        }
        SettingItemPtr item = settings ? settings->findItem(name) : nullptr;
        if (!item) {
            ruvo::core::log(3,
                ruvo::core::translate(
                    "The configuration page names no setting item called %s; its later items are left out."),
                name);
            // An unknown name is logged at level 3 and ends the build. Items before it keep their
            // controls, and the items after it get none.
            return;
        }
        const std::string id = "panel_" + item->getKeyAnsi();
        const char* styleClass = "tyr-config-setting-item-panel";
        ComponentPtr<SettingItemUI> control;
        switch (item->getUiKind()) {
        case SettingItem::UiChoice:
            control = makeComponent<SettingItemUIRadioButton>(m_category, id, styleClass, item.get(), this);
            break;
        case SettingItem::UiLinear:
            control = makeComponent<SettingItemUISlider>(m_category, id, styleClass, item.get(), this);
            break;
        case SettingItem::UiBool:
            control = makeComponent<SettingItemUICheckbox>(m_category, id, styleClass, item.get(), this);
            break;
        case SettingItem::UiStringList:
            control = makeComponent<SettingItemUIDropDownListString>(m_category, id, styleClass, item.get(), this);
            break;
        case SettingItem::UiFont:
            control = makeComponent<SettingItemUIFontString>(m_category, id, styleClass, item.get(), this);
            break;
        // Other UI kinds get no control, and continue moves on to the next item.
        default:
            continue;
        }
        control->invalidateAll();
        m_parts.push_back(control);
        // m_parts keeps the control alive, while m_controls is the list the page's revert, reset
        // and refresh loop over.
        m_controls.push_back(control.get());
    }
}

void GeneralConfigPanel::revertChanges()
{
    for (auto* control : m_controls)
        control->revertChanges();
}

void GeneralConfigPanel::resetToDefaults()
{
    for (auto* control : m_controls)
        control->resetToDefaults();
}

void GeneralConfigPanel::updateFromSettings()
{
    for (auto* control : m_controls)
        control->updateFromSettings();
}

void GeneralConfigPanel::valueChanged(const std::u16string& key)
{
    // Only message speed and auto-click wait change what the preview shows, so only they restart
    // it, after SettingRestartDelayMs.
    if (key != u"UserMessageSpeed" && key != u"AutoClickWait")
        return;
    for (auto* preview : m_previews)
        preview->restart(SettingRestartDelayMs);
}

}
