/*
 * Creates VM objects and counts their references. create makes one allocation that holds the
 * header followed by zero-filled data. When release drops the count to 0 or below, it destroys
 * objects through a work list: each dying object drops one count on every object its data holds,
 * and those that fall to 0 join the list. ObjectRef owns one count and releases the object it lets
 * go.
 */
#include "scenario/Object.h"

#include "scenario/CompositionWalk.h"
#include "scenario/VMException.h"

#include <cstring>
#include <new>
#include <vector>

namespace ketvm {

// The data follows the header; keep it 8-byte aligned.
static_assert(sizeof(Object) % 8 == 0);

Object::Object(TypePtr type)
    : m_type(std::move(type))
    , m_size(m_type->size())
{
}

Object* Object::create(TypePtr type)
{
    if (!type)
        throw VMException("Null type pointer.");
    uint32_t size = type->size();
    // One block holds the header and the data, so data() at this + 1 needs no second allocation.
    void* memory = ::operator new(sizeof(Object) + size);
    auto* object = new (memory) Object(std::move(type));
    std::memset(object->data(), 0, size);
    return object;
}

void Object::release()
{
    if (--m_refCount > 0)
        return;
    // Objects whose count reached 0 wait in this list; destroying one may add the ones it held.
    std::vector<Object*> dying { this };
    while (!dying.empty()) {
        Object* object = dying.back();
        dying.pop_back();
        forEachHeldObject(*object->m_type, object->data(), [&](Object* held) {
            if (--held->m_refCount <= 0)
                dying.push_back(held);
        });
        destroy(object);
    }
}

void Object::destroy(Object* object)
{
    object->~Object();
    ::operator delete(object);
}

ObjectRef& ObjectRef::operator=(const ObjectRef& other)
{
    // The new object gains its count before the old one is released, so assigning a ref that
    // points to the same object never frees it.
    if (other.m_object)
        other.m_object->addRef();
    Object* old = m_object;
    m_object = other.m_object;
    if (old)
        old->release();
    return *this;
}

ObjectRef& ObjectRef::operator=(ObjectRef&& other) noexcept
{
    if (this != &other) {
        Object* old = m_object;
        m_object = other.m_object;
        other.m_object = nullptr;
        if (old)
            old->release();
    }
    return *this;
}

ObjectRef ObjectRef::adopt(Object* object)
{
    ObjectRef ref;
    ref.m_object = object;
    return ref;
}

void ObjectRef::reset()
{
    Object* old = m_object;
    m_object = nullptr;
    if (old)
        old->release();
}

Object* ObjectRef::leak()
{
    Object* object = m_object;
    m_object = nullptr;
    return object;
}

}
