#include "scenario/PrimitiveType.h"

namespace ketvm {

Type::~Type() = default;

uint32_t primitiveKindSize(uint32_t kind)
{
    static constexpr uint32_t sizes[] = { 1, 2, 4, 8, 4, 8, kObjectSlotSize, kReferenceSlotSize, 4 };
    return kind <= kMaxPrimitiveKind ? sizes[kind] : 0;
}

bool PrimitiveType::equals(const Type* other) const
{
    if (other == this)
        return true;
    if (!other || other->form() != TypeForm::Primitive)
        return false;
    return static_cast<const PrimitiveType*>(other)->m_kind == m_kind;
}

bool PrimitiveType::containsReference() const
{
    return m_kind == PrimitiveKind::ObjectRef || m_kind == PrimitiveKind::StorageRef;
}

std::shared_ptr<const PrimitiveType> makePrimitiveType(PrimitiveKind kind)
{
    return std::make_shared<PrimitiveType>(kind);
}

int primitiveKindOf(const Type* type)
{
    if (!type || type->form() != TypeForm::Primitive)
        return -1;
    return static_cast<int>(static_cast<const PrimitiveType*>(type)->kind());
}

}
