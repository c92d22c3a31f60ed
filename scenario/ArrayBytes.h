#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ketvm {

class Object;

// Building blocks of script strings: array objects of one integer kind, one element per code unit.
// Each function reads or fills an object that is an array of the named element kind; an object of
// another shape gives no bytes and is left unchanged.

// The element kind of an array object of a primitive element type, or -1 for any other shape.
int arrayElementKind(const Object* object);

std::string int8ArrayToBytes(const Object& object);
// Each element as 2 or 4 little-endian bytes.
std::string int16ArrayToUnitBytes(const Object& object);
std::string int32ArrayToUnitBytes(const Object& object);
// One byte per element: its low 8 bits.
std::string int16ArrayToBytes(const Object& object);
std::string int32ArrayToBytes(const Object& object);
// Fill an existing array from bytes, 2 or 4 little-endian bytes per element, up to the shorter of the two.
void bytesToInt16Array(Object& object, const uint8_t* bytes, size_t length);
void bytesToInt32Array(Object& object, const uint8_t* bytes, size_t length);

}
