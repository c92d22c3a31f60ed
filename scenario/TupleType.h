/*
 * Declares the tuple type. Its size, reference flag and offset-to-member lookup come straight from
 * the layout computed in the constructor, so they cost no work per call.
 */
#pragma once

#include "scenario/MemberLayout.h"

namespace ketvm {

// Ordered unnamed members, packed without padding.
class TupleType final : public CompositionType {
public:
    // Throws std::invalid_argument for a null member type.
    explicit TupleType(std::vector<TypePtr> memberTypes);

    uint32_t size() const override { return m_layout.totalSize; }
    bool equals(const Type* other) const override;
    bool containsReference() const override { return m_layout.containsReference; }

    uint32_t memberCount() const override { return static_cast<uint32_t>(m_memberTypes.size()); }
    uint32_t memberOffset(uint32_t index) const override;
    const TypePtr& memberType(uint32_t index) const override;
    uint32_t memberIndexAt(uint32_t offset) const override { return m_layout.indexAt(offset); }

private:
    // Owned member types in order; equals compares them one by one.
    std::vector<TypePtr> m_memberTypes;
    // Filled once in the constructor in the same order as m_memberTypes, so index i means the same
    // member in both.
    MemberLayout m_layout;
};

}
