/*
 * Serializes a graph of VM objects into one block. Callers list the roots, collectObjects extends
 * the list to every held object, and collectTypes lists each type those objects use, placing
 * member types after the type that contains them. writeTypes and writeObjects then emit both
 * tables, turning every link into an index looked up in the two maps, so both collect steps must
 * finish before any write. Object references, storage references and code addresses become
 * indexes, member paths and code positions.
 */
#include "scenario/ObjectWriter.h"

#include "core/OutputStream.h"
#include "scenario/ArrayType.h"
#include "scenario/CompositionWalk.h"
#include "scenario/ObjectWriterTYR5Stream.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TupleType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"

namespace ketvm {

namespace {

// Tags written before each step of a storage reference path; kPathEnd closes the path, and
// kNullObjectIndex is written for a null object reference.
constexpr uint8_t kStepArray = 1;
constexpr uint8_t kStepTuple = 2;
constexpr uint8_t kStepRecord = 3;
constexpr uint8_t kPathEnd = 255;
constexpr uint32_t kNullObjectIndex = 0xFFFFFFFF;

// Marked noreturn so the switches that call it need no value after it.
[[noreturn]] void unknownForm()
{
    throw VMException("Fatal: Unknown type form.");
}

// True for the kinds whose saved bytes are their bytes in memory (little-endian numbers).
bool isPlainKind(uint32_t kind)
{
    // The reference and code address kinds handled in writeValue must be numbered above Double, or
    // they would be written as raw bytes.
    return kind <= static_cast<uint32_t>(PrimitiveKind::Double);
}

}

ObjectWriter::ObjectWriter(const tyr::ObjectWriterTYR5Stream& binding, std::shared_ptr<const TypeManager> types)
    : m_binding(binding)
    , m_typeManager(std::move(types))
{
}

ObjectWriter::~ObjectWriter() = default;

int32_t ObjectWriter::addObject(Object* object)
{
    if (!object)
        return -1;
    // The proposed index is the current list size, so a new object's index is its position in
    // m_objects; adding the same object again returns its first index.
    auto [at, added] = m_objectIndexes.try_emplace(object, static_cast<uint32_t>(m_objects.size()));
    if (added)
        m_objects.push_back(object);
    return static_cast<int32_t>(at->second);
}

void ObjectWriter::collectObjects()
{
    // The list grows while it is walked; index access keeps this valid.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        Object* object = m_objects[i];
        // Held objects go through addObject, so listed ones are skipped and cycles end; new ones
        // are appended and walked by a later turn of this loop.
        forEachHeldObject(*object->type(), object->data(), [this](Object* held) { addObject(held); });
    }
}

void ObjectWriter::collectTypes()
{
    // Must follow collectObjects: an object listed afterwards would have an unlisted type, and
    // typeIndex would throw when it is written.
    for (Object* object : m_objects)
        addType(object->type());
}

// Depth-first, each type object once: a new composition is followed by its member types in order.
void ObjectWriter::addType(const TypePtr& type)
{
    // The index is recorded before the members are visited, so a type met again, even inside its
    // own members, returns here; for an array of int32 the array gets 0 and int32 gets 1.
    if (!m_typeIndexes.try_emplace(type.get(), static_cast<uint32_t>(m_types.size())).second)
        return;
    m_types.push_back(type);
    switch (type->form()) {
    case TypeForm::Primitive:
        return;
    case TypeForm::Array:
        addType(static_cast<const ArrayType&>(*type).elementType());
        return;
    case TypeForm::Tuple:
    case TypeForm::Record: {
        auto& composition = static_cast<const CompositionType&>(*type);
        for (uint32_t i = 0; i < composition.memberCount(); ++i)
            addType(composition.memberType(i));
        return;
    }
    }
    unknownForm();
}

uint32_t ObjectWriter::typeIndex(const Type* type) const
{
    auto found = m_typeIndexes.find(type);
    if (found == m_typeIndexes.end())
        unknownForm();
    return found->second;
}

uint32_t ObjectWriter::objectIndex(const Object* object) const
{
    auto found = m_objectIndexes.find(object);
    if (found == m_objectIndexes.end())
        throw VMException("Fatal: Failed to find object index.");
    return found->second;
}

void ObjectWriter::writeTypes()
{
    auto& out = m_binding.stream();
    ruvo::io::writeSize32(out, m_types.size());
    for (const TypePtr& type : m_types) {
        // Each entry is the type's name (empty without a type manager), its form byte, then the
        // form's data, with member and element types given as indexes into this same table.
        ruvo::io::writeString(out, m_typeManager ? m_typeManager->nameOf(type.get()) : std::string());
        out.writeByte(static_cast<int>(type->form()));
        switch (type->form()) {
        case TypeForm::Primitive:
            out.writeByte(static_cast<int>(static_cast<const PrimitiveType&>(*type).kind()));
            break;
        case TypeForm::Array: {
            auto& array = static_cast<const ArrayType&>(*type);
            ruvo::io::writeUInt32(out, array.count());
            ruvo::io::writeUInt32(out, typeIndex(array.elementType().get()));
            break;
        }
        case TypeForm::Tuple: {
            auto& tuple = static_cast<const TupleType&>(*type);
            ruvo::io::writeUInt32(out, tuple.memberCount());
            for (uint32_t i = 0; i < tuple.memberCount(); ++i)
                ruvo::io::writeUInt32(out, typeIndex(tuple.memberType(i).get()));
            break;
        }
        case TypeForm::Record: {
            auto& record = static_cast<const RecordType&>(*type);
            ruvo::io::writeUInt32(out, record.memberCount());
            for (uint32_t i = 0; i < record.memberCount(); ++i) {
                ruvo::io::writeString(out, record.member(i).name);
                ruvo::io::writeUInt32(out, typeIndex(record.member(i).type.get()));
            }
            break;
        }
        default:
            unknownForm();
        }
    }
}

void ObjectWriter::writeObjects()
{
    auto& out = m_binding.stream();
    ruvo::io::writeSize32(out, m_objects.size());
    for (Object* object : m_objects) {
        // Objects go out in index order, so the indexes written for references are positions in
        // this list; each entry is a type index, then the value.
        ruvo::io::writeUInt32(out, typeIndex(object->type().get()));
        writeValue(*object->type(), object->data());
    }
}

void ObjectWriter::writeValue(const Type& type, const uint8_t* data)
{
    auto& out = m_binding.stream();
    switch (type.form()) {
    case TypeForm::Primitive: {
        auto kind = static_cast<uint32_t>(static_cast<const PrimitiveType&>(type).kind());
        uint8_t* place = const_cast<uint8_t*>(data);
        if (isPlainKind(kind)) {
            out.write(data, primitiveKindSize(kind));
        } else if (kind == static_cast<uint32_t>(PrimitiveKind::ObjectRef)) {
            Object* held = ObjectSlot(place).get();
            // A null object reference is written as 0xFFFFFFFF; a held object that was never
            // listed throws in objectIndex.
            ruvo::io::writeUInt32(out, held ? objectIndex(held) : kNullObjectIndex);
        } else if (kind == static_cast<uint32_t>(PrimitiveKind::StorageRef)) {
            writeReferencePath(ReferenceSlot(place).get());
        } else if (kind == static_cast<uint32_t>(PrimitiveKind::CodeAddress)) {
            m_binding.writeCodeAddress(static_cast<int32_t>(Slot<uint32_t>(place).get()));
        } else {
            throw VMException("Fatal: Unknown primitive type.");
        }
        return;
    }
    case TypeForm::Array: {
        auto& array = static_cast<const ArrayType&>(type);
        const Type& element = *array.elementType();
        int kind = primitiveKindOf(&element);
        if (kind >= 0 && isPlainKind(static_cast<uint32_t>(kind))) {
            // Numbers are stored little-endian and packed, exactly as saved.
            out.write(data, static_cast<size_t>(array.size()));
            return;
        }
        uint32_t elementSize = element.size();
        for (uint32_t i = 0; i < array.count(); ++i)
            writeValue(element, data + static_cast<size_t>(i) * elementSize);
        return;
    }
    case TypeForm::Tuple:
    case TypeForm::Record: {
        auto& composition = static_cast<const CompositionType&>(type);
        for (uint32_t i = 0; i < composition.memberCount(); ++i)
            writeValue(*composition.memberType(i), data + composition.memberOffset(i));
        return;
    }
    }
    unknownForm();
}

void ObjectWriter::writeReferencePath(const Reference& reference)
{
    auto& out = m_binding.stream();
    Object* object = reference.object().get();
    if (!object) {
        out.writeByte(0);
        return;
    }
    out.writeByte(1);
    ruvo::io::writeUInt32(out, objectIndex(object));
    ruvo::io::writeUInt32(out, typeIndex(object->type().get()));
    const Type* type = object->type().get();
    // base is where the current type starts within the object, so target - base is the offset
    // inside it; for a record member b at offset 4 and a reference offset 12, the first step names
    // b and the next looks up offset 8 inside b.
    uint32_t base = 0;
    auto target = static_cast<uint32_t>(reference.offset());
    // Each step goes one level down a finite type tree, so the walk ends.
    while (!type->equals(reference.type())) {
        // Reaching a primitive that is not the reference's type means the offset and type name no
        // place in this object.
        if (type->isPrimitive())
            throw VMException();
        auto& composition = static_cast<const CompositionType&>(*type);
        uint32_t index = composition.memberIndexAt(target - base);
        // Both throw for an index past the members, before anything of the step is written.
        uint32_t memberOffset = composition.memberOffset(index);
        const Type* memberType = composition.memberType(index).get();
        switch (type->form()) {
        case TypeForm::Array:
            out.writeByte(kStepArray);
            ruvo::io::writeUInt32(out, index);
            break;
        case TypeForm::Tuple:
            out.writeByte(kStepTuple);
            ruvo::io::writeUInt32(out, index);
            break;
        case TypeForm::Record:
            out.writeByte(kStepRecord);
            ruvo::io::writeString(out, static_cast<const RecordType&>(*type).member(index).name);
            break;
        default:
            unknownForm();
        }
        base += memberOffset;
        type = memberType;
    }
    out.writeByte(kPathEnd);
}

}
