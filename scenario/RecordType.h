#pragma once

#include "scenario/MemberLayout.h"

#include <string>

namespace ketvm {

// Ordered named members, packed without padding. Names need not be distinct.
class RecordType final : public CompositionType {
public:
    struct Member {
        std::string name;
        TypePtr type;
    };

    // Throws std::invalid_argument for a null member type.
    explicit RecordType(std::vector<Member> members);

    // Throws VMException "Invalid member index." past the member count.
    const Member& member(uint32_t index) const;
    // The first member with exactly that name, or memberCount() when there is none.
    uint32_t memberIndexByName(const std::string& name) const;

    uint32_t size() const override { return m_layout.totalSize; }
    bool equals(const Type* other) const override;
    bool containsReference() const override { return m_layout.containsReference; }

    uint32_t memberCount() const override { return static_cast<uint32_t>(m_members.size()); }
    uint32_t memberOffset(uint32_t index) const override;
    const TypePtr& memberType(uint32_t index) const override { return member(index).type; }
    uint32_t memberIndexAt(uint32_t offset) const override { return m_layout.indexAt(offset); }

private:
    std::vector<Member> m_members;
    MemberLayout m_layout;
};

}
