#pragma once

#include "scenario/Forward.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tyr {
class ObjectWriterTYR5Stream;
}

namespace ketvm {

// Writes an object graph block: the table of the types involved, then the objects, with object
// references stored as indexes into the object table and storage references as paths of member
// names and indexes (which survive a changed layout).
//
// Use: addObject for each root in the caller's order, collectObjects, collectTypes, writeTypes,
// writeObjects; afterwards writeReferencePath may write further references into this block.
// The writer does not own the objects; they must stay alive while it is used.
class ObjectWriter {
public:
    ObjectWriter(const tyr::ObjectWriterTYR5Stream& binding, std::shared_ptr<const TypeManager> types);
    ~ObjectWriter();

    // Lists the object and returns its index; an object already listed keeps its first index.
    // A null object adds nothing and gives -1.
    int32_t addObject(Object* object);
    // Lists every object reachable from the listed ones, breadth-first from the roots.
    void collectObjects();
    // Lists the types of the objects and all their member types, each type object once.
    void collectTypes();
    void writeTypes();
    void writeObjects();
    // A null reference writes the byte 0; otherwise 1, the object's index, its type's index, the
    // steps from the object's type down to the reference's type, and the byte 255.
    void writeReferencePath(const Reference& reference);

    // Throws VMException "Fatal: Failed to find object index." for an unlisted object.
    uint32_t objectIndex(const Object* object) const;
    uint32_t objectCount() const { return static_cast<uint32_t>(m_objects.size()); }
    // The listed objects in index order.
    const std::vector<Object*>& objects() const { return m_objects; }
    uint32_t typeCount() const { return static_cast<uint32_t>(m_types.size()); }

private:
    void addType(const TypePtr& type);
    uint32_t typeIndex(const Type* type) const;
    void writeValue(const Type& type, const uint8_t* data);

    const tyr::ObjectWriterTYR5Stream& m_binding;
    std::shared_ptr<const TypeManager> m_typeManager;
    std::vector<Object*> m_objects;
    std::unordered_map<const Object*, uint32_t> m_objectIndexes;
    std::vector<TypePtr> m_types;
    std::unordered_map<const Type*, uint32_t> m_typeIndexes;
};

}
