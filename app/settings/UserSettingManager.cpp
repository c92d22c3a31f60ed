/*
 * Keeps the setting items in a vector and moves the persistent ones between the items and an
 * AppSettings store. Loading runs each persistent item through loadItem, which merges the
 * scenario's forced status, the stored value and the item's range, and then drops the items whose
 * forced status forbids change. Saving writes each persistent item's current integer or string
 * value back. The overloads that take a reader only build the store, the forced record and the key
 * code page, then call the overloads that take a store.
 */
#include "app/settings/UserSettingManager.h"

#include "app/settings/AppSettingsBase.h"
#include "core/TextEncoding.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <algorithm>

namespace tyr {

namespace {

// Applies one item's forced status and stored value; false when the item is to leave the manager.
bool loadItem(SettingItem& item, ruvo::util::AppSettings& store, const VyrOptionMapPtr& forcedStatus,
    int keyCodePage)
{
    // The forced record is keyed by the item key encoded in the key code page. No record, or no
    // entry for the key, leaves forced null, so Changeable reads as 1 and there is no forced
    // default.
    VyrOptionMapPtr forced = forcedStatus
        ? toVyrOptionMap(forcedStatus->find(ruvo::util::encodeString(item.getKey(), keyCodePage)))
        : nullptr;
    bool changeable = getVyrOptionInt(forced, "Changeable", 1) != 0;
    VyrOptionPtr forcedDefault = forced ? forced->find("DefaultValue") : nullptr;
    int32_t kind = item.getUiKind();
    if (SettingItem::isIntegerKind(kind)) {
        int32_t current = item.getIndex();
        auto forcedInt = toVyrOptionInteger(forcedDefault);
        int32_t defaultIndex = forcedInt ? forcedInt->value : current;
        // Example: current index 2, forced default 5, minimum 0, maximum index 3. Since 5 is out
        // of range, the default falls back to 2, and a stored 7 below is then replaced by 2 as
        // well.
        if (defaultIndex < item.getMinValue() || defaultIndex > item.getMaxIndex())
            defaultIndex = current;
        item.setDefaultIndex(defaultIndex);
        // An unchangeable item never reads the store; its value is the default.
        int32_t stored = changeable ? store.readInt(item.getKeyAnsi(), defaultIndex) : defaultIndex;
        if (stored < item.getMinValue() || stored > item.getMaxIndex())
            stored = defaultIndex;
        // For items that take their stored value as their default, the checked stored value
        // replaces the default set above.
        if (item.defaultsToStoredValue())
            item.setDefaultIndex(stored);
        // The setter runs only when the value differs from the current one.
        if (stored != current)
            item.setIndex(stored);
    } else if (SettingItem::isStringKind(kind)) {
        std::u16string current = item.getString();
        auto forcedString = toVyrOptionString(forcedDefault);
        // String items have no range check, so whatever the store holds is taken.
        std::u16string defaultString = forcedString ? forcedString->value : current;
        item.setDefaultString(defaultString);
        std::u16string stored = changeable ? store.readString(item.getKeyAnsi(), defaultString) : defaultString;
        if (stored != current)
            item.setString(stored);
    }
    // The result is only the Changeable flag: false asks the caller to remove the item, although
    // its value has already been applied.
    return changeable;
}

}

UserSettingManager::UserSettingManager() = default;

UserSettingManager::~UserSettingManager() = default;

void UserSettingManager::addItem(SettingItemPtr item)
{
    // A null item is ignored.
    if (item)
        m_items.push_back(std::move(item));
}

SettingItemPtr UserSettingManager::findItem(const std::u16string& key) const
{
    // Linear scan in registration order, so with duplicate keys the earliest item wins.
    for (const SettingItemPtr& item : m_items) {
        if (item->getKey() == key)
            return item;
    }
    return nullptr;
}

void UserSettingManager::loadStoredSettings(const VyrReader* reader)
{
    AppSettingsReader store(reader);
    // Without a reader there is no forced status, and keys are encoded in the ANSI code page.
    VyrOptionMapPtr forced = reader ? reader->getOptionMap("SettingItemForcedStatus") : nullptr;
    loadStoredSettings(store, forced, reader ? reader->fileCodePage() : ruvo::util::getAnsiCodePage());
}

void UserSettingManager::loadStoredSettings(ruvo::util::AppSettings& store, const VyrOptionMapPtr& forced,
    int keyCodePage)
{
    // Applying a value may call back into the manager (an observer looking an item up), so the pass
    // walks a copy and the removals are made afterwards.
    std::vector<SettingItemPtr> items = m_items;
    std::vector<SettingItem*> removed;
    for (const SettingItemPtr& item : items) {
        // Non-persistent items are neither read nor removed.
        if (item->isPersistent() && !loadItem(*item, store, forced, keyCodePage))
            removed.push_back(item.get());
    }
    if (removed.empty())
        return;
    // Removal matches by pointer identity against the collected items and keeps the order of the
    // rest.
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                      [&removed](const SettingItemPtr& item) {
                          return std::find(removed.begin(), removed.end(), item.get()) != removed.end();
                      }),
        m_items.end());
}

void UserSettingManager::saveStoredSettings(const VyrReader* reader)
{
    AppSettingsWriter store(reader);
    saveStoredSettings(store);
}

void UserSettingManager::saveStoredSettings(ruvo::util::AppSettings& store)
{
    // A store that did not open gets nothing written, and nothing is reported.
    if (!store.isOpen())
        return;
    for (const SettingItemPtr& item : m_items) {
        if (!item->isPersistent())
            continue;
        // An item with neither kind of value is skipped.
        if (item->hasIntegerValue())
            store.writeInt(item->getKeyAnsi(), item->getIndex());
        else if (item->hasStringValue())
            store.writeString(item->getKeyAnsi(), item->getString());
    }
}

}
