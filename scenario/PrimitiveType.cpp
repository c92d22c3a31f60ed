/*
 * Primitive types compare equal by kind alone and report whether they hold counted references. The
 * factory returns shared const instances.
 */
#include "scenario/PrimitiveType.h"

namespace ketvm {

Type::~Type() = default;

bool PrimitiveType::equals(const Type* other) const
{
    if (other == this)
        return true;
    if (!other || other->form() != TypeForm::Primitive)
        return false;
    // Two distinct PrimitiveType objects with the same kind are equal.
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

}
