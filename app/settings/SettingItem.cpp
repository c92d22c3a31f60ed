/*
 * Implements the shared parts of the setting-item hierarchy: the caption fallback, the check box
 * and choice index rules, the observer list, the scenario-declared integer item and the remapping
 * choice. The declared item keeps its own value and raises the changed flag before notifying,
 * because notification does nothing without the flag. The remapping choice keeps no value. It
 * locks its weak source on every call and maps source values to choices through half-open ranges.
 * Once the source is destroyed, its getters answer 0 or an empty string and its setters do
 * nothing.
 */
#include "app/settings/SettingItem.h"

#include "core/MessageCatalog.h"
#include "core/TextEncoding.h"

#include <algorithm>

namespace tyr {

SettingItem::~SettingItem() = default;

std::string SettingItem::getKeyAnsi() const
{
    return ruvo::util::encodeString(getKey(), ruvo::util::getAnsiCodePage());
}

SettingItemBase::SettingItemBase(std::u16string key, std::u16string caption)
    : m_key(std::move(key))
    , m_caption(std::move(caption))
{
}

std::u16string SettingItemBase::getCaption() const
{
    if (!m_caption.empty())
        return m_caption;
    // Only an empty caption falls back to the catalog; a null result (no entry) shows the raw key.
    const char16_t* translated = ruvo::core::translateWide(m_key.c_str());
    return translated ? std::u16string(translated) : m_key;
}

void SettingItemBool::setIndex(int32_t index)
{
    // Any other index is dropped rather than coerced, so 2 or -1 never reaches setBool as true.
    if (index == 0 || index == 1)
        setBool(index == 1);
}

std::optional<std::u16string> SettingItemChoice::getChoiceCaption(int32_t index) const
{
    // Out of range gives nullopt here, while SettingItemAnyInt and the remapping choice give an
    // empty string.
    if (index < 0 || static_cast<size_t>(index) >= m_labels.size())
        return std::nullopt;
    return m_labels[static_cast<size_t>(index)];
}

SettingItemObserver::~SettingItemObserver() = default;

SettingItemObservable::~SettingItemObservable() = default;

void SettingItemObservable::addObserver(SettingItemObserver* observer)
{
    // Null and duplicates are refused, so each observer is told at most once per notification.
    if (observer && !hasObserver(observer))
        m_observers.push_back(observer);
}

void SettingItemObservable::removeObserver(SettingItemObserver* observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

bool SettingItemObservable::hasObserver(const SettingItemObserver* observer) const
{
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void SettingItemObservable::notifyObservers()
{
    if (!m_changed)
        return;
    // By index, re-reading the size each time: an observer may add or remove observers.
    for (size_t i = 0; i < m_observers.size(); ++i)
        m_observers[i]->settingChanged(*this);
    // Cleared after the loop, so a flag an observer raises while being told is cleared as well.
    m_changed = false;
}

SettingItemAnyInt::SettingItemAnyInt(std::u16string key, std::u16string caption, int32_t uiKind,
    int32_t declaredDefault, std::vector<std::u16string> labels)
    : SettingItemInt(std::move(key), std::move(caption))
    , m_uiKind(uiKind)
    , m_labels(std::move(labels))
    , m_value(declaredDefault)
{
}

SettingItemAnyInt::SettingItemAnyInt(std::u16string key, std::u16string caption, int32_t uiKind,
    int32_t declaredDefault, int32_t minimum, int32_t maximum, std::u16string minCaption, std::u16string maxCaption)
    : SettingItemInt(std::move(key), std::move(caption))
    , m_uiKind(uiKind)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_minCaption(std::move(minCaption))
    , m_maxCaption(std::move(maxCaption))
    , m_value(declaredDefault)
{
}

void SettingItemAnyInt::setIndex(int32_t index)
{
    // The bounds follow the kind: a choice with 3 labels accepts 0 to 2, a slider from 10 to 50
    // accepts 10 to 50, and a check box accepts 0 or 1; any other kind accepts only 0.
    if (index < getMinValue() || index > getMaxIndex())
        return;
    m_value = index;
    // The flag must be raised first, or notifyObservers returns at once.
    setChanged();
    notifyObservers();
}

int32_t SettingItemAnyInt::getMaxIndex() const
{
    switch (m_uiKind) {
    // A choice without labels gives -1, so setIndex accepts nothing.
    case UiChoice: return static_cast<int32_t>(m_labels.size()) - 1;
    case UiLinear: return m_maximum;
    case UiBool: return 1;
    default: return 0;
    }
}

std::optional<std::u16string> SettingItemAnyInt::getChoiceCaption(int32_t index) const
{
    if (m_uiKind == UiChoice && index >= 0 && static_cast<size_t>(index) < m_labels.size())
        return m_labels[static_cast<size_t>(index)];
    return std::u16string();
}

SettingItemRemapIntChoice::SettingItemRemapIntChoice(std::u16string key, std::u16string caption,
    const SettingItemPtr& source)
    : SettingItemInt(std::move(key), std::move(caption))
    , m_source(source)
{
}

void SettingItemRemapIntChoice::addChoice(std::u16string label, int32_t value, int32_t lower, int32_t upper)
{
    m_choices.push_back({ std::move(label), value, lower, upper });
}

int32_t SettingItemRemapIntChoice::choiceFor(int32_t value) const
{
    for (size_t i = 0; i < m_choices.size(); ++i) {
        // Upper is exclusive and the first match wins: with ranges [0,50) and [50,101), a source
        // value of 50 picks choice 1, and 200 matches none and gives 0.
        if (m_choices[i].lower <= value && value < m_choices[i].upper)
            return static_cast<int32_t>(i);
    }
    return 0;
}

int32_t SettingItemRemapIntChoice::getIndex() const
{
    SettingItemPtr source = m_source.lock();
    return source ? choiceFor(source->getIndex()) : 0;
}

void SettingItemRemapIntChoice::setIndex(int32_t index)
{
    SettingItemPtr source = m_source.lock();
    if (!source || !isChoice(index))
        return;
    int32_t value = m_choices[static_cast<size_t>(index)].value;
    // A choice whose value lies outside the source's range sets nothing; for example, 150 on a
    // slider that ends at 100.
    if (value >= source->getMinValue() && value <= source->getMaxIndex())
        source->setIndex(value);
}

int32_t SettingItemRemapIntChoice::getMaxIndex() const
{
    // With the source alive but no choices this gives -1.
    return m_source.expired() ? 0 : static_cast<int32_t>(m_choices.size()) - 1;
}

std::optional<std::u16string> SettingItemRemapIntChoice::getChoiceCaption(int32_t index) const
{
    if (m_source.expired() || !isChoice(index))
        return std::u16string();
    return m_choices[static_cast<size_t>(index)].label;
}

int32_t SettingItemRemapIntChoice::getDefaultIndex() const
{
    SettingItemPtr source = m_source.lock();
    // The source's default goes through the same ranges as its live value.
    return source ? choiceFor(source->getDefaultIndex()) : 0;
}

void SettingItemRemapIntChoice::setDefaultIndex(int32_t index)
{
    SettingItemPtr source = m_source.lock();
    // The value is written to the source's default as it is, without the range test setIndex
    // makes.
    if (source && isChoice(index))
        source->setDefaultIndex(m_choices[static_cast<size_t>(index)].value);
}

}
