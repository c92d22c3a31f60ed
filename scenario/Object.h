#pragma once

#include "scenario/Type.h"

#include <cstdint>

namespace ketvm {

// A VM object: one flat block of bytes laid out by its type, with a plain reference count.
// The data is zero-filled at creation and never changes size. Objects are made only by create()
// and die when release() drops the count to 0 or below.
class Object {
public:
    // A new object of the type with count 1, owned by the caller. Throws VMException for a null type.
    static Object* create(TypePtr type);

    void addRef() { ++m_refCount; }
    // Drops one count; at 0 or below the data is destroyed by type, releasing every object it
    // refers to (through a work list, so long chains do not deepen the stack), and the memory freed.
    void release();

    const TypePtr& type() const { return m_type; }
    int32_t refCount() const { return m_refCount; }
    uint32_t size() const { return m_size; }
    uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(this + 1); }

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    explicit Object(TypePtr type);
    ~Object() = default;

    static void destroy(Object* object);

    TypePtr m_type;
    int32_t m_refCount { 1 };
    uint32_t m_size;
};

// A counted pointer to an Object, or null.
class ObjectRef {
public:
    ObjectRef() = default;
    // Adds a count to the object.
    explicit ObjectRef(Object* object) : m_object(object) { if (m_object) m_object->addRef(); }
    ObjectRef(const ObjectRef& other) : ObjectRef(other.m_object) {}
    ObjectRef(ObjectRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~ObjectRef() { reset(); }

    ObjectRef& operator=(const ObjectRef& other);
    ObjectRef& operator=(ObjectRef&& other) noexcept;

    // Takes over one count that the caller owns (as create() returns it).
    static ObjectRef adopt(Object* object);

    Object* get() const { return m_object; }
    Object* operator->() const { return m_object; }
    Object& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const ObjectRef& other) const { return m_object == other.m_object; }

    void reset();
    // Gives up the held count to the caller.
    Object* leak();

private:
    Object* m_object { nullptr };
};

}
