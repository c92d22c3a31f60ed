#pragma once

namespace tyr {

class UserSettingManager;
class VyrReader;

// The integer settings the scenario declares in the option "SettingItemAny" ("Items": records with
// "Id", "Title", "Type" "IntChoice" / "IntLinear" / "IntBool", "Default", "Min", "Max",
// "CaptionMin", "CaptionMax", "Choices"), added to the manager in order. Records that do not make
// an item are skipped.
void addDeclaredSettingItems(UserSettingManager& manager, const VyrReader& reader);

// The remapping choices of the option "SettingItemRemap" ("Items": records with "Id", "Title",
// "Source", "Type" and "Choices" of {"Name", "Value", "Lower", "Upper"}) over items the manager
// already holds; added to the manager in order.
void addRemapSettingItems(UserSettingManager& manager, const VyrReader& reader);

}
