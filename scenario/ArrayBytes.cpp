/*
 * Converts between array objects of 8, 16 or 32-bit integer elements and byte strings, either
 * copying whole little-endian elements or taking one low byte per element. Every path first calls
 * countIfKind, which checks the object's element kind and yields zero on any mismatch. A
 * wrong-shaped object therefore gives an empty string or an untouched array.
 */
#include "scenario/ArrayBytes.h"

#include "scenario/ArrayType.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ketvm {

namespace {

// Elements in object data are stored little-endian, as the VM's values are.
static_assert(std::endian::native == std::endian::little);

uint32_t countIfKind(const Object& object, PrimitiveKind kind)
{
    // A zero count makes every caller copy nothing.
    if (arrayElementKind(&object) != static_cast<int>(kind))
        return 0;
    return static_cast<const ArrayType&>(*object.type()).count();
}

std::string unitBytes(const Object& object, PrimitiveKind kind, size_t unitSize)
{
    uint32_t count = countIfKind(object, kind);
    // Copies the elements' memory as it lies, which is little-endian per the assertion above.
    return std::string(reinterpret_cast<const char*>(object.data()), count * unitSize);
}

std::string lowBytes(const Object& object, PrimitiveKind kind, size_t unitSize)
{
    uint32_t count = countIfKind(object, kind);
    std::string bytes(count, '\0');
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(object.data()[i * unitSize]);
    return bytes;
}

void fillUnits(Object& object, PrimitiveKind kind, size_t unitSize, const uint8_t* bytes, size_t length)
{
    // Only whole elements are copied: 5 bytes into a 4-element int16 array fill 2 elements, and
    // the odd byte and the remaining elements are left as they were.
    size_t units = std::min<size_t>(countIfKind(object, kind), length / unitSize);
    if (units)
        std::memcpy(object.data(), bytes, units * unitSize);
}

}

int arrayElementKind(const Object* object)
{
    // Null and non-array objects are rejected before the type is cast.
    if (!object || object->type()->form() != TypeForm::Array)
        return -1;
    return primitiveKindOf(static_cast<const ArrayType&>(*object->type()).elementType().get());
}

std::string int8ArrayToBytes(const Object& object)
{
    return unitBytes(object, PrimitiveKind::Int8, 1);
}

std::string int16ArrayToUnitBytes(const Object& object)
{
    return unitBytes(object, PrimitiveKind::Int16, 2);
}

std::string int32ArrayToUnitBytes(const Object& object)
{
    return unitBytes(object, PrimitiveKind::Int32, 4);
}

std::string int16ArrayToBytes(const Object& object)
{
    return lowBytes(object, PrimitiveKind::Int16, 2);
}

std::string int32ArrayToBytes(const Object& object)
{
    return lowBytes(object, PrimitiveKind::Int32, 4);
}

void bytesToInt16Array(Object& object, const uint8_t* bytes, size_t length)
{
    fillUnits(object, PrimitiveKind::Int16, 2, bytes, length);
}

void bytesToInt32Array(Object& object, const uint8_t* bytes, size_t length)
{
    fillUnits(object, PrimitiveKind::Int32, 4, bytes, length);
}

}
