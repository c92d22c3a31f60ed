/*
 * Builds a tuple type by feeding each member type, in order, into a MemberLayout that accumulates
 * the offsets, total size and reference flag. The accessors then answer from that layout and the
 * member list, with range checks against the member count.
 */
#include "scenario/TupleType.h"

#include "scenario/VMException.h"

#include <stdexcept>

namespace ketvm {

TupleType::TupleType(std::vector<TypePtr> memberTypes)
    : CompositionType(TypeForm::Tuple)
    , m_memberTypes(std::move(memberTypes))
{
    for (auto& type : m_memberTypes) {
        // A null member throws inside the constructor, so no tuple with a null member can exist.
        if (!type)
            throw std::invalid_argument("Invalid argument in TupleType constructor.");
        m_layout.append(*type);
    }
}

bool TupleType::equals(const Type* other) const
{
    if (other == this)
        return true;
    // Testing the form first is what makes the static_cast below valid; only another tuple can be
    // equal.
    if (!other || other->form() != TypeForm::Tuple)
        return false;
    auto& tuple = static_cast<const TupleType&>(*other);
    if (tuple.m_memberTypes.size() != m_memberTypes.size())
        return false;
    for (size_t i = 0; i < m_memberTypes.size(); ++i) {
        if (!m_memberTypes[i]->equals(tuple.m_memberTypes[i].get()))
            return false;
    }
    return true;
}

uint32_t TupleType::memberOffset(uint32_t index) const
{
    // Checked against memberCount, so an out-of-range index throws VMException instead of reading
    // past the offsets.
    if (index >= memberCount())
        throw VMException("Tuple index out of range.");
    return m_layout.offsets[index];
}

const TypePtr& TupleType::memberType(uint32_t index) const
{
    if (index >= memberCount())
        throw VMException("Tuple index out of range.");
    return m_memberTypes[index];
}

}
