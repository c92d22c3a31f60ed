#pragma once

#include "scenario/Forward.h"
#include "scenario/Object.h"
#include "scenario/Reference.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tyr {
class ObjectReaderTYR5Stream;
}

namespace ketvm {

// Limits of a saved object graph block.
constexpr uint32_t kMaxSavedTypeCount = 0x40000;
constexpr uint32_t kMaxSavedObjectCount = 0xA00000;
constexpr uint32_t kMaxSavedNameLength = 0x100000;
// Nesting of saved types (a primitive is 1 deep, an array of it 2): walks over values and types
// recurse by nesting, so a crafted table must not nest deeper than the scenario's own types may.
constexpr uint32_t kMaxSavedTypeDepth = 256;

// Reads an object graph block written by ObjectWriter. Every saved type with a name stands for
// the current scenario type of that name, and values are adapted to it structurally: record
// members are matched by name, arrays and tuples may have grown, numbers change kind when the
// value fits. Types without a name are rebuilt as saved.
//
// Use: readTypes, readObjects, resolveForwardReferences; then objectAt and readStorageReference.
// Errors of the data raise VMException with a fixed text, and a stream that ends early raises
// ruvo::io::IOFormatException. Objects read so far die with the reader unless someone took them.
template<typename Binding>
class ObjectReader {
public:
    ObjectReader(const Binding& binding, std::shared_ptr<const TypeManager> types);
    ~ObjectReader();

    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;

    void readTypes();
    void readObjects();
    // Stores every object referred to before it was read. Checks all of them before storing any.
    void resolveForwardReferences();

    // Object i, or null when i is out of range.
    ObjectRef objectAt(uint32_t index) const;
    uint32_t objectCount() const { return static_cast<uint32_t>(m_objects.size()); }
    // A reference path written after the block; null for a saved null reference.
    Reference readStorageReference();

    // Cuts the references held by every object of the block that cannot be reached from the
    // roots, so that objects a crafted block tied into cycles nobody holds die with the reader.
    // Blocks this engine writes hold no such objects.
    void releaseUnreachableObjects(const std::vector<const Object*>& roots);

    // The type that objects of saved type index j get: the scenario type of the saved name, or
    // the saved type itself when it had none.
    const TypePtr& currentTypeFor(uint32_t index) const;

private:
    struct TypeCtor;
    struct ArrayTypeCtor;
    struct TupleTypeCtor;
    struct RecordTypeCtor;
    struct Path {
        bool present { false };
        uint32_t objectIndex { 0 };
        const Type* objectType { nullptr };
        uint32_t offset { 0 };
        const Type* type { nullptr };
    };
    // A reference to object `target` that must be stored once every object exists.
    struct FixUp {
        uint32_t objectIndex;
        uint32_t offset;
        bool storageReference;
        uint32_t target;
        const Type* expectedType;
    };
    class ValueBuffer;

    void resolveTypes(std::vector<std::unique_ptr<TypeCtor>>& ctors);
    void readObject(uint32_t index);
    void readValue(ValueBuffer& buffer, const Type* saved, const Type* current, uint32_t offset);
    void readArray(ValueBuffer& buffer, const ArrayType& saved, const ArrayType& current, uint32_t offset);
    void readPrimitive(ValueBuffer& buffer, uint32_t savedKind, uint32_t currentKind, uint32_t offset);
    Path readReferencePath();
    // The object a path or an object index names, checked against the type the path was read by.
    Object* existingObject(uint32_t index, const Type* expectedType) const;

    const Binding& m_binding;
    std::shared_ptr<const TypeManager> m_typeManager;
    std::vector<TypePtr> m_savedTypes;
    std::vector<std::string> m_savedNames;
    uint32_t m_declaredObjectCount { 0 };
    uint32_t m_readingObject { 0 };
    std::vector<ObjectRef> m_objects;
    std::vector<FixUp> m_fixUps;
};

extern template class ObjectReader<tyr::ObjectReaderTYR5Stream>;

}
