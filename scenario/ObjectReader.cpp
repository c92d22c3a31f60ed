/*
 * Reads a saved object graph in three stages that must run in order. readTypes rebuilds the saved
 * type table, readObjects reads each object's value into a ValueBuffer and then makes the object
 * with the current type, and resolveForwardReferences stores the references that named objects not
 * yet read. readValue, readArray and readPrimitive walk the saved and current types side by side
 * and write each value at its offset in the current layout. References to earlier objects are
 * stored at once, and later ones become FixUp entries. A reference path is walked through current
 * types from an object index down to a byte offset and the type found there.
 */
#include "scenario/ObjectReader.h"

#include "core/InputStream.h"
#include "core/ReadInChunks.h"
#include "scenario/ArrayType.h"
#include "scenario/CompositionWalk.h"
#include "scenario/ObjectReaderTYR5Stream.h"
#include "scenario/PrimitiveConversion.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/TupleType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace ketvm {

namespace {

// A step byte is accepted only when it equals the form of the type being walked and is one of
// these three codes.
constexpr uint8_t kStepArray = 1;
constexpr uint8_t kStepTuple = 2;
constexpr uint8_t kStepRecord = 3;
// kPathEnd ends a reference path; kNullObjectIndex in place of an object index stands for a null
// object reference.
constexpr uint8_t kPathEnd = 255;
constexpr uint32_t kNullObjectIndex = 0xFFFFFFFF;

[[noreturn]] void fail(const char* message)
{
    throw VMException(message);
}

// A reference path that does not fit the types it walks.
[[noreturn]] void brokenPath()
{
    // Throws with no message text, unlike fail.
    throw VMException();
}

bool isPlainKind(uint32_t kind)
{
    // Kinds numbered up to Double count as plain numbers, which readPrimitive may convert between;
    // any other kind must match exactly.
    return kind <= static_cast<uint32_t>(PrimitiveKind::Double);
}

// Sets every object and storage reference in the data to null.
void clearHeldReferences(const Type& type, uint8_t* data)
{
    if (!type.containsReference())
        return;
    // A reference-holding primitive is either an object slot or a storage reference slot.
    if (type.isPrimitive()) {
        if (primitiveKindOf(&type) == static_cast<int>(PrimitiveKind::ObjectRef))
            ObjectSlot(data).set(nullptr);
        else
            ReferenceSlot(data).set(Reference());
        return;
    }
    auto& composition = static_cast<const CompositionType&>(type);
    // Array elements sit at a fixed stride of the element size; tuples and records use their
    // member offsets.
    if (type.form() == TypeForm::Array) {
        auto& array = static_cast<const ArrayType&>(type);
        uint32_t elementSize = array.elementType()->size();
        for (uint32_t i = 0; i < array.count(); ++i)
            clearHeldReferences(*array.elementType(), data + static_cast<size_t>(i) * elementSize);
        return;
    }
    for (uint32_t i = 0; i < composition.memberCount(); ++i)
        clearHeldReferences(*composition.memberType(i), data + composition.memberOffset(i));
}

}

// Builders of the composite entries of a saved type table; they wait until the entries they
// refer to are built.
template<typename Binding>
struct ObjectReader<Binding>::TypeCtor {
    virtual ~TypeCtor() = default;
    // The saved type indexes this entry refers to.
    virtual const std::vector<uint32_t>& references() const = 0;
    // The type, from the saved types built so far; null while one it refers to is missing.
    virtual TypePtr build(const std::vector<TypePtr>& types) const = 0;
};

template<typename Binding>
struct ObjectReader<Binding>::ArrayTypeCtor final : TypeCtor {
    uint32_t count { 0 };
    std::vector<uint32_t> element;

    const std::vector<uint32_t>& references() const override { return element; }
    TypePtr build(const std::vector<TypePtr>& types) const override
    {
        // element holds the single element index. Null here means that entry is not built yet,
        // which resolveTypes treats as failure.
        if (element[0] >= types.size() || !types[element[0]])
            return nullptr;
        return makeArrayType(types[element[0]], count);
    }
};

template<typename Binding>
struct ObjectReader<Binding>::TupleTypeCtor final : TypeCtor {
    std::vector<uint32_t> members;

    const std::vector<uint32_t>& references() const override { return members; }
    TypePtr build(const std::vector<TypePtr>& types) const override
    {
        std::vector<TypePtr> memberTypes;
        memberTypes.reserve(members.size());
        for (uint32_t index : members) {
            if (index >= types.size() || !types[index])
                return nullptr;
            memberTypes.push_back(types[index]);
        }
        return std::make_shared<TupleType>(std::move(memberTypes));
    }
};

template<typename Binding>
struct ObjectReader<Binding>::RecordTypeCtor final : TypeCtor {
    std::vector<std::string> names;
    std::vector<uint32_t> members;

    const std::vector<uint32_t>& references() const override { return members; }
    TypePtr build(const std::vector<TypePtr>& types) const override
    {
        std::vector<RecordType::Member> list;
        list.reserve(members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i] >= types.size() || !types[members[i]])
                return nullptr;
            list.push_back({ names[i], types[members[i]] });
        }
        return std::make_shared<RecordType>(std::move(list));
    }
};

// The value of one object while it is read. It grows only as far as values have been stored, so
// a saved type that claims a large size costs memory only once its bytes have arrived; the
// object itself is made afterwards. Counts taken on objects stored in it are given back when
// reading fails, and move into the object on success.
template<typename Binding>
class ObjectReader<Binding>::ValueBuffer {
public:
    ValueBuffer() = default;
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;
    ~ValueBuffer()
    {
        for (Object* object : m_held)
            object->release();
    }

    // Grows to offset + size when needed. New bytes are zero, so parts never written read as zero.
    // The returned pointer is valid only until the next call that grows the buffer.
    uint8_t* at(uint32_t offset, size_t size)
    {
        size_t end = static_cast<size_t>(offset) + size;
        if (end > m_data.size())
            m_data.resize(end);
        return m_data.data() + offset;
    }
    // Records a count that a slot in the buffer took.
    void hold(Object* object) { m_held.push_back(object); }
    void moveInto(Object& object)
    {
        // Bytes past the buffer keep the zero fill that create gave them; for example, a 12-byte
        // buffer moved into a 24-byte object copies 12 bytes. Clearing m_held hands the counts to
        // the object's slots, so the destructor releases nothing.
        if (!m_data.empty())
            std::memcpy(object.data(), m_data.data(), std::min<size_t>(m_data.size(), object.size()));
        m_held.clear();
    }

private:
    std::vector<uint8_t> m_data;
    std::vector<Object*> m_held;
};

template<typename Binding>
ObjectReader<Binding>::ObjectReader(const Binding& binding, std::shared_ptr<const TypeManager> types)
    : m_binding(binding)
    , m_typeManager(std::move(types))
{
}

template<typename Binding>
ObjectReader<Binding>::~ObjectReader() = default;

template<typename Binding>
void ObjectReader<Binding>::readTypes()
{
    auto& in = m_binding.stream();
    uint32_t count = ruvo::io::readUInt32(in);
    if (count > kMaxSavedTypeCount)
        fail("Type count too long.");
    std::vector<std::unique_ptr<TypeCtor>> ctors;
    // Tables grow entry by entry, never ahead of the bytes read.
    for (uint32_t i = 0; i < count; ++i) {
        // A name and a type are pushed for every entry, which keeps both tables aligned with the
        // saved type indexes.
        m_savedNames.push_back(ruvo::io::readString(in, kMaxSavedNameLength));
        uint8_t form = ruvo::io::readByte(in);
        std::unique_ptr<TypeCtor> ctor;
        TypePtr built;
        switch (form) {
        case static_cast<uint8_t>(TypeForm::Primitive): {
            uint8_t kind = ruvo::io::readByte(in);
            if (kind > kMaxPrimitiveKind)
                fail("Invalid primitive type id.");
            // Primitive entries are built at once; composite entries leave built null and get a
            // builder instead.
            built = makePrimitiveType(static_cast<PrimitiveKind>(kind));
            break;
        }
        case static_cast<uint8_t>(TypeForm::Array): {
            auto array = std::make_unique<ArrayTypeCtor>();
            array->count = ruvo::io::readUInt32(in);
            // The element index is kept in a vector so that references() serves all builders
            // alike.
            array->element.push_back(ruvo::io::readUInt32(in));
            ctor = std::move(array);
            break;
        }
        case static_cast<uint8_t>(TypeForm::Tuple): {
            auto tuple = std::make_unique<TupleTypeCtor>();
            uint32_t members = ruvo::io::readUInt32(in);
            for (uint32_t k = 0; k < members; ++k)
                tuple->members.push_back(ruvo::io::readUInt32(in));
            ctor = std::move(tuple);
            break;
        }
        case static_cast<uint8_t>(TypeForm::Record): {
            auto record = std::make_unique<RecordTypeCtor>();
            uint32_t members = ruvo::io::readUInt32(in);
            for (uint32_t k = 0; k < members; ++k) {
                record->names.push_back(ruvo::io::readString(in, kMaxSavedNameLength));
                record->members.push_back(ruvo::io::readUInt32(in));
            }
            ctor = std::move(record);
            break;
        }
        default:
            fail("Invalid type form.");
        }
        m_savedTypes.push_back(std::move(built));
        ctors.push_back(std::move(ctor));
    }
    resolveTypes(ctors);
}

// Builds every composite entry after the entries it refers to. Done as one depth-first walk in
// dependency order rather than in repeated passes over the table: a long chain then costs time
// in proportion to its length instead of its square, with the same result. An entry that refers
// past the table or, through others, to itself never resolves; nor may types nest deeper than
// the limit.
template<typename Binding>
void ObjectReader<Binding>::resolveTypes(std::vector<std::unique_ptr<TypeCtor>>& ctors)
{
    // Waiting entries are unvisited, Visiting ones are on the stack, and Built ones have a type.
    enum : uint8_t { Waiting, Visiting, Built };
    size_t count = m_savedTypes.size();
    std::vector<uint8_t> state(count, Waiting);
    // Depth of each built entry; primitives count as 1.
    std::vector<uint32_t> depth(count, 1);
    for (size_t i = 0; i < count; ++i) {
        if (m_savedTypes[i])
            state[i] = Built;
    }
    struct Pending {
        uint32_t entry;
        size_t nextReference;
    };
    std::vector<Pending> stack;
    for (size_t root = 0; root < count; ++root) {
        if (state[root] != Waiting)
            continue;
        // An explicit stack replaces recursion, so a long chain of entries cannot exhaust the call
        // stack.
        stack.push_back({ static_cast<uint32_t>(root), 0 });
        state[root] = Visiting;
        while (!stack.empty()) {
            Pending& top = stack.back();
            const std::vector<uint32_t>& references = ctors[top.entry]->references();
            if (top.nextReference < references.size()) {
                // The cursor advances before the push, so when this entry is on top again it
                // resumes with its next reference.
                uint32_t next = references[top.nextReference++];
                // A reference to an entry that is still Visiting closes a cycle back to an entry
                // on the stack.
                if (next >= count || state[next] == Visiting)
                    fail("Failed to read types.");
                // Built entries need no visit, because their depth is already set.
                if (state[next] == Waiting) {
                    state[next] = Visiting;
                    stack.push_back({ next, 0 });
                }
                continue;
            }
            // Every reference is built by now. Depth is one more than the deepest reference: an
            // array of a primitive is 2, a tuple holding that array is 3, and a tuple with no
            // members is 1.
            uint32_t entry = top.entry;
            uint32_t deepest = 0;
            for (uint32_t reference : references)
                deepest = std::max(deepest, depth[reference]);
            depth[entry] = deepest + 1;
            if (depth[entry] > kMaxSavedTypeDepth)
                fail("Type nesting too deep.");
            m_savedTypes[entry] = ctors[entry]->build(m_savedTypes);
            if (!m_savedTypes[entry])
                fail("Failed to read types.");
            state[entry] = Built;
            stack.pop_back();
        }
    }
}

template<typename Binding>
const TypePtr& ObjectReader<Binding>::currentTypeFor(uint32_t index) const
{
    if (index >= m_savedTypes.size())
        fail("Invalid type id loaded.");
    // A saved name maps to the current scenario type of that name through the type manager; only
    // an unnamed entry uses the rebuilt saved type.
    const std::string& name = m_savedNames[index];
    if (name.empty())
        return m_savedTypes[index];
    if (!m_typeManager)
        fail("Invalid type name.");
    return m_typeManager->typeByName(name);
}

template<typename Binding>
void ObjectReader<Binding>::readObjects()
{
    uint32_t count = ruvo::io::readUInt32(m_binding.stream());
    if (count > kMaxSavedObjectCount)
        fail("Object count too long.");
    // The declared count bounds object indexes, so a reference may name an object that is read
    // later in the block.
    m_declaredObjectCount = count;
    for (uint32_t i = 0; i < count; ++i)
        readObject(i);
}

template<typename Binding>
void ObjectReader<Binding>::readObject(uint32_t index)
{
    uint32_t typeIndex = ruvo::io::readUInt32(m_binding.stream());
    if (typeIndex >= m_savedTypes.size())
        fail("Invalid type id loaded.");
    const TypePtr& current = currentTypeFor(typeIndex);
    // Forward references recorded while reading name this object as the one whose slot waits.
    m_readingObject = index;
    ValueBuffer buffer;
    // The saved type decides what is read; the current type decides where each value goes.
    readValue(buffer, m_savedTypes[typeIndex].get(), current.get(), 0);
    // The object is made only once its value is fully read. If reading throws, the buffer's
    // destructor gives back the counts it took and no object exists. Objects are appended in
    // order, so each object's position in m_objects equals its index.
    ObjectRef object = ObjectRef::adopt(Object::create(current));
    buffer.moveInto(*object);
    m_objects.push_back(std::move(object));
}

template<typename Binding>
void ObjectReader<Binding>::readValue(ValueBuffer& buffer, const Type* saved, const Type* current, uint32_t offset)
{
    if (!saved || !current)
        fail("Fatal: Unknown type form.");
    switch (saved->form()) {
    case TypeForm::Primitive:
        if (!current->isPrimitive())
            fail("Type mismatch.");
        readPrimitive(buffer, static_cast<uint32_t>(static_cast<const PrimitiveType*>(saved)->kind()),
            static_cast<uint32_t>(static_cast<const PrimitiveType*>(current)->kind()), offset);
        return;
    case TypeForm::Array: {
        if (current->form() != TypeForm::Array)
            fail("Type mismatch.");
        auto& savedArray = static_cast<const ArrayType&>(*saved);
        auto& currentArray = static_cast<const ArrayType&>(*current);
        // The current array may be longer; elements beyond the saved count stay zero.
        if (currentArray.count() < savedArray.count())
            fail("Too short array size.");
        readArray(buffer, savedArray, currentArray, offset);
        return;
    }
    case TypeForm::Tuple: {
        if (current->form() != TypeForm::Tuple)
            fail("Type mismatch.");
        auto& savedTuple = static_cast<const TupleType&>(*saved);
        auto& currentTuple = static_cast<const TupleType&>(*current);
        if (currentTuple.memberCount() < savedTuple.memberCount())
            fail("Too short tuple size.");
        // A value of size 0 holds no bytes. Walking one anyway could take exponential time on a
        // crafted table whose entries share empty members.
        if (saved->size() == 0)
            return;
        // Members match by position and are placed at the current tuple's offsets.
        for (uint32_t k = 0; k < savedTuple.memberCount(); ++k)
            readValue(buffer, savedTuple.memberType(k).get(), currentTuple.memberType(k).get(), offset + currentTuple.memberOffset(k));
        return;
    }
    case TypeForm::Record: {
        if (current->form() != TypeForm::Record)
            fail("Type mismatch.");
        auto& savedRecord = static_cast<const RecordType&>(*saved);
        auto& currentRecord = static_cast<const RecordType&>(*current);
        if (currentRecord.memberCount() < savedRecord.memberCount())
            fail("Too short record size.");
        for (uint32_t k = 0; k < savedRecord.memberCount(); ++k) {
            const RecordType::Member& member = savedRecord.member(k);
            // Members match by name; a name missing from the current record gives an index at or
            // past memberCount.
            uint32_t target = currentRecord.memberIndexByName(member.name);
            if (target >= currentRecord.memberCount())
                fail("Record member not found.");
            // Names are still checked for a record of size 0; only the value walk is skipped, as
            // for tuples.
            if (saved->size() != 0)
                readValue(buffer, member.type.get(), currentRecord.memberType(target).get(), offset + currentRecord.memberOffset(target));
        }
        return;
    }
    }
    fail("Fatal: Unknown type form.");
}

template<typename Binding>
void ObjectReader<Binding>::readArray(ValueBuffer& buffer, const ArrayType& saved, const ArrayType& current, uint32_t offset)
{
    const Type& savedElement = *saved.elementType();
    const Type& currentElement = *current.elementType();
    if (saved.size() == 0)
        return;
    int savedKind = primitiveKindOf(&savedElement);
    if (savedKind >= 0 && savedKind == primitiveKindOf(&currentElement) && isPlainKind(static_cast<uint32_t>(savedKind))) {
        // Numbers of one kind: the saved bytes are the bytes in memory, read in pieces so that
        // memory grows only with the bytes that actually arrive.
        ruvo::io::readFullyInChunks(m_binding.stream(), saved.size(), [&](size_t done, size_t size) {
            return buffer.at(offset + static_cast<uint32_t>(done), size);
        });
        return;
    }
    // Otherwise each element is read and converted on its own and placed at the current array's
    // element offsets; with 3 saved and 5 current elements, elements 3 and 4 stay zero.
    for (uint32_t k = 0; k < saved.count(); ++k)
        readValue(buffer, &savedElement, &currentElement, offset + current.memberOffset(k));
}

template<typename Binding>
void ObjectReader<Binding>::readPrimitive(ValueBuffer& buffer, uint32_t savedKind, uint32_t currentKind, uint32_t offset)
{
    auto& in = m_binding.stream();
    // Reference and code-address kinds must match exactly; plain numbers may convert from one kind
    // to another.
    if ((!isPlainKind(savedKind) || !isPlainKind(currentKind)) && savedKind != currentKind)
        fail("Conversion fails.");
    if (isPlainKind(savedKind)) {
        uint8_t bytes[8];
        // Reads the width of the saved kind, at most the 8 bytes available.
        ruvo::io::readFully(in, bytes, primitiveKindSize(savedKind));
        uint8_t scratch[8] {};
        // Converted aside first, so a failed conversion leaves the buffer as it was.
        convertPrimitive(savedKind, bytes, currentKind, scratch);
        std::memcpy(buffer.at(offset, primitiveKindSize(currentKind)), scratch, primitiveKindSize(currentKind));
        return;
    }
    switch (static_cast<PrimitiveKind>(savedKind)) {
    case PrimitiveKind::ObjectRef: {
        uint32_t target = ruvo::io::readUInt32(in);
        // A null reference writes nothing, so the slot stays zero.
        if (target == kNullObjectIndex)
            return;
        if (target >= m_declaredObjectCount)
            fail("Invalid object index.");
        // An object that has already been read is stored at once, and the count its slot took is
        // recorded in the buffer.
        if (target < m_objects.size()) {
            Object* object = m_objects[target].get();
            ObjectSlot(buffer.at(offset, kObjectSlotSize)).set(object);
            buffer.hold(object);
        } else {
            // An object not yet read leaves the slot null; a FixUp remembers this object, the
            // slot's offset in the current layout and the target.
            m_fixUps.push_back({ m_readingObject, offset, false, target, nullptr });
        }
        return;
    }
    case PrimitiveKind::StorageRef: {
        Path path = readReferencePath();
        if (!path.present)
            return;
        if (path.objectIndex >= m_declaredObjectCount)
            fail("Invalid object index.");
        ReferenceSlot slot(buffer.at(offset, kReferenceSlotSize));
        if (path.objectIndex < m_objects.size()) {
            // existingObject also checks that the object has the type the path was walked by.
            Object* object = existingObject(path.objectIndex, path.objectType);
            slot.set(Reference(ObjectRef(object), static_cast<int32_t>(path.offset), path.type));
            buffer.hold(object);
        } else {
            // For a later object, the offset and type are stored now with a null object;
            // resolveForwardReferences later puts in the object and keeps them.
            slot.set(Reference(ObjectRef(), static_cast<int32_t>(path.offset), path.type));
            m_fixUps.push_back({ m_readingObject, offset, true, path.objectIndex, path.objectType });
        }
        return;
    }
    case PrimitiveKind::CodeAddress: {
        // The binding reads the code address, which is stored in a 4-byte slot.
        int32_t position = m_binding.readCodeAddress();
        Slot<uint32_t>(buffer.at(offset, 4)).set(static_cast<uint32_t>(position));
        return;
    }
    default:
        fail("Fatal: Unknown primitive type.");
    }
}

template<typename Binding>
typename ObjectReader<Binding>::Path ObjectReader<Binding>::readReferencePath()
{
    auto& in = m_binding.stream();
    // The first byte is 0 for a null reference and 1 for a path; any other value is rejected.
    uint8_t present = ruvo::io::readByte(in);
    if (present == 0)
        return {};
    if (present != 1)
        brokenPath();
    Path path;
    path.present = true;
    path.objectIndex = ruvo::io::readUInt32(in);
    // The path is walked through the current type of the saved index, so offsets fit the objects
    // as they are now laid out.
    const Type* type = currentTypeFor(ruvo::io::readUInt32(in)).get();
    path.objectType = type;
    uint32_t offset = 0;
    // Every step goes one level down the type, so a path is no longer than the type is deep.
    for (;;) {
        uint8_t step = ruvo::io::readByte(in);
        if (step == kPathEnd)
            break;
        // Each step must name the form of the type it enters; a primitive has nothing to enter.
        if (type->isPrimitive() || step != static_cast<uint8_t>(type->form()))
            brokenPath();
        auto& composition = static_cast<const CompositionType&>(*type);
        uint32_t index;
        if (step == kStepArray || step == kStepTuple) {
            index = ruvo::io::readUInt32(in);
        } else if (step == kStepRecord) {
            std::string name = ruvo::io::readString(in, kMaxSavedNameLength);
            // An unknown name yields an index at or past memberCount and is rejected below.
            index = static_cast<const RecordType&>(composition).memberIndexByName(name);
        } else {
            brokenPath();
        }
        if (index >= composition.memberCount())
            brokenPath();
        // Offsets add up level by level: a tuple step to member 1 followed by the end leaves
        // offset = memberOffset(1) and type = the type of that member.
        offset += composition.memberOffset(index);
        type = composition.memberType(index).get();
    }
    path.offset = offset;
    path.type = type;
    return path;
}

// A path names an object together with the type it was walked by; the place is only valid
// inside an object of that very type (for honest data this always holds, as both come from the
// same saved entry).
template<typename Binding>
Object* ObjectReader<Binding>::existingObject(uint32_t index, const Type* expectedType) const
{
    Object* object = index < m_objects.size() ? m_objects[index].get() : nullptr;
    if (!object)
        brokenPath();
    if (expectedType && object->type().get() != expectedType)
        brokenPath();
    return object;
}

template<typename Binding>
void ObjectReader<Binding>::resolveForwardReferences()
{
    for (const FixUp& fixUp : m_fixUps) {
        // The first pass checks every entry, its slot owner and its target with the target's type,
        // so a failure throws before any slot changes.
        if (fixUp.objectIndex >= m_objects.size())
            fail("Invalid object index.");
        existingObject(fixUp.target, fixUp.expectedType);
    }
    for (const FixUp& fixUp : m_fixUps) {
        uint8_t* slot = m_objects[fixUp.objectIndex]->data() + fixUp.offset;
        Object* target = m_objects[fixUp.target].get();
        if (fixUp.storageReference) {
            Reference place = ReferenceSlot(slot).get();
            // The offset and type stored at read time are kept; only the null object is replaced
            // by the target.
            ReferenceSlot(slot).set(Reference(ObjectRef(target), place.offset(), place.type()));
        } else {
            ObjectSlot(slot).set(target);
        }
    }
    // Cleared so that a later call stores nothing twice.
    m_fixUps.clear();
}

template<typename Binding>
void ObjectReader<Binding>::releaseUnreachableObjects(const std::vector<const Object*>& roots)
{
    std::unordered_set<const Object*> reached;
    std::vector<const Object*> pending;
    for (const Object* root : roots) {
        // Null roots are skipped, and duplicate roots are queued only once.
        if (root && reached.insert(root).second)
            pending.push_back(root);
    }
    while (!pending.empty()) {
        const Object* object = pending.back();
        pending.pop_back();
        // The walk also follows held objects outside the block, marking everything reachable.
        forEachHeldObject(*object->type(), object->data(), [&](Object* held) {
            if (reached.insert(held).second)
                pending.push_back(held);
        });
    }
    // The reader still holds every object of the block, so none dies while this runs.
    for (const ObjectRef& object : m_objects) {
        // Cutting the references of unreached objects breaks any cycle among them, so their counts
        // can reach 0 once the reader drops m_objects.
        if (!reached.count(object.get()))
            clearHeldReferences(*object->type(), object->data());
    }
}

template<typename Binding>
ObjectRef ObjectReader<Binding>::objectAt(uint32_t index) const
{
    // The returned ref takes its own count; an index out of range gives null.
    return index < m_objects.size() ? m_objects[index] : ObjectRef();
}

template<typename Binding>
Reference ObjectReader<Binding>::readStorageReference()
{
    // This is read after the block, so every named object must already exist and no forward
    // reference is recorded here.
    Path path = readReferencePath();
    if (!path.present)
        return Reference();
    Object* object = existingObject(path.objectIndex, path.objectType);
    return Reference(ObjectRef(object), static_cast<int32_t>(path.offset), path.type);
}

// Instantiated for the TYR5 stream binding, matching the extern declaration in the header.
template class ObjectReader<tyr::ObjectReaderTYR5Stream>;

}
