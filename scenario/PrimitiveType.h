#pragma once

#include "scenario/Type.h"

namespace ketvm {

enum class PrimitiveKind : uint32_t {
    Int8 = 0,
    Int16 = 1,
    Int32 = 2,
    Int64 = 3,
    Float = 4,
    Double = 5,
    ObjectRef = 6,   // one counted Object pointer, or null
    StorageRef = 7,  // {Object pointer, int32 offset, Type pointer}
    CodeAddress = 8, // u32 position in the scenario code
};

constexpr uint32_t kMaxPrimitiveKind = 8;

// In-memory sizes of the two pointer kinds. They are native (64-bit) and are not part of any
// format: offsets are computed from the types at run time and saved data stores references by index.
constexpr uint32_t kObjectSlotSize = sizeof(void*);
constexpr uint32_t kReferenceSlotSize = sizeof(void*) + 4 + sizeof(void*);

// Byte size of a primitive kind; 0 for a kind above 8.
inline uint32_t primitiveKindSize(uint32_t kind)
{
    constexpr uint32_t sizes[] = { 1, 2, 4, 8, 4, 8, kObjectSlotSize, kReferenceSlotSize, 4 };
    return kind <= kMaxPrimitiveKind ? sizes[kind] : 0;
}

class PrimitiveType final : public Type {
public:
    explicit PrimitiveType(PrimitiveKind kind) : Type(TypeForm::Primitive), m_kind(kind) {}

    PrimitiveKind kind() const { return m_kind; }

    uint32_t size() const override { return primitiveKindSize(static_cast<uint32_t>(m_kind)); }
    bool equals(const Type* other) const override;
    // Only object and storage references count; a code address does not.
    bool containsReference() const override;

private:
    PrimitiveKind m_kind;
};

std::shared_ptr<const PrimitiveType> makePrimitiveType(PrimitiveKind kind);

// The primitive kind of a type, or -1 when the type is null or not primitive.
inline int primitiveKindOf(const Type* type)
{
    if (!type || type->form() != TypeForm::Primitive)
        return -1;
    return static_cast<int>(static_cast<const PrimitiveType*>(type)->kind());
}

}
