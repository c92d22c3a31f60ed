#pragma once

#include <cstdint>
#include <memory>

namespace ketvm {

class Type;
using TypePtr = std::shared_ptr<const Type>;

// The form numbers also serve as form bytes in saved type tables.
enum class TypeForm : uint8_t {
    Primitive = 0,
    Array = 1,
    Tuple = 2,
    Record = 3,
};

// Base of the VM's structural types. A type fixes the byte size of a value and the offset of
// every member; types are immutable once built and shared through shared pointers.
class Type {
public:
    virtual ~Type();

    // Fixed by the subclass at construction; not virtual, so the VM's hot paths read it directly.
    TypeForm form() const { return m_form; }
    virtual uint32_t size() const = 0;
    // Structural equality; a null other type gives false.
    virtual bool equals(const Type* other) const = 0;
    // True when a value holds an object reference or a storage reference anywhere inside it,
    // so that destroying or copying the value must visit it.
    virtual bool containsReference() const = 0;

    bool isPrimitive() const { return m_form == TypeForm::Primitive; }

protected:
    explicit Type(TypeForm form) : m_form(form) {}

private:
    TypeForm m_form;
};

// Base of the types with members: arrays, tuples and records.
class CompositionType : public Type {
public:
    explicit CompositionType(TypeForm form) : Type(form) {}

    virtual uint32_t memberCount() const = 0;
    // Byte offset of member i; an index at or past memberCount() throws VMException.
    virtual uint32_t memberOffset(uint32_t index) const = 0;
    virtual const TypePtr& memberType(uint32_t index) const = 0;
    // Index of the member that covers a byte offset; memberCount() when none does.
    virtual uint32_t memberIndexAt(uint32_t offset) const = 0;
};

}
