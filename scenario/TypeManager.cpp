/*
 * Keeps registered types in a vector whose positions are their indexes, with side containers for
 * identity checks and name lookups. registerType tests every rejection before touching any
 * container, so the containers stay in step.
 */
#include "scenario/TypeManager.h"

#include "scenario/VMException.h"

namespace ketvm {

uint32_t TypeManager::registerType(TypePtr type, const std::string& name)
{
    if (!type)
        throw VMException("Null type pointer.");
    // Identity is the object pointer, so a structurally equal but distinct type object can still
    // be registered.
    if (m_registered.count(type.get()))
        throw VMException("Type is already registered.");
    if (!name.empty() && m_typesByName.count(name))
        throw VMException("Type name duplicated.");
    m_types.push_back(type);
    m_registered.insert(type.get());
    if (!name.empty()) {
        m_namesByType[type.get()] = name;
        m_typesByName[name] = type;
    }
    // The index is the position just appended: the third successful registration returns 2.
    return static_cast<uint32_t>(m_types.size() - 1);
}

const TypePtr& TypeManager::typeAt(uint32_t index) const
{
    if (index >= m_types.size())
        throw VMException("Invalid type index.");
    return m_types[index];
}

const TypePtr& TypeManager::typeByName(const std::string& name) const
{
    auto it = m_typesByName.find(name);
    if (it == m_typesByName.end())
        throw VMException("Invalid type name.");
    return it->second;
}

std::string TypeManager::nameOf(const Type* type) const
{
    auto it = m_namesByType.find(type);
    // An unnamed type and a type never registered both give an empty string.
    return it == m_namesByType.end() ? std::string() : it->second;
}

}
