#pragma once

#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"

#include <cstring>

namespace ketvm {

class Reference;

// A primitive slot inside object data. Data is packed without alignment, so the value is read
// and written through memcpy rather than through a typed pointer.
template<typename T>
class Slot {
public:
    explicit Slot(uint8_t* address) : m_address(address) {}

    T get() const
    {
        T value;
        std::memcpy(&value, m_address, sizeof value);
        return value;
    }
    void set(T value) const { std::memcpy(m_address, &value, sizeof value); }
    uint8_t* address() const { return m_address; }

private:
    uint8_t* m_address;
};

// An object-reference slot (kind 6). The slot owns one count on the object it holds.
class ObjectSlot {
public:
    explicit ObjectSlot(uint8_t* address) : m_address(address) {}

    Object* get() const;
    // Stores the object with counted-pointer rules: the new one gains a count, the old one is released.
    void set(Object* object) const;
    uint8_t* address() const { return m_address; }

private:
    uint8_t* m_address;
};

// A storage-reference slot (kind 7), stored as {Object pointer, int32 offset, Type pointer};
// the object pointer owns one count.
class ReferenceSlot {
public:
    explicit ReferenceSlot(uint8_t* address) : m_address(address) {}

    Reference get() const;
    void set(const Reference& reference) const;
    uint8_t* address() const { return m_address; }

private:
    uint8_t* m_address;
};

// A storage reference: a place inside an object, given by a byte offset and the type of the place.
// The object is counted; the type is a plain pointer kept alive by the object's type tree.
class Reference {
public:
    Reference() = default;
    Reference(ObjectRef object, int32_t offset, const Type* type)
        : m_object(std::move(object)), m_offset(offset), m_type(type) {}
    // The whole object: offset 0 and the object's own type.
    static Reference toObject(ObjectRef object);

    const ObjectRef& object() const { return m_object; }
    int32_t offset() const { return m_offset; }
    const Type* type() const { return m_type; }
    bool isNull() const { return !m_object; }

    // Typed access. Checks in this order: "Null object reference.", "Not primitive type.",
    // "Primitive type mismatch."; a place that does not lie inside the object's data also fails
    // ("Reference out of range.").
    Slot<int8_t> asInt8() const { return Slot<int8_t>(place(PrimitiveKind::Int8)); }
    Slot<int16_t> asInt16() const { return Slot<int16_t>(place(PrimitiveKind::Int16)); }
    Slot<int32_t> asInt32() const { return Slot<int32_t>(place(PrimitiveKind::Int32)); }
    Slot<int64_t> asInt64() const { return Slot<int64_t>(place(PrimitiveKind::Int64)); }
    Slot<float> asFloat() const { return Slot<float>(place(PrimitiveKind::Float)); }
    Slot<double> asDouble() const { return Slot<double>(place(PrimitiveKind::Double)); }
    ObjectSlot asObject() const { return ObjectSlot(place(PrimitiveKind::ObjectRef)); }
    ReferenceSlot asReference() const { return ReferenceSlot(place(PrimitiveKind::StorageRef)); }
    Slot<uint32_t> asCodeAddress() const { return Slot<uint32_t>(place(PrimitiveKind::CodeAddress)); }

    // Narrowing: the place becomes member i of the record, element i of the array or member i of
    // the tuple at the place. The form must match ("Not composition type."); a bad index raises
    // the type's own message. A failed call changes nothing.
    void selectRecordMember(uint32_t index);
    void selectArrayElement(uint32_t index);
    void selectTupleMember(uint32_t index);
    // The member count of the record at the place; "Not composition type." when there is no type
    // or it is not a record.
    uint32_t recordMemberCount() const;

private:
    uint8_t* place(PrimitiveKind kind) const;
    void selectMember(TypeForm form, uint32_t index);

    ObjectRef m_object;
    int32_t m_offset { 0 };
    const Type* m_type { nullptr };
};

}

namespace tyr {

// The array at a storage reference.
class VmArrayRef {
public:
    explicit VmArrayRef(ketvm::Reference reference) : m_reference(std::move(reference)) {}

    // The element count; VMException "Not composition type." when the place is not an array.
    uint32_t getLength() const;
    const ketvm::Reference& reference() const { return m_reference; }

private:
    ketvm::Reference m_reference;
};

}
