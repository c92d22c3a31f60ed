/*
 * Implements the VM value stack, the preset objects, operand reads and type-directed walks over
 * object data. The stack starts in 32 inline cells and moves to a heap array that doubles up to
 * kMaxStackCells. Object and reference cells hold counts. Pushes take a count only after the cell
 * exists. Removals lower the size first and then release a copy of the removed cell. The walks
 * check each place against the object's size before touching its bytes.
 */
#include "scenario/ExecutionContext.h"

#include "scenario/ArrayType.h"
#include "scenario/CompositionWalk.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"
#include "scenario/TypeManager.h"

#include <algorithm>

namespace ketvm {

// The new count is taken before the old value is released. Reassigning a reference to the object
// the target already holds therefore never lets its count reach zero in between.
void Value::setReference(Value& target, const Reference& reference)
{
    Object* object = reference.object().get();
    if (object)
        object->addRef();
    // The old value is copied out first because the fields are overwritten below.
    Value old = target;
    target.tag = ValueTag::Reference;
    target.object = object;
    target.referenceOffset = reference.offset();
    target.referenceType = reference.type();
    old.releaseHeld();
}

Reference Value::toReference() const
{
    return Reference(ObjectRef(object), referenceOffset, referenceType);
}

ExecutionContext::ExecutionContext(std::shared_ptr<const TypeManager> typeTable, std::shared_ptr<InstructionReader> reader)
    : m_cells(m_inlineCells)
    , m_typeTable(std::move(typeTable))
    , m_reader(std::move(reader))
{
}

ExecutionContext::~ExecutionContext()
{
    for (ObjectRef& preset : m_presets)
        preset.reset();
    m_reader.reset();
    m_typeTable.reset();
    clear();
}

void ExecutionContext::throwOverrun()
{
    throw VMException("Instruction buffer overrun.");
}

// Capacity goes 32, 64, 128 and so on up to 1<<20. Because 32 is a power of two, the min only
// guards the last step, and the next grow at the cap throws. Cells are copied as they are, so
// their counts move with them; the old heap array is freed on reassignment.
void ExecutionContext::grow()
{
    if (m_capacity >= kMaxStackCells)
        throw VMException("Stack overflow.");
    uint32_t capacity = std::min(m_capacity * 2, kMaxStackCells);
    auto cells = std::make_unique<Value[]>(capacity);
    std::copy(m_cells, m_cells + m_size, cells.get());
    m_heapCells = std::move(cells);
    m_cells = m_heapCells.get();
    m_capacity = capacity;
}

const ObjectRef& ExecutionContext::preset(uint32_t index) const
{
    // The index is unsigned, so a negative index passed in wraps large and fails here too.
    if (index > 3)
        throw VMException("Invalid preset object index.");
    return m_presets[index];
}

void ExecutionContext::setPreset(uint32_t index, ObjectRef object)
{
    if (index > 3)
        throw VMException("Invalid preset object index.");
    m_presets[index] = std::move(object);
}

void ExecutionContext::pushObject(Object* object)
{
    // The cell is obtained before addRef, so a push that throws on overflow leaves the object's
    // count unchanged.
    Value* cell = pushCell();
    if (object)
        object->addRef();
    cell->setAdoptedObject(object);
}

void ExecutionContext::pushAdoptedObject(Object* object)
{
    Value* cell;
    try {
        cell = pushCell();
    } catch (...) {
        if (object)
            object->release();
        throw;
    }
    cell->setAdoptedObject(object);
}

void ExecutionContext::pushReference(const Reference& reference)
{
    Value* cell = pushCell();
    Object* object = reference.object().get();
    if (object)
        object->addRef();
    cell->tag = ValueTag::Reference;
    cell->object = object;
    cell->referenceOffset = reference.offset();
    cell->referenceType = reference.type();
}

void ExecutionContext::pop()
{
    if (m_size == 0)
        throw VMException("Stack empty.");
    // The size is lowered before the release, so whatever the release triggers no longer sees the
    // cell on the stack.
    Value old = m_cells[--m_size];
    old.releaseHeld();
}

void ExecutionContext::popN(uint32_t n)
{
    // The check comes before any removal, so on failure nothing is removed.
    if (m_size < n)
        throw VMException("Short stack size.");
    for (uint32_t i = 0; i < n; ++i) {
        Value old = m_cells[--m_size];
        old.releaseHeld();
    }
}

void ExecutionContext::clear()
{
    while (m_size > 0) {
        Value old = m_cells[--m_size];
        old.releaseHeld();
    }
}

Value& ExecutionContext::cellAt(uint32_t index)
{
    if (index >= m_size)
        throw VMException("Out of stack index range.");
    return m_cells[index];
}

void ExecutionContext::copyCell(uint32_t a, uint32_t b)
{
    if (a >= m_size || b >= m_size)
        throw VMException("Out of stack index range.");
    Value::assign(m_cells[b], m_cells[a]);
}

void ExecutionContext::pushCopyOf(uint32_t index)
{
    if (index >= m_size)
        throw VMException("Out of stack index range.");
    Value* cell = pushCell(); // may move the cells: index again afterwards
    Value::copyContents(*cell, m_cells[index]);
    // The copy gets its own counts for whatever it holds, independent of cell index.
    cell->retainHeld();
}

void ExecutionContext::dupTop()
{
    if (m_size == 0)
        throw VMException("Short stack size.");
    pushCopyOf(m_size - 1);
}

void ExecutionContext::swapTop()
{
    if (m_size < 2)
        throw VMException("Short stack size.");
    // Swaps raw cells; the counts move with them.
    std::swap(m_cells[m_size - 1], m_cells[m_size - 2]);
}

int32_t ExecutionContext::popInt()
{
    if (m_size == 0)
        throw VMException("Short stack size.");
    const Value& cell = m_cells[m_size - 1];
    if (cell.tag != ValueTag::Int32)
        throw VMException("Type mismatch.");
    // The reference stays valid after the decrement because the storage is not freed, and Int32
    // cells hold no counts to release.
    --m_size;
    return cell.i32;
}

uint32_t ExecutionContext::popCodeAddress()
{
    if (m_size == 0)
        throw VMException("Short stack size.");
    const Value& cell = m_cells[m_size - 1];
    if (cell.tag != ValueTag::CodeAddress)
        throw VMException("Type mismatch.");
    --m_size;
    return cell.code;
}

namespace {

const Value& typedTop(const Value& cell, ValueTag tag)
{
    if (cell.tag != tag)
        throw VMException("Type mismatch.");
    return cell;
}

}

int32_t ExecutionContext::topInt32() const
{
    return typedTop(top(), ValueTag::Int32).i32;
}

int64_t ExecutionContext::topInt64() const
{
    return typedTop(top(), ValueTag::Int64).i64;
}

float ExecutionContext::topFloat() const
{
    return typedTop(top(), ValueTag::Float).f32;
}

double ExecutionContext::topDouble() const
{
    return typedTop(top(), ValueTag::Double).f64;
}

void ExecutionContext::readBytes(uint8_t* destination, uint32_t n)
{
    need(n);
    // A zero-length read skips memcpy and leaves the reader position where it was.
    if (n)
        std::memcpy(destination, m_reader->current, n);
    m_reader->current += n;
    m_reader->remaining -= n;
}

namespace {

uint8_t* valuePlace(Object* object, uint32_t offset, const Type* type)
{
    // The sum is taken in 64 bits so it cannot wrap. With 32 bits, offset 0xFFFFFFF0 plus size 32
    // would wrap to 16 and pass.
    if (static_cast<uint64_t>(offset) + type->size() > object->size())
        throw VMException("Reference out of range.");
    return object->data() + offset;
}

}

void destroyValue(Object* object, uint32_t offset, const Type* type)
{
    // Types without references hold nothing to release, so neither the walk nor the range check
    // runs for them.
    if (!object || !type || !type->containsReference())
        return;
    forEachHeldObject(*type, valuePlace(object, offset, type), [](Object* held) { held->release(); });
}

void destroyValueAt(Object* object, uint32_t offset, const Type* type)
{
    destroyValue(object, offset, type);
}

void retainValue(Object* object, uint32_t offset, const Type* type)
{
    if (!object || !type || !type->containsReference())
        return;
    forEachHeldObject(*type, valuePlace(object, offset, type), [](Object* held) { held->addRef(); });
}

void readInstructionValue(ExecutionContext& context, Object& object, uint32_t offset, const Type& type)
{
    uint8_t* place = valuePlace(&object, offset, &type);
    switch (type.form()) {
    case TypeForm::Primitive: {
        uint32_t kind = static_cast<uint32_t>(static_cast<const PrimitiveType&>(type).kind());
        // Raw code bytes would turn into counted pointers, so reference kinds are refused.
        if (kind == static_cast<uint32_t>(PrimitiveKind::ObjectRef) || kind == static_cast<uint32_t>(PrimitiveKind::StorageRef))
            throw VMException("Cannot read a object reference from a instruction stream.");
        if (kind > kMaxPrimitiveKind)
            throw VMException("Fatal: Unknown primitive type.");
        context.readBytes(place, type.size());
        return;
    }
    case TypeForm::Array: {
        auto& array = static_cast<const ArrayType&>(type);
        // Arrays of plain numbers (strings above all) are read in one block.
        if (array.count() > 0 && !array.containsReference() && array.elementType()->isPrimitive()
            && primitiveKindOf(array.elementType().get()) <= static_cast<int>(kMaxPrimitiveKind)) {
            context.readBytes(place, array.size());
            return;
        }
        // Arrays with references or non-primitive elements are read element by element through
        // their composition view.
        [[fallthrough]];
    }
    case TypeForm::Tuple:
    case TypeForm::Record: {
        auto& composition = static_cast<const CompositionType&>(type);
        for (uint32_t i = 0; i < composition.memberCount(); ++i)
            readInstructionValue(context, object, offset + composition.memberOffset(i), *composition.memberType(i));
        return;
    }
    }
    // Reached only for a form the switch does not handle.
    throw VMException("Fatal: Unknown type.");
}

}
