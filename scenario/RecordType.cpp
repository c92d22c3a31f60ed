/*
 * Member types are kept in declaration order, and the packed layout is built once in the
 * constructor. Offsets, total size and the reference flag are all served from that layout.
 * Equality is structural, comparing names and member types position by position.
 */
#include "scenario/RecordType.h"

#include "scenario/VMException.h"

#include <stdexcept>

namespace ketvm {

RecordType::RecordType(std::vector<Member> members)
    : CompositionType(TypeForm::Record)
    , m_members(std::move(members))
{
    for (auto& member : m_members) {
        if (!member.type)
            throw std::invalid_argument("Invalid argument in RecordType constructor.");
        // Appending in member order keeps offsets[i] aligned with member i.
        m_layout.append(*member.type);
    }
}

const RecordType::Member& RecordType::member(uint32_t index) const
{
    if (index >= memberCount())
        throw VMException("Invalid member index.");
    return m_members[index];
}

uint32_t RecordType::memberIndexByName(const std::string& name) const
{
    for (size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].name == name)
            return static_cast<uint32_t>(i);
    }
    // Returning the count as the not-found value means passing it on to member() or memberOffset()
    // throws.
    return memberCount();
}

bool RecordType::equals(const Type* other) const
{
    if (other == this)
        return true;
    if (!other || other->form() != TypeForm::Record)
        return false;
    auto& record = static_cast<const RecordType&>(*other);
    if (record.m_members.size() != m_members.size())
        return false;
    for (size_t i = 0; i < m_members.size(); ++i) {
        // Member types compare through their own equals, so nested records and arrays are compared
        // recursively.
        if (m_members[i].name != record.m_members[i].name || !m_members[i].type->equals(record.m_members[i].type.get()))
            return false;
    }
    return true;
}

uint32_t RecordType::memberOffset(uint32_t index) const
{
    if (index >= memberCount())
        throw VMException("Invalid member index.");
    return m_layout.offsets[index];
}

}
