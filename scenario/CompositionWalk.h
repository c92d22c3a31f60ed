#pragma once

#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"

#include <cstring>

namespace ketvm {

class Object;

// Calls visit(Object*) for every non-null object pointer held in data laid out by the type:
// object references (kind 6) and the object field of storage references (kind 7).
// Parts without references are skipped by their type. Throws VMException "Fatal: Unknown type."
// for a type that claims references but is neither primitive nor a composition.
template<typename Visit>
void forEachHeldObject(const Type& type, const uint8_t* data, Visit&& visit)
{
    if (!type.containsReference())
        return;
    switch (type.form()) {
    case TypeForm::Primitive: {
        Object* held;
        std::memcpy(&held, data, sizeof held);
        if (held)
            visit(held);
        return;
    }
    case TypeForm::Array: {
        auto& array = static_cast<const ArrayType&>(type);
        const Type& element = *array.elementType();
        uint32_t elementSize = element.size();
        for (uint32_t i = 0; i < array.count(); ++i)
            forEachHeldObject(element, data + static_cast<size_t>(i) * elementSize, visit);
        return;
    }
    case TypeForm::Tuple:
    case TypeForm::Record: {
        auto& composition = static_cast<const CompositionType&>(type);
        for (uint32_t i = 0; i < composition.memberCount(); ++i)
            forEachHeldObject(*composition.memberType(i), data + composition.memberOffset(i), visit);
        return;
    }
    }
    throw VMException("Fatal: Unknown type.");
}

}
