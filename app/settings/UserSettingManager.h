#pragma once

#include "app/settings/SettingItem.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvo::util {
class AppSettings;
}

namespace tyr {

class VyrOptionMap;
class VyrReader;

// Every setting item of the running game, in the order of registration. Duplicate keys are kept;
// lookups take the first. The persistent items are stored in the game's settings key (no
// sub-category), one value per item named by its key: integer kinds as numbers, string kinds as
// strings. Main thread only.
class UserSettingManager {
public:
    UserSettingManager();
    virtual ~UserSettingManager();
    UserSettingManager(const UserSettingManager&) = delete;
    UserSettingManager& operator=(const UserSettingManager&) = delete;

    void addItem(SettingItemPtr item);
    // The first item whose key equals the key exactly; empty when none.
    SettingItemPtr findItem(const std::u16string& key) const;
    const std::vector<SettingItemPtr>& items() const { return m_items; }

    // Reads the stored values into the persistent items, with the scenario's "SettingItemForcedStatus":
    // each item's default becomes its forced "DefaultValue" or its value now; a stored value outside
    // the item's range gives the default; "Changeable" 0 ignores the stored value and takes the item
    // out of the manager.
    void loadStoredSettings(const VyrReader* reader);
    // The same over a given store and forced-status record (keys in the code page).
    void loadStoredSettings(ruvo::util::AppSettings& store, const std::shared_ptr<VyrOptionMap>& forced,
        int keyCodePage);
    // Writes every persistent item; failures are silent.
    void saveStoredSettings(const VyrReader* reader);
    void saveStoredSettings(ruvo::util::AppSettings& store);

private:
    std::vector<SettingItemPtr> m_items;
};

}
