/*
 * Converts between script string objects and text. The code page picks the element kind. Reading
 * checks that the object has that shape and decodes its units. Writing encodes the text and copies
 * it into a new array object.
 */
#include "scenario/VmString.h"

#include "core/TextEncoding.h"
#include "scenario/ArrayBytes.h"
#include "scenario/ArrayType.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/VMException.h"

#include <cstring>

namespace tyr {

namespace {

ketvm::PrimitiveKind unitKindFor(int codePage)
{
    if (codePage == 1200)
        return ketvm::PrimitiveKind::Int16;
    if (codePage == 12000)
        return ketvm::PrimitiveKind::Int32;
    return ketvm::PrimitiveKind::Int8;
}

bool hasStringShape(const ketvm::Object* object, int codePage)
{
    // An array whose element kind is not the code page's unit kind does not count as a string
    // here.
    return ketvm::arrayElementKind(object) == static_cast<int>(unitKindFor(codePage));
}

}

std::u16string stringObjectToWString(const ketvm::Object* object, int codePage)
{
    if (!hasStringShape(object, codePage))
        return {};
    std::string bytes;
    switch (unitKindFor(codePage)) {
    case ketvm::PrimitiveKind::Int16: bytes = ketvm::int16ArrayToUnitBytes(*object); break;
    case ketvm::PrimitiveKind::Int32: bytes = ketvm::int32ArrayToUnitBytes(*object); break;
    default: bytes = ketvm::int8ArrayToBytes(*object); break;
    }
    // Empty bytes give an empty string without calling the decoder.
    if (bytes.empty())
        return {};
    return ruvo::util::decodeString(bytes, codePage);
}

std::string getVmStringBytes(const ketvm::Object* object, int codePage)
{
    if (!hasStringShape(object, codePage))
        return {};
    switch (unitKindFor(codePage)) {
    case ketvm::PrimitiveKind::Int16: return ketvm::int16ArrayToBytes(*object);
    case ketvm::PrimitiveKind::Int32: return ketvm::int32ArrayToBytes(*object);
    default: return ketvm::int8ArrayToBytes(*object);
    }
}

ketvm::Object* createStringObjectForCodePage(const std::u16string& text, int codePage,
    const std::shared_ptr<const ketvm::PrimitiveType>& int8Type,
    const std::shared_ptr<const ketvm::PrimitiveType>& int16Type,
    const std::shared_ptr<const ketvm::PrimitiveType>& int32Type)
{
    std::string bytes = ruvo::util::encodeString(text, codePage);
    // Int8 elements of one byte, unless the code page is one of the two wide ones.
    ketvm::TypePtr elementType = int8Type;
    size_t unitSize = 1;
    if (codePage == 1200) {
        elementType = int16Type;
        unitSize = 2;
    } else if (codePage == 12000) {
        elementType = int32Type;
        unitSize = 4;
    }
    // The encoded bytes are counted in whole units: for code page 1200, 6 bytes give count 3, and
    // a trailing partial unit is not copied.
    if (bytes.size() / unitSize > UINT32_MAX)
        throw ketvm::VMException("Type is too large.");
    auto count = static_cast<uint32_t>(bytes.size() / unitSize);
    ketvm::Object* object = ketvm::Object::create(ketvm::makeArrayType(elementType, count));
    // An empty text still makes a zero-length array; only the copy is skipped.
    if (count)
        std::memcpy(object->data(), bytes.data(), count * unitSize);
    return object;
}

}
