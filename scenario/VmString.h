#pragma once

#include <memory>
#include <string>

namespace ketvm {
class Object;
class PrimitiveType;
}

namespace tyr {

// Script strings are array objects of one integer kind, one element per code unit, without a
// terminator. The VM-string code page decides the unit: 1200 int16 (UTF-16LE), 12000 int32
// (UTF-32LE), any other int8 (that code page's bytes).

// The text of a string object; empty for a null object or one of another shape.
std::u16string stringObjectToWString(const ketvm::Object* object, int codePage);
// One byte per code unit, its low 8 bits, without decoding; empty for a null or ill-shaped object.
std::string getVmStringBytes(const ketvm::Object* object, int codePage);
// A new string object (count 1, owned by the caller) holding the text encoded in the code page,
// with the given primitive types as element types.
ketvm::Object* createStringObjectForCodePage(const std::u16string& text, int codePage,
    const std::shared_ptr<const ketvm::PrimitiveType>& int8Type,
    const std::shared_ptr<const ketvm::PrimitiveType>& int16Type,
    const std::shared_ptr<const ketvm::PrimitiveType>& int32Type);

}
