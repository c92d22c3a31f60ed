/*
 * Implements lookups in the option tree. A map finds or inserts by key, and the to... helpers
 * downcast a shared node by its dynamic type. The get... helpers chain a map lookup with a
 * downcast, so a missing map, a missing key or a wrong kind all fall back to the default.
 */
#include "scenario/VyrOption.h"

namespace tyr {

VyrOption::~VyrOption() = default;

VyrOptionPtr VyrOptionMap::find(const std::string& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? VyrOptionPtr() : it->second;
}

bool VyrOptionMap::insert(std::string key, VyrOptionPtr node)
{
    // emplace leaves an existing entry in place and returns false, so the first node under a key
    // wins.
    return m_entries.emplace(std::move(key), std::move(node)).second;
}

VyrOptionMapPtr toVyrOptionMap(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionMap>(node);
}

std::shared_ptr<VyrOptionInteger> toVyrOptionInteger(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionInteger>(node);
}

std::shared_ptr<VyrOptionString> toVyrOptionString(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionString>(node);
}

VyrOptionTuplePtr toVyrOptionTuple(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionTuple>(node);
}

std::shared_ptr<VyrOptionResource> toVyrOptionResource(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionResource>(node);
}

std::shared_ptr<VyrOptionLabel> toVyrOptionLabel(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionLabel>(node);
}

std::shared_ptr<VyrOptionBinary> toVyrOptionBinary(const VyrOptionPtr& node)
{
    return std::dynamic_pointer_cast<VyrOptionBinary>(node);
}

namespace {

VyrOptionPtr child(const VyrOptionMapPtr& map, const std::string& key)
{
    // An empty map pointer is allowed, so lookups can be chained, as in
    // getVyrOptionInt(getVyrOptionMap(root, "CodePointer"), key, default).
    return map ? map->find(key) : VyrOptionPtr();
}

}

VyrOptionMapPtr getVyrOptionMap(const VyrOptionMapPtr& map, const std::string& key)
{
    return toVyrOptionMap(child(map, key));
}

int32_t getVyrOptionInt(const VyrOptionMapPtr& map, const std::string& key, int32_t defaultValue)
{
    auto node = toVyrOptionInteger(child(map, key));
    // A key that holds a string gives the default here, not a parsed number.
    return node ? node->value : defaultValue;
}

std::u16string getVyrOptionString(const VyrOptionMapPtr& map, const std::string& key, const std::u16string& defaultValue)
{
    auto node = toVyrOptionString(child(map, key));
    return node ? node->value : defaultValue;
}

VyrOptionTuplePtr getVyrOptionTuple(const VyrOptionMapPtr& map, const std::string& key)
{
    return toVyrOptionTuple(child(map, key));
}

}
