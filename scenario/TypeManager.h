#pragma once

#include "scenario/Type.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ketvm {

// The scenario's declared types by index (registration order) and by name.
class TypeManager {
public:
    // Appends the type and returns its index. Throws VMException "Null type pointer.",
    // "Type is already registered." (the same object, even under another name) or
    // "Type name duplicated."; a failed registration changes nothing. An empty name registers
    // the type without a name.
    uint32_t registerType(TypePtr type, const std::string& name = {});

    // Throws VMException "Invalid type index.".
    const TypePtr& typeAt(uint32_t index) const;
    // Throws VMException "Invalid type name.".
    const TypePtr& typeByName(const std::string& name) const;
    // The name registered for the type object, or an empty string.
    std::string nameOf(const Type* type) const;
    uint32_t typeCount() const { return static_cast<uint32_t>(m_types.size()); }

private:
    std::vector<TypePtr> m_types;
    std::unordered_set<const Type*> m_registered;
    std::unordered_map<const Type*, std::string> m_namesByType;
    std::unordered_map<std::string, TypePtr> m_typesByName;
};

}
