/*
 * Reads and writes counted pointer slots inside unaligned object data, and resolves storage
 * references to bytes. place() validates the reference and returns a data pointer. The select
 * calls narrow the offset and type one member at a time, and VmArrayRef reads an array's element
 * count from its type.
 */
#include "scenario/Reference.h"

#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"

namespace ketvm {

namespace {

Object* loadObjectPointer(const uint8_t* address)
{
    Object* object;
    std::memcpy(&object, address, sizeof object);
    return object;
}

void storeObjectPointer(uint8_t* address, Object* object)
{
    std::memcpy(address, &object, sizeof object);
}

constexpr size_t kReferenceOffsetField = sizeof(Object*);
// With 8-byte pointers the int32 offset sits at byte 8 and the type pointer at byte 12, giving the
// 20 bytes of kReferenceSlotSize.
constexpr size_t kReferenceTypeField = sizeof(Object*) + sizeof(int32_t);

}

Object* ObjectSlot::get() const
{
    return loadObjectPointer(m_address);
}

void ObjectSlot::set(Object* object) const
{
    // The new object gains its count before the old one is released, so storing the object already
    // held never lets its count drop to zero in between.
    if (object)
        object->addRef();
    Object* old = loadObjectPointer(m_address);
    storeObjectPointer(m_address, object);
    if (old)
        old->release();
}

Reference ReferenceSlot::get() const
{
    int32_t offset;
    const Type* type;
    std::memcpy(&offset, m_address + kReferenceOffsetField, sizeof offset);
    std::memcpy(&type, m_address + kReferenceTypeField, sizeof type);
    return Reference(ObjectRef(loadObjectPointer(m_address)), offset, type);
}

void ReferenceSlot::set(const Reference& reference) const
{
    Object* object = reference.object().get();
    int32_t offset = reference.offset();
    const Type* type = reference.type();
    // Same ordering as ObjectSlot::set: the new count is added first, all three fields are
    // written, and the old object is released last.
    if (object)
        object->addRef();
    Object* old = loadObjectPointer(m_address);
    storeObjectPointer(m_address, object);
    std::memcpy(m_address + kReferenceOffsetField, &offset, sizeof offset);
    std::memcpy(m_address + kReferenceTypeField, &type, sizeof type);
    if (old)
        old->release();
}

Reference Reference::toObject(ObjectRef object)
{
    // A null object gives a reference with a null type.
    const Type* type = object ? object->type().get() : nullptr;
    return Reference(std::move(object), 0, type);
}

uint8_t* Reference::place(PrimitiveKind kind) const
{
    if (!m_object)
        throw VMException("Null object reference.");
    int actual = primitiveKindOf(m_type);
    if (actual < 0)
        throw VMException("Not primitive type.");
    if (static_cast<uint32_t>(actual) != static_cast<uint32_t>(kind))
        throw VMException("Primitive type mismatch.");
    // References are made by narrowing from whole objects, which keeps them inside; a reference
    // built by hand with a stray offset must still never touch memory outside the object.
    uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(m_offset)) + m_type->size();
    if (m_offset < 0 || end > m_object->size())
        throw VMException("Reference out of range.");
    return m_object->data() + m_offset;
}

void Reference::selectMember(TypeForm form, uint32_t index)
{
    if (!m_type || m_type->form() != form)
        throw VMException("Not composition type.");
    auto& composition = static_cast<const CompositionType&>(*m_type);
    // Both lookups can throw before m_offset or m_type is touched, which is what leaves a failed
    // call without effect.
    uint32_t memberOffset = composition.memberOffset(index);
    const Type* memberType = composition.memberType(index).get();
    // Adding in uint32 avoids signed overflow. For example, offset 4 plus member offset 8 gives
    // 12.
    m_offset = static_cast<int32_t>(static_cast<uint32_t>(m_offset) + memberOffset);
    m_type = memberType;
}

uint32_t Reference::recordMemberCount() const
{
    if (!m_type || m_type->form() != TypeForm::Record)
        throw VMException("Not composition type.");
    return static_cast<const CompositionType&>(*m_type).memberCount();
}

void Reference::selectRecordMember(uint32_t index)
{
    selectMember(TypeForm::Record, index);
}

void Reference::selectArrayElement(uint32_t index)
{
    selectMember(TypeForm::Array, index);
}

void Reference::selectTupleMember(uint32_t index)
{
    selectMember(TypeForm::Tuple, index);
}

}

namespace tyr {

uint32_t VmArrayRef::getLength() const
{
    const ketvm::Type* type = m_reference.type();
    if (!type || type->form() != ketvm::TypeForm::Array)
        throw ketvm::VMException("Not composition type.");
    // The length comes from the array type's count, not from the object's data size.
    return static_cast<const ketvm::ArrayType*>(type)->count();
}

}
