#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tyr {

// A node of the scenario's option tree. The kind of a node is found by a checked downcast
// (the to... helpers below), never by a stored tag. Nodes are shared; nothing changes them after loading.
class VyrOption {
public:
    virtual ~VyrOption();
};

using VyrOptionPtr = std::shared_ptr<VyrOption>;

// Serialised tags of the node kinds.
enum class VyrOptionTag : uint8_t {
    Map = 0,
    Tuple = 1,
    Integer = 2,
    String = 3,
    Resource = 4,
    Label = 5,
    Binary = 6,
};

// Keys are byte strings compared bytewise; a key read twice keeps its first node.
class VyrOptionMap final : public VyrOption {
public:
    // The node under the key, or an empty pointer.
    VyrOptionPtr find(const std::string& key) const;
    // Inserts unless the key is present; returns whether it was inserted.
    bool insert(std::string key, VyrOptionPtr node);
    const std::map<std::string, VyrOptionPtr>& entries() const { return m_entries; }

private:
    std::map<std::string, VyrOptionPtr> m_entries;
};

class VyrOptionTuple final : public VyrOption {
public:
    std::vector<VyrOptionPtr> items;
};

class VyrOptionInteger final : public VyrOption {
public:
    explicit VyrOptionInteger(int32_t value) : value(value) {}
    int32_t value;
};

// Decoded with the scenario's file-string code page.
class VyrOptionString final : public VyrOption {
public:
    explicit VyrOptionString(std::u16string value) : value(std::move(value)) {}
    std::u16string value;
};

// An index into the scenario's resource table.
class VyrOptionResource final : public VyrOption {
public:
    explicit VyrOptionResource(uint32_t index) : index(index) {}
    uint32_t index;
};

class VyrOptionLabel final : public VyrOption {
public:
    explicit VyrOptionLabel(uint32_t label) : label(label) {}
    uint32_t label;
};

// Raw bytes, kept as stored.
class VyrOptionBinary final : public VyrOption {
public:
    explicit VyrOptionBinary(std::string bytes) : bytes(std::move(bytes)) {}
    std::string bytes;
};

using VyrOptionMapPtr = std::shared_ptr<VyrOptionMap>;
using VyrOptionTuplePtr = std::shared_ptr<VyrOptionTuple>;

// The node as the subclass, or an empty pointer when it is of another kind (or empty).
VyrOptionMapPtr toVyrOptionMap(const VyrOptionPtr& node);
std::shared_ptr<VyrOptionInteger> toVyrOptionInteger(const VyrOptionPtr& node);
std::shared_ptr<VyrOptionString> toVyrOptionString(const VyrOptionPtr& node);
VyrOptionTuplePtr toVyrOptionTuple(const VyrOptionPtr& node);
std::shared_ptr<VyrOptionResource> toVyrOptionResource(const VyrOptionPtr& node);
std::shared_ptr<VyrOptionLabel> toVyrOptionLabel(const VyrOptionPtr& node);
std::shared_ptr<VyrOptionBinary> toVyrOptionBinary(const VyrOptionPtr& node);

// Lookups with a default. None of them fails: an empty map, a missing key or a node of another
// kind gives the default (integers are never turned into strings or back).
VyrOptionMapPtr getVyrOptionMap(const VyrOptionMapPtr& map, const std::string& key);
int32_t getVyrOptionInt(const VyrOptionMapPtr& map, const std::string& key, int32_t defaultValue);
std::u16string getVyrOptionString(const VyrOptionMapPtr& map, const std::string& key, const std::u16string& defaultValue);
VyrOptionTuplePtr getVyrOptionTuple(const VyrOptionMapPtr& map, const std::string& key);

}
