#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyr {

// One user setting: a named value that the configuration window shows as a control, that the script
// reads and writes by key and that the user-setting manager stores between runs. An item owns no
// value as a rule: it reads and applies the live state of what it controls, so every view of it
// agrees. Items are shared; main thread only.
//
// Integer kinds (0 to 2) work through the index operations, string kinds (3 and 4) through the string
// operations; each kind answers the other kind's operations with 0, empty strings and no effect.
class SettingItem {
public:
    // What the configuration window shows for the item.
    enum UiKind : int32_t {
        UiChoice = 0,     // radio buttons
        UiLinear = 1,     // slider
        UiBool = 2,       // check box
        UiStringList = 3, // drop-down list
        UiFont = 4,       // font chooser
    };

    virtual ~SettingItem();

    // The label in the configuration window.
    virtual std::u16string getCaption() const = 0;
    // The registry value name, the script key and the configuration window's item name.
    virtual std::u16string getKey() const = 0;
    virtual int32_t getUiKind() const = 0;
    // Whether the user-setting manager stores the item.
    virtual bool isPersistent() const = 0;

    virtual int32_t getIndex() const = 0;
    // Sets and applies the value; the item's own rules decide what an out-of-range value does.
    virtual void setIndex(int32_t index) = 0;
    virtual int32_t getMinValue() const = 0;
    virtual int32_t getMaxIndex() const = 0;
    // The labels of a slider's ends and of choice i; none where the item has no such label.
    virtual std::optional<std::u16string> getMinCaption() const = 0;
    virtual std::optional<std::u16string> getMaxCaption() const = 0;
    virtual std::optional<std::u16string> getChoiceCaption(int32_t index) const = 0;
    // The index a reset restores; setting it applies nothing.
    virtual int32_t getDefaultIndex() const = 0;
    virtual void setDefaultIndex(int32_t index) = 0;
    // Whether the value read from the store, rather than the value the item had when the stored
    // settings were loaded, becomes the default index: a reset then brings back the player's own
    // stored value.
    virtual bool defaultsToStoredValue() const { return false; }

    virtual std::u16string getString() const = 0;
    // Sets and applies the string value.
    virtual void setString(const std::u16string& value) = 0;
    virtual int32_t getStringChoiceCount() const = 0;
    // The string a reset restores; setting it applies nothing.
    virtual std::u16string getDefaultString() const = 0;
    virtual void setDefaultString(const std::u16string& value) = 0;

    // The key in the system's ANSI code page (registry value names).
    std::string getKeyAnsi() const;
    bool hasIntegerValue() const { return isIntegerKind(getUiKind()); }
    bool hasStringValue() const { return isStringKind(getUiKind()); }
    static bool isIntegerKind(int32_t kind) { return kind >= UiChoice && kind <= UiBool; }
    static bool isStringKind(int32_t kind) { return kind == UiStringList || kind == UiFont; }
};

using SettingItemPtr = std::shared_ptr<SettingItem>;

// Key and caption. An empty caption shows the key translated through the message catalog (a key
// without a catalog entry shows as itself). Persistent.
class SettingItemBase : public SettingItem {
public:
    SettingItemBase(std::u16string key, std::u16string caption);

    std::u16string getCaption() const override;
    std::u16string getKey() const override { return m_key; }
    bool isPersistent() const override { return true; }

private:
    std::u16string m_key;
    std::u16string m_caption;
};

// The base of the integer kinds: a default index (0 until the stored settings are loaded) and the
// empty answers of the string operations.
class SettingItemInt : public SettingItemBase {
public:
    using SettingItemBase::SettingItemBase;

    int32_t getDefaultIndex() const override { return m_defaultIndex; }
    void setDefaultIndex(int32_t index) override { m_defaultIndex = index; }
    std::u16string getString() const override { return {}; }
    void setString(const std::u16string&) override {}
    int32_t getStringChoiceCount() const override { return 0; }
    std::u16string getDefaultString() const override { return {}; }
    void setDefaultString(const std::u16string&) override {}

private:
    int32_t m_defaultIndex { 0 };
};

// A check box: index 1 for true, 0 for false; other indices are ignored.
class SettingItemBool : public SettingItemInt {
public:
    using SettingItemInt::SettingItemInt;

    int32_t getUiKind() const override { return UiBool; }
    int32_t getIndex() const override { return getBool() ? 1 : 0; }
    void setIndex(int32_t index) override;
    int32_t getMinValue() const override { return 0; }
    int32_t getMaxIndex() const override { return 1; }
    std::optional<std::u16string> getMinCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getMaxCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getChoiceCaption(int32_t) const override { return std::nullopt; }

    // The live state and its change, supplied by each concrete item.
    virtual bool getBool() const = 0;
    virtual void setBool(bool value) = 0;
};

// Radio buttons over the labels the concrete item appends; indices 0 to labels - 1.
class SettingItemChoice : public SettingItemInt {
public:
    using SettingItemInt::SettingItemInt;

    int32_t getUiKind() const override { return UiChoice; }
    int32_t getMinValue() const override { return 0; }
    int32_t getMaxIndex() const override { return static_cast<int32_t>(m_labels.size()) - 1; }
    std::optional<std::u16string> getMinCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getMaxCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getChoiceCaption(int32_t index) const override;

protected:
    void addChoice(std::u16string label) { m_labels.push_back(std::move(label)); }

private:
    std::vector<std::u16string> m_labels;
};

// A slider from the minimum to the maximum (0 and 100 until the concrete item sets its range).
class SettingItemIntLinear : public SettingItemInt {
public:
    using SettingItemInt::SettingItemInt;

    int32_t getUiKind() const override { return UiLinear; }
    int32_t getMinValue() const override { return m_minimum; }
    int32_t getMaxIndex() const override { return m_maximum; }
    std::optional<std::u16string> getMinCaption() const override { return m_minCaption; }
    std::optional<std::u16string> getMaxCaption() const override { return m_maxCaption; }
    std::optional<std::u16string> getChoiceCaption(int32_t) const override { return std::nullopt; }

protected:
    void setRange(int32_t minimum, int32_t maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void setCaptions(std::u16string minCaption, std::u16string maxCaption)
    {
        m_minCaption = std::move(minCaption);
        m_maxCaption = std::move(maxCaption);
    }

private:
    int32_t m_minimum { 0 };
    int32_t m_maximum { 100 };
    std::u16string m_minCaption;
    std::u16string m_maxCaption;
};

// The base of the string kinds: a default string and the empty answers of the integer operations.
// The concrete item gives its UI kind and its string value.
class SettingItemString : public SettingItemBase {
public:
    using SettingItemBase::SettingItemBase;

    int32_t getIndex() const override { return 0; }
    void setIndex(int32_t) override {}
    int32_t getMinValue() const override { return 0; }
    int32_t getMaxIndex() const override { return 0; }
    std::optional<std::u16string> getMinCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getMaxCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getChoiceCaption(int32_t) const override { return std::nullopt; }
    int32_t getDefaultIndex() const override { return 0; }
    void setDefaultIndex(int32_t) override {}
    int32_t getStringChoiceCount() const override { return 0; }
    std::u16string getDefaultString() const override { return m_defaultString; }
    void setDefaultString(const std::u16string& value) override { m_defaultString = value; }

private:
    std::u16string m_defaultString;
};

class SettingItemObservable;

// Told synchronously, inside the change, when an observed item's value was set.
class SettingItemObserver {
public:
    virtual ~SettingItemObserver();
    virtual void settingChanged(SettingItemObservable& observable) = 0;
};

// A list of observers (not owned, no duplicates) and a changed flag.
class SettingItemObservable {
public:
    virtual ~SettingItemObservable();

    void addObserver(SettingItemObserver* observer);
    // Removes the first occurrence.
    void removeObserver(SettingItemObserver* observer);
    bool hasObserver(const SettingItemObserver* observer) const;

protected:
    void setChanged() { m_changed = true; }
    // When the changed flag is set: tells every observer in list order (an observer may change the
    // list while being told), then clears the flag.
    void notifyObservers();

private:
    std::vector<SettingItemObserver*> m_observers;
    bool m_changed { false };
};

// An integer setting that the scenario declares: a choice (kind 0), a slider (kind 1) or a check
// box (kind 2) with its own value. Every accepted setIndex notifies the observers, also when the
// value stays the same.
class SettingItemAnyInt final : public SettingItemInt, public SettingItemObservable {
public:
    // A choice over the labels.
    SettingItemAnyInt(std::u16string key, std::u16string caption, int32_t uiKind, int32_t declaredDefault,
        std::vector<std::u16string> labels);
    // A slider (kind 1) or a check box (kind 2) with the range and its end labels.
    SettingItemAnyInt(std::u16string key, std::u16string caption, int32_t uiKind, int32_t declaredDefault,
        int32_t minimum, int32_t maximum, std::u16string minCaption, std::u16string maxCaption);

    int32_t getUiKind() const override { return m_uiKind; }
    int32_t getIndex() const override { return m_value; }
    // Ignores a value outside [getMinValue, getMaxIndex].
    void setIndex(int32_t index) override;
    int32_t getMinValue() const override { return m_uiKind == UiLinear ? m_minimum : 0; }
    int32_t getMaxIndex() const override;
    std::optional<std::u16string> getMinCaption() const override { return m_minCaption; }
    std::optional<std::u16string> getMaxCaption() const override { return m_maxCaption; }
    std::optional<std::u16string> getChoiceCaption(int32_t index) const override;

private:
    int32_t m_uiKind;
    int32_t m_minimum { 0 };
    int32_t m_maximum { 0 };
    std::u16string m_minCaption;
    std::u16string m_maxCaption;
    std::vector<std::u16string> m_labels;
    int32_t m_value;
};

// A choice that shows and sets another integer item (its source) through value ranges: choice i
// covers the source values lower <= v < upper and sets the source to its value when chosen. Never
// stored (its source is). Holds the source weakly; without it every answer is 0 and setters do
// nothing.
class SettingItemRemapIntChoice final : public SettingItemInt {
public:
    struct Choice {
        std::u16string label;
        int32_t value;
        int32_t lower;
        int32_t upper;
    };

    SettingItemRemapIntChoice(std::u16string key, std::u16string caption, const SettingItemPtr& source);

    void addChoice(std::u16string label, int32_t value, int32_t lower, int32_t upper);
    size_t choiceCount() const { return m_choices.size(); }

    int32_t getUiKind() const override { return UiChoice; }
    bool isPersistent() const override { return false; }
    int32_t getIndex() const override;
    void setIndex(int32_t index) override;
    int32_t getMinValue() const override { return 0; }
    int32_t getMaxIndex() const override;
    std::optional<std::u16string> getMinCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getMaxCaption() const override { return std::nullopt; }
    std::optional<std::u16string> getChoiceCaption(int32_t index) const override;
    int32_t getDefaultIndex() const override;
    void setDefaultIndex(int32_t index) override;

private:
    // The first choice whose range holds the value, or 0.
    int32_t choiceFor(int32_t value) const;
    bool isChoice(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_choices.size(); }

    std::weak_ptr<SettingItem> m_source;
    std::vector<Choice> m_choices;
};

}
