/*
 * Builds the setting items a scenario declares in two options. "SettingItemAny" records become
 * standalone integer items shown as a linear, boolean or choice control. "SettingItemRemap"
 * records become choice items whose choices map onto ranges of an item already in the manager,
 * found by its "Source" key. Because of that lookup, the source item has to be added before
 * addRemapSettingItems runs. Records with an unknown type or missing required strings are skipped
 * without notice.
 */
#include "app/settings/ScenarioSettingItems.h"

#include "app/settings/SettingItem.h"
#include "app/settings/UserSettingManager.h"
#include "scenario/VyrOption.h"
#include "scenario/VyrReader.h"

#include <cstdint>

namespace tyr {

namespace {

// The records of the option's "Items" list; empty when the option or the list is missing.
std::vector<VyrOptionMapPtr> itemRecords(const VyrReader& reader, const std::string& option)
{
    std::vector<VyrOptionMapPtr> records;
    VyrOptionTuplePtr items = getVyrOptionTuple(reader.getOptionMap(option), "Items");
    if (!items)
        return records;
    for (const VyrOptionPtr& node : items->items) {
        // Entries that are not maps are skipped; the entries after them still count.
        if (VyrOptionMapPtr record = toVyrOptionMap(node))
            records.push_back(record);
    }
    return records;
}

bool isKnownType(const std::u16string& type)
{
    return type == u"IntChoice" || type == u"IntLinear" || type == u"IntBool";
}

// The labels up to the first element that is not a string.
std::vector<std::u16string> choiceLabels(const VyrOptionMapPtr& record)
{
    std::vector<std::u16string> labels;
    if (VyrOptionTuplePtr choices = getVyrOptionTuple(record, "Choices")) {
        for (const VyrOptionPtr& node : choices->items) {
            auto label = toVyrOptionString(node);
            // The labels "A", "B", 3, "C" give only "A" and "B".
            if (!label)
                break;
            labels.push_back(label->value);
        }
    }
    return labels;
}

SettingItemPtr makeDeclaredItem(const VyrOptionMapPtr& record)
{
    std::u16string id = getVyrOptionString(record, "Id", {});
    std::u16string title = getVyrOptionString(record, "Title", {});
    std::u16string type = getVyrOptionString(record, "Type", {});
    if (id.empty() || title.empty())
        return nullptr;
    // "Default" falls back to 0; for a linear item, "Min" and "Max" also default to 0.
    int32_t declaredDefault = getVyrOptionInt(record, "Default", 0);
    if (type == u"IntLinear") {
        return std::make_shared<SettingItemAnyInt>(id, title, SettingItem::UiLinear, declaredDefault,
            getVyrOptionInt(record, "Min", 0), getVyrOptionInt(record, "Max", 0),
            getVyrOptionString(record, "CaptionMin", {}), getVyrOptionString(record, "CaptionMax", {}));
    }
    if (type == u"IntBool")
        return std::make_shared<SettingItemAnyInt>(id, title, SettingItem::UiBool, declaredDefault, 0, 0, u"", u"");
    if (type == u"IntChoice") {
        std::vector<std::u16string> labels = choiceLabels(record);
        // A choice list that does not start with a string label makes no item.
        if (!labels.empty())
            return std::make_shared<SettingItemAnyInt>(id, title, SettingItem::UiChoice, declaredDefault, std::move(labels));
    }
    return nullptr;
}

SettingItemPtr makeRemapItem(const UserSettingManager& manager, const VyrOptionMapPtr& record)
{
    std::u16string id = getVyrOptionString(record, "Id", {});
    std::u16string title = getVyrOptionString(record, "Title", {});
    std::u16string sourceKey = getVyrOptionString(record, "Source", {});
    std::u16string type = getVyrOptionString(record, "Type", {});
    // A remap needs an id, a title and a source key; any empty one drops the record.
    if (id.empty() || title.empty() || sourceKey.empty())
        return nullptr;
    SettingItemPtr source = manager.findItem(sourceKey);
    // "IntLinear" and "IntBool" are accepted names that make nothing.
    if (!source || type != u"IntChoice")
        return nullptr;
    auto item = std::make_shared<SettingItemRemapIntChoice>(id, title, source);
    if (VyrOptionTuplePtr choices = getVyrOptionTuple(record, "Choices")) {
        for (const VyrOptionPtr& node : choices->items) {
            VyrOptionMapPtr choice = toVyrOptionMap(node);
            // Non-map choices are skipped, but an empty "Name" ends the list.
            if (!choice)
                continue;
            std::u16string name = getVyrOptionString(choice, "Name", {});
            if (name.empty())
                break;
            int32_t value = getVyrOptionInt(choice, "Value", 0);
            // "Value" 5 alone gives the bounds 5 and 6; "Lower" 0 with "Value" 5 gives 0 and 6.
            int32_t lower = getVyrOptionInt(choice, "Lower", value);
            // The default upper bound is the next value; at the top of the range it stays there.
            int32_t upper = getVyrOptionInt(choice, "Upper", value == INT32_MAX ? value : value + 1);
            item->addChoice(std::move(name), value, lower, upper);
        }
    }
    // A remap with no accepted choice is dropped.
    return item->choiceCount() > 0 ? item : nullptr;
}

}

void addDeclaredSettingItems(UserSettingManager& manager, const VyrReader& reader)
{
    for (const VyrOptionMapPtr& record : itemRecords(reader, "SettingItemAny")) {
        // Unknown types are skipped before any other field is read.
        if (!isKnownType(getVyrOptionString(record, "Type", {})))
            continue;
        if (SettingItemPtr item = makeDeclaredItem(record))
            manager.addItem(std::move(item));
    }
}

void addRemapSettingItems(UserSettingManager& manager, const VyrReader& reader)
{
    for (const VyrOptionMapPtr& record : itemRecords(reader, "SettingItemRemap")) {
        if (!isKnownType(getVyrOptionString(record, "Type", {})))
            continue;
        if (SettingItemPtr item = makeRemapItem(manager, record))
            manager.addItem(std::move(item));
    }
}

}
