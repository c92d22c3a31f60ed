// The fetch loop and every instruction of the script VM.
//
// The loop is one flat switch over the opcode byte: the small, hot instructions (pushes, locals,
// jumps, int32 arithmetic) are written in place, the rest call helpers below. Checks follow one
// order everywhere: operand bytes, then stack depth, then the tags of the cells (top first), then
// the instruction's own checks.

#include "scenario/ArrayType.h"
#include "scenario/CompositionWalk.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeDispatcher.h"
#include "scenario/Opcodes.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"
#include "scenario/TypeManager.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <vector>

namespace ketvm {

namespace {

// The text is a message id: the script failure's log line translates it.
[[noreturn, gnu::cold]] void throwVmError(const char* text)
{
    // Every check in this file ends here; the exception leaves through the run loop's handler,
    // which writes the cached depth and position back to the context before rethrowing.
    throw VMException(text);
}

// Shared by every tag check, so a wrong tag on either operand of an instruction gives the same
// message.
[[noreturn, gnu::cold]] void failTypeMismatch()
{
    throwVmError("Type mismatch.");
}

// Raised when an instruction needs more cells than the depth holds; a pop on an empty stack uses
// its own "Stack empty." text instead.
[[noreturn, gnu::cold]] void failShortStack()
{
    throwVmError("Short stack size.");
}

// Float to integer with the x86 result: truncation toward zero; NaN and values outside the range
// give the most negative value of the target type.
int32_t truncateToInt32(double value)
{
    // Both bounds are exclusive and lie one beyond the int32 range, so any value that truncates
    // into range passes: -2147483648.9 gives -2147483648 and 2147483647.9 gives 2147483647. NaN
    // fails both comparisons and falls through, as does 2147483648.0.
    if (value > -2147483649.0 && value < 2147483648.0)
        return static_cast<int32_t>(value);
    // The out-of-range result equals what a truncation of -2147483648.5 gives, so the two cases
    // cannot be told apart afterwards.
    return INT32_MIN;
}

// The lower bound is inclusive here because -2^63 is exactly representable as a double and
// truncates to INT64_MIN itself; 2^63 is the first double out of range above.
int64_t truncateToInt64(double value)
{
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
        return static_cast<int64_t>(value);
    return INT64_MIN;
}

// The sum is formed in the unsigned type, where overflow wraps modulo 2^N, then cast back, so
// INT32_MAX + 1 gives INT32_MIN instead of undefined behaviour. Used with int32_t and int64_t.
template<typename T>
T wrapAdd(T a, T b)
{
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) + static_cast<U>(b));
}

// Same modular rule: INT32_MIN - 1 gives INT32_MAX, and 0 - INT32_MIN gives INT32_MIN, which is
// how the negations in the loop treat the most negative value.
template<typename T>
T wrapSub(T a, T b)
{
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) - static_cast<U>(b));
}

// Modular product: 65536 * 65536 as int32 gives 0, since 2^32 wraps to 0.
template<typename T>
T wrapMul(T a, T b)
{
    using U = std::make_unsigned_t<T>;
    return static_cast<T>(static_cast<U>(a) * static_cast<U>(b));
}

// The place of a Reference cell as a primitive of the kind, with the typed accessors' checks.
[[gnu::always_inline]] inline uint8_t* placeOf(const Value& cell, PrimitiveKind kind)
{
    // Checks run in this order: null object, the place's type being primitive at all, the kind
    // matching, then bounds; the first one that fails names the error.
    if (!cell.object)
        throwVmError("Null object reference.");
    // A negative kind marks a type that is not primitive, so the unsigned comparison below only
    // ever sees a real kind.
    int actual = primitiveKindOf(cell.referenceType);
    if (actual < 0)
        throwVmError("Not primitive type.");
    if (static_cast<uint32_t>(actual) != static_cast<uint32_t>(kind))
        throwVmError("Primitive type mismatch.");
    // The place's type is of the kind, so its size is the kind's.
    uint64_t end = static_cast<uint64_t>(static_cast<uint32_t>(cell.referenceOffset)) + primitiveKindSize(static_cast<uint32_t>(kind));
    // The end is computed in 64 bits so a large offset cannot wrap past the size check; a negative
    // offset, which narrowing can produce by wrapping, is refused separately. Example: an 8-byte
    // object and a 4-byte kind at offset 6 give end 10, refused.
    if (cell.referenceOffset < 0 || end > cell.object->size())
        throwVmError("Reference out of range.");
    // On success the pointer addresses kind-size bytes lying wholly inside the object's data.
    return cell.object->data() + cell.referenceOffset;
}

// Narrows a Reference cell to member i of a composition of the form, in place.
void narrow(Value& cell, TypeForm form, uint32_t index)
{
    // The cell must already be a Reference; only its type and offset change, so its count on the
    // object stays as it is.
    const Type* type = cell.referenceType;
    // A null type (a reference to a null object) and a type of another form are both refused with
    // the same message.
    if (!type || type->form() != form)
        throwVmError("Not composition type.");
    uint32_t offset;
    const Type* memberType;
    if (form == TypeForm::Array) {
        // Arrays, the common case, without the virtual member lookups.
        auto& array = static_cast<const ArrayType&>(*type);
        // Only arrays check the index here; element i of an array with element size 12 lies at
        // offset i*12, so index 3 adds 36.
        if (index >= array.count())
            throwVmError("Array index out of range.");
        offset = index * array.elementSize();
        memberType = array.elementType().get();
    } else {
        auto& composition = static_cast<const CompositionType&>(*type);
        // For records and tuples the composition supplies the member's offset and type by index.
        offset = composition.memberOffset(index);
        memberType = composition.memberType(index).get();
    }
    // The sum is taken in uint32 and wraps; placeOf later refuses any offset that came out
    // negative or past the object.
    cell.referenceOffset = static_cast<int32_t>(static_cast<uint32_t>(cell.referenceOffset) + offset);
    // Afterwards the cell refers to the member: its offset stays relative to the start of the same
    // object, not of the enclosing composition.
    cell.referenceType = memberType;
}

// A null object is not an error: it yields a null type, which countOf reads as zero elements.
const ArrayType* arrayTypeOf(const Object* object)
{
    if (!object)
        return nullptr;
    // Any non-null object must be an array; other forms stop the run.
    if (object->type()->form() != TypeForm::Array)
        throwVmError("Operand is not a array type.");
    return static_cast<const ArrayType*>(object->type().get());
}

uint32_t countOf(const ArrayType* type)
{
    // Zero for a null type, so null arrays behave as empty in length, concatenation and
    // comparison.
    return type ? type->count() : 0;
}

// A new zero-filled object of the type, refused above the VM's object size limit.
Object* createObject(TypePtr type)
{
    // Checked before allocation; the new object's bytes start at zero, which newObject, newArray
    // and resize rely on for fresh contents.
    if (type->size() > ExecutionContext::kMaxObjectSize)
        throwVmError("Object is too large.");
    return Object::create(std::move(type));
}

// The array type of count elements; counts beyond 32 bits or arrays beyond the object size limit
// are refused before anything is allocated.
TypePtr arrayTypeFor(const TypePtr& element, uint64_t count)
{
    // The product is taken in 64 bits. Example: 8-byte elements and count 2^29 give 2^32 bytes,
    // compared against the limit before any type is made.
    if (count > UINT32_MAX || count * element->size() > ExecutionContext::kMaxObjectSize)
        throwVmError("Object is too large.");
    // The cast cannot lose bits: larger counts were refused just above.
    return makeArrayType(element, static_cast<uint32_t>(count));
}

template<typename T>
int compareElements(const uint8_t* a, uint32_t na, const uint8_t* b, uint32_t nb)
{
    // Lexicographic order over the common prefix, then the shorter array is less: [1,2] against
    // [1,2,0] gives -1, [1,3] against [1,2,9] gives 1.
    uint32_t n = na < nb ? na : nb;
    for (uint32_t i = 0; i < n; ++i) {
        T x, y;
        // Elements are copied out with memcpy, so the data needs no alignment for T.
        std::memcpy(&x, a + i * sizeof(T), sizeof x);
        std::memcpy(&y, b + i * sizeof(T), sizeof y);
        // Both directions are tested, so for float and double a NaN compares neither less nor
        // greater and the loop moves on as if the elements were equal.
        if (x < y)
            return -1;
        if (y < x)
            return 1;
    }
    // Reached only when the common prefix is equal; two empty arrays give 0.
    return na < nb ? -1 : na > nb ? 1 : 0;
}

}

// A null object comes with a null type and counts as an empty array; compare checks beforehand
// that the element kinds match when both types exist.
int compareArrays(const Object* a, const ArrayType* aType, const Object* b, const ArrayType* bType)
{
    // The element kind comes from whichever type is present, so a null array against a non-empty
    // one still picks the right element width.
    const ArrayType* any = aType ? aType : bType;
    int kind = any ? primitiveKindOf(any->elementType().get()) : 0;
    // A null data pointer is never read: its count is zero, so the loop stops before touching it.
    const uint8_t* da = a ? a->data() : nullptr;
    const uint8_t* db = b ? b->data() : nullptr;
    uint32_t na = countOf(aType);
    uint32_t nb = countOf(bType);
    // Only the six numeric kinds compare; code addresses and object or storage references reach
    // the default and end the run.
    switch (static_cast<PrimitiveKind>(kind)) {
    case PrimitiveKind::Int8: return compareElements<int8_t>(da, na, db, nb);
    case PrimitiveKind::Int16: return compareElements<int16_t>(da, na, db, nb);
    case PrimitiveKind::Int32: return compareElements<int32_t>(da, na, db, nb);
    case PrimitiveKind::Int64: return compareElements<int64_t>(da, na, db, nb);
    case PrimitiveKind::Float: return compareElements<float>(da, na, db, nb);
    case PrimitiveKind::Double: return compareElements<double>(da, na, db, nb);
    // throwVmError never returns, so the switch needs no return after it.
    default: throwVmError("Uncomparable primitive type.");
    }
}

// The instructions that are too long or too rare to sit in the loop. Each takes the context after
// its opcode byte has been read.
struct Interpreter {
    using C = ExecutionContext;

    // The fetch loop, defined after the helpers; ExecutionContext::run enters it.
    static void run(C& c);

    // Reads the context's top, so it is valid only while m_size is current, that is after VM_SPILL
    // in the loop.
    static Value& top(C& c) { return c.m_cells[c.m_size - 1]; }

    // The loop keeps the stack's base and depth in locals while it runs; these work on them.

    // A new top cell to be written by the caller; the base moves when the stack grows.
    [[gnu::always_inline]] static Value* pushSlot(C& c, Value*& stack, uint32_t& depth)
    {
        // The depth is written back before growing so grow sees the real size, and the base is
        // reloaded because growing may move the cells; any Value pointer taken before a push is
        // stale afterwards.
        if (depth == c.m_capacity) [[unlikely]] {
            c.m_size = depth;
            c.grow();
            stack = c.m_cells;
        }
        // When this returns the depth already counts the new cell.
        return &stack[depth++];
    }

    // The top cell after checking that the stack holds one of the tag.
    [[gnu::always_inline]] static Value& unaryOf(Value* stack, uint32_t depth, ValueTag tag)
    {
        // The depth is checked before the tag, matching the check order stated at the top of the
        // file.
        if (depth < 1)
            failShortStack();
        Value& cell = stack[depth - 1];
        if (cell.tag != tag)
            failTypeMismatch();
        return cell;
    }

    // The left cell of a binary operation after the depth and tag checks (top first). The right
    // operand is the cell after it.
    [[gnu::always_inline]] static Value* binaryOf(Value* stack, uint32_t depth, ValueTag left, ValueTag right)
    {
        // Both cells must exist before either tag is read.
        if (depth < 2)
            failShortStack();
        Value* cells = stack + depth - 2;
        // The right operand, the top, is checked first; a mismatch on either side gives the same
        // failure.
        if (cells[1].tag != right || cells[0].tag != left)
            failTypeMismatch();
        return cells;
    }

    // Removes the top cell and releases what it held. Only the tag and the pointer are read: the
    // cell may have been written field by field just before.
    [[gnu::always_inline]] static void popOne(Value* stack, uint32_t& depth)
    {
        // The depth drops before the release, so whatever the release does, the popped cell is
        // already outside the stack.
        const Value& old = stack[--depth];
        old.releaseHeld();
    }

    // Pushes a copy of cell i, which must be below the depth.
    [[gnu::always_inline]] static void pushCopyOf(C& c, Value*& stack, uint32_t& depth, uint32_t index)
    {
        // The index is checked against the depth before the push, so the new cell itself can never
        // be the source.
        if (index >= depth)
            throwVmError("Out of stack index range.");
        Value* cell = pushSlot(c, stack, depth);
        // The source is looked up after pushSlot, through the possibly reloaded base, so it stays
        // valid when the push grew the stack.
        const Value& source = stack[index];
        // The source's held object gains a count for the copy before the bits are copied; both
        // cells then own one count each.
        source.retainHeld();
        Value::copyContents(*cell, source);
    }

    // cell[index] := top, then the top is popped.
    [[gnu::always_inline]] static void storeAndPopOf(Value* stack, uint32_t& depth, uint32_t index)
    {
        // Computed before the check, so it wraps for an empty stack, but it is not used until the
        // check has passed.
        uint32_t top = depth - 1;
        if (depth == 0 || index >= depth)
            throwVmError("Out of stack index range.");
        // Example: depth 5 and index 2: cell 2 takes the value of cell 4, then the top is popped
        // and the depth becomes 4.
        Value::assign(stack[index], stack[top]);
        popOne(stack, depth);
    }

    // Undoes enterFrame: drops every cell above the saved-base cell at m_frameBase, then removes
    // that cell and restores the frame base from it.
    [[gnu::always_inline]] static void leaveFrameOf(C& c, Value* stack, uint32_t& depth)
    {
        // A negative base (restored from a stray saved cell) has no saved-base cell to return to.
        if (c.m_frameBase < 0 || static_cast<int64_t>(depth) < static_cast<int64_t>(c.m_frameBase) + 1)
            throwVmError("Local Frame Underflow.");
        // Example: base 5 and depth 9 pop cells 8, 7 and 6, leaving cell 5, whose Int32 becomes
        // the new base, and the depth ends at 5.
        uint32_t base = static_cast<uint32_t>(c.m_frameBase);
        // Each popped cell releases its own count, so locals holding objects are let go as the
        // frame is left.
        while (depth > base + 1)
            popOne(stack, depth);
        Value& saved = stack[depth - 1];
        // The saved cell must be an Int32, as enterFrame writes it; anything else stops the run
        // with the cells above already popped.
        if (saved.tag != ValueTag::Int32)
            failTypeMismatch();
        c.m_frameBase = saved.i32;
        --depth;
    }

    // Type indices from the code resolve through the context's type table; with no table every
    // index is refused.
    static const TypePtr& typeAt(const C& c, uint32_t index)
    {
        if (!c.m_typeTable)
            throwVmError("Invalid type index.");
        return c.m_typeTable->typeAt(index);
    }

    // The top cell after checking that the stack holds one of the tag.
    static Value& unary(C& c, ValueTag tag) { return unaryOf(c.m_cells, c.m_size, tag); }

    // The left cell of a binary operation after the depth and tag checks (top first). The right
    // operand is the cell after it.
    static Value* binary(C& c, ValueTag left, ValueTag right) { return binaryOf(c.m_cells, c.m_size, left, right); }

    // Replaces a cell that may hold an object by an int32 cell, releasing the count afterwards.
    static void replaceByInt(Value& cell, int32_t value)
    {
        // The old contents are kept aside and released only once the cell holds the int, so the
        // cell never refers to a released object.
        Value old = cell;
        cell.setInt32(value);
        old.releaseHeld();
    }



    // Context version of popOne, for helpers that run after VM_SPILL.
    static void popTop(C& c) { popOne(c.m_cells, c.m_size); }

    // Constants ---------------------------------------------------------------------------------

    static void pushConstantObject(C& c, const TypePtr& type)
    {
        // Types without references take exactly their size in bytes from the code, so a code too
        // short for them is refused before allocating; for types with references this check is not
        // made here.
        if (!type->containsReference() && type->size() > c.m_reader->remaining)
            ExecutionContext::throwOverrun();
        // Adopted right away, so the object is released if reading its value throws.
        ObjectRef object = ObjectRef::adopt(createObject(type));
        // Reads the value through the context's reader, which is why the loop runs this under
        // VM_WITH_READER.
        readInstructionValue(c, *object, 0, *type);
        // leak hands the only count to the new stack cell.
        c.pushAdoptedObject(object.leak());
    }

    static void constantObject(C& c)
    {
        // The u32 type index follows the opcode; the value's bytes follow the index.
        uint32_t index = c.readU32();
        pushConstantObject(c, typeAt(c, index));
    }

    static void constantArray(C& c, uint32_t elementIndex, uint32_t count)
    {
        // Example: 1000 elements of a 4-byte type need 4000 code bytes left; the product is taken
        // in 64 bits, so a huge count cannot wrap below the remaining size.
        const TypePtr& element = typeAt(c, elementIndex);
        // Elements that are read from the code must be there before the array is allocated.
        if (!element->containsReference() && static_cast<uint64_t>(count) * element->size() > c.m_reader->remaining)
            ExecutionContext::throwOverrun();
        // arrayTypeFor then applies the count and object size limits.
        pushConstantObject(c, arrayTypeFor(element, count));
    }

    // Stack, locals and frames ------------------------------------------------------------------

    // Frame base + k, wrapping: a base restored from a stray saved cell must not overflow.
    static uint32_t localIndex(const C& c, int8_t k)
    {
        // Locals sit above the saved-base cell (k = 1 is the first cell pushed after enterFrame)
        // and negative k reaches cells below it: base 10 with k = -3 gives 7. The result is only
        // checked later, against the depth.
        return static_cast<uint32_t>(c.m_frameBase) + static_cast<uint32_t>(static_cast<int32_t>(k));
    }


    // The Int32 on top names a cell counted from the bottom of the stack; the top cell is replaced
    // by a copy of that cell.
    static void loadByIndex(C& c)
    {
        Value& index = unary(c, ValueTag::Int32);
        c.copyCell(static_cast<uint32_t>(index.i32), c.m_size - 1);
    }

    static void storeByIndex(C& c)
    {
        // Stack [.., index, value]: the value is copied into the cell the index names, then both
        // are popped.
        if (c.m_size < 2)
            failShortStack();
        const Value& index = c.m_cells[c.m_size - 2];
        if (index.tag != ValueTag::Int32)
            failTypeMismatch();
        // The copy happens while both cells are still on the stack; popN(2) then releases them.
        c.copyCell(c.m_size - 1, static_cast<uint32_t>(index.i32));
        c.popN(2);
    }

    // Control flow ------------------------------------------------------------------------------

    static void codeAddressOperation(C& c, uint8_t op)
    {
        // Serves three opcodes: addCodeAddress takes [address, int32], the two comparisons take
        // [address, address].
        if (c.m_size < 2)
            failShortStack();
        Value* cells = c.m_cells + c.m_size - 2;
        ValueTag right = op == opcodeByte(Opcode::addCodeAddress) ? ValueTag::Int32 : ValueTag::CodeAddress;
        if (cells[1].tag != right || cells[0].tag != ValueTag::CodeAddress)
            failTypeMismatch();
        // Adding wraps in uint32: address 100 plus -4 gives 96. The comparisons leave 1 or 0 as an
        // Int32 in the left cell.
        if (op == opcodeByte(Opcode::addCodeAddress))
            cells[0].code += static_cast<uint32_t>(cells[1].i32);
        else
            cells[0].setInt32((cells[0].code == cells[1].code) == (op == opcodeByte(Opcode::codeAddressEqual)));
        // The right operand, an Int32 or a CodeAddress, holds no object, so dropping it needs no
        // release.
        --c.m_size;
    }

    static void callNative(C& c)
    {
        // Operands: a preset byte, then a u32 element index into that preset's table.
        uint32_t presetIndex = c.readByte();
        uint32_t element = c.readU32();
        // Only presets 0 to 3 exist.
        if (presetIndex > 3)
            throwVmError("Invalid preset object index.");
        const ObjectRef& table = c.m_presets[presetIndex];
        if (!table)
            throwVmError("Null object reference.");
        // Each table element is a record whose member 0 holds the function number and member 1 its
        // data, both read as int64 through Reference's accessors with their own checks.
        Reference entry = Reference::toObject(table);
        entry.selectArrayElement(element);
        Reference funPlace = entry;
        funPlace.selectRecordMember(0);
        uint64_t fun = static_cast<uint64_t>(funPlace.asInt64().get());
        // A zero function number marks an empty entry.
        if (fun == 0)
            throwVmError("Invalid native function call.");
        Reference dataPlace = entry;
        dataPlace.selectRecordMember(1);
        uint64_t data = static_cast<uint64_t>(dataPlace.asInt64().get());
        if (!c.m_natives)
            throwVmError("Invalid native function call.");
        // The dispatcher works on the context directly, which is why the loop spills the stack and
        // hands over the reader before this call.
        c.m_natives->callNative(c, fun, data);
    }

    // Objects and references --------------------------------------------------------------------

    static void newObject(C& c, bool withReference)
    {
        // The type index is read through the context's reader.
        uint32_t index = c.readU32();
        const TypePtr& type = typeAt(c, index);
        Object* object = createObject(type);
        // The new object's count moves to the stack cell.
        c.pushAdoptedObject(object);
        // With a reference, the stack ends as [.., object, reference to its whole value].
        if (withReference)
            c.pushReference(Reference(ObjectRef(object), 0, object->type().get()));
    }

    static void cloneObject(C& c)
    {
        // A null object cell is left as it is.
        Value& cell = unary(c, ValueTag::Object);
        Object* source = cell.object;
        if (!source)
            return;
        Object* copy = Object::create(source->type());
        // The bytes are duplicated raw, so every object reference inside them is now held twice;
        // retainValue adds the counts for the copy's share.
        std::memcpy(copy->data(), source->data(), source->size());
        retainValue(copy, 0, copy->type().get());
        // The cell now names the copy; the count it held on the source is dropped right after.
        cell.object = copy;
        source->release();
    }

    // An Object cell becomes a reference to the whole object.
    static void objectToReference(Value& cell)
    {
        // A null object becomes a null reference with a null type; narrowing it later fails with
        // "Not composition type."
        Object* object = cell.object;
        // The cell's count on the object carries over to the reference.
        cell.tag = ValueTag::Reference;
        cell.referenceOffset = 0;
        cell.referenceType = object ? object->type().get() : nullptr;
    }

    static void narrowByIndex(C& c, TypeForm form)
    {
        // Stack [.., reference, index] becomes [.., narrowed reference].
        Value* cells = binary(c, ValueTag::Reference, ValueTag::Int32);
        narrow(cells[0], form, static_cast<uint32_t>(cells[1].i32));
        // The Int32 index holds no object, so only the depth changes.
        --c.m_size;
    }

    static void pushPreset(C& c, bool asReference)
    {
        // One operand byte selects the preset.
        uint32_t index = c.readByte();
        if (index > 3)
            throwVmError("Invalid preset object index.");
        Object* object = c.m_presets[index].get();
        // As an object cell a null preset is allowed and pushes a null object; as a reference it
        // is refused.
        if (!asReference) {
            c.pushObject(object);
            return;
        }
        if (!object)
            throwVmError("Null object reference.");
        c.pushReference(Reference::toObject(c.m_presets[index]));
    }

    static void pushMemberReference(C& c)
    {
        // The member index is a single byte, so only members 0 to 255 can be named.
        uint32_t index = c.readByte();
        // Only checks the top; the base reference stays and the narrowed copy goes above it.
        unary(c, ValueTag::Reference);
        c.pushCopyOf(c.m_size - 1);
        // Taken after the push, so it points into the stack as it is after any growth.
        Value& copy = top(c);
        try {
            narrow(copy, TypeForm::Record, index);
        } catch (...) {
            // A failed narrowing removes the copy and its count, leaving the stack as it was
            // before the instruction.
            popTop(c);
            throw;
        }
    }

    static void setMemberFlag(C& c)
    {
        uint32_t index = c.readByte();
        // A local copy is narrowed, so the Reference on top keeps its place and stays on the
        // stack.
        Value place = unary(c, ValueTag::Reference);
        narrow(place, TypeForm::Record, index);
        // The member must be an Int8 place; it is set to 1.
        Slot<int8_t>(placeOf(place, PrimitiveKind::Int8)).set(1);
    }

    // Replaces the Reference cell on top by the value at its place; the reference's count is
    // dropped only once the value has been taken.
    template<typename T, PrimitiveKind kind>
    static T loadPlace(C& c)
    {
        // The Reference cell is not changed here; load puts the value in its place through
        // replaceTop.
        Value& cell = unary(c, ValueTag::Reference);
        return Slot<T>(placeOf(cell, kind)).get();
    }

    static void replaceTop(C& c, const Value& value)
    {
        // The old cell is copied aside and released only after the new value is in place, so the
        // cell never refers to what the release frees.
        Value& cell = top(c);
        Value old = cell;
        cell = value;
        old.releaseHeld();
    }

    static void load(C& c, uint8_t op)
    {
        // The unsigned loads share the signed kinds and differ only in extension: a byte 0xFF
        // loads as -1 with loadI8 and as 255 with loadU8.
        switch (op) {
        // Narrow integers widen into an Int32 cell; int64 gets its own cell kind.
        case opcodeByte(Opcode::loadI8): replaceTop(c, Value::makeInt32(loadPlace<int8_t, PrimitiveKind::Int8>(c))); return;
        case opcodeByte(Opcode::loadI16): replaceTop(c, Value::makeInt32(loadPlace<int16_t, PrimitiveKind::Int16>(c))); return;
        case opcodeByte(Opcode::loadI32): replaceTop(c, Value::makeInt32(loadPlace<int32_t, PrimitiveKind::Int32>(c))); return;
        case opcodeByte(Opcode::loadI64): replaceTop(c, Value::makeInt64(loadPlace<int64_t, PrimitiveKind::Int64>(c))); return;
        case opcodeByte(Opcode::loadU8): replaceTop(c, Value::makeInt32(loadPlace<uint8_t, PrimitiveKind::Int8>(c))); return;
        case opcodeByte(Opcode::loadU16): replaceTop(c, Value::makeInt32(loadPlace<uint16_t, PrimitiveKind::Int16>(c))); return;
        case opcodeByte(Opcode::loadF32): replaceTop(c, Value::makeFloat(loadPlace<float, PrimitiveKind::Float>(c))); return;
        case opcodeByte(Opcode::loadF64): replaceTop(c, Value::makeDouble(loadPlace<double, PrimitiveKind::Double>(c))); return;
        // A code address place loads as a CodeAddress cell.
        case opcodeByte(Opcode::loadCodeAddress): replaceTop(c, Value::makeCodeAddress(loadPlace<uint32_t, PrimitiveKind::CodeAddress>(c))); return;
        case opcodeByte(Opcode::loadObject): {
            Value& cell = unary(c, ValueTag::Reference);
            Object* object = ObjectSlot(placeOf(cell, PrimitiveKind::ObjectRef)).get();
            // The count is added before replaceTop releases the reference, so the loaded object
            // stays alive even when the container the reference held was its only owner.
            if (object)
                object->addRef();
            // adoptObject takes over the count just added; a null place gives a null object cell.
            replaceTop(c, Value::adoptObject(object));
            return;
        }
        case opcodeByte(Opcode::loadReference): {
            Value& cell = unary(c, ValueTag::Reference);
            // The stored reference comes back as a Reference cell.
            Reference stored = ReferenceSlot(placeOf(cell, PrimitiveKind::StorageRef)).get();
            Value value;
            Value::setReference(value, stored);
            replaceTop(c, value);
            return;
        }
        }
    }

    // The place of a store: the Reference cell below a value cell of the tag.
    static uint8_t* storePlace(C& c, ValueTag valueTag, PrimitiveKind kind)
    {
        // Stack [.., reference, value]: both tags are checked, the value first, before the place
        // is resolved.
        Value* cells = binary(c, ValueTag::Reference, valueTag);
        return placeOf(cells[0], kind);
    }

    static void store(C& c, uint8_t op)
    {
        switch (op) {
        // Narrow stores keep the low bits: 300 stored with storeI8 becomes 44.
        case opcodeByte(Opcode::storeI8): Slot<int8_t>(storePlace(c, ValueTag::Int32, PrimitiveKind::Int8)).set(static_cast<int8_t>(top(c).i32)); break;
        case opcodeByte(Opcode::storeI16): Slot<int16_t>(storePlace(c, ValueTag::Int32, PrimitiveKind::Int16)).set(static_cast<int16_t>(top(c).i32)); break;
        case opcodeByte(Opcode::storeI32): Slot<int32_t>(storePlace(c, ValueTag::Int32, PrimitiveKind::Int32)).set(top(c).i32); break;
        case opcodeByte(Opcode::storeI64): Slot<int64_t>(storePlace(c, ValueTag::Int64, PrimitiveKind::Int64)).set(top(c).i64); break;
        case opcodeByte(Opcode::storeF32): Slot<float>(storePlace(c, ValueTag::Float, PrimitiveKind::Float)).set(top(c).f32); break;
        case opcodeByte(Opcode::storeF64): Slot<double>(storePlace(c, ValueTag::Double, PrimitiveKind::Double)).set(top(c).f64); break;
        case opcodeByte(Opcode::storeCodeAddress): Slot<uint32_t>(storePlace(c, ValueTag::CodeAddress, PrimitiveKind::CodeAddress)).set(top(c).code); break;
        // The value cell keeps its own count while the place changes, so storing the object a
        // place already holds never frees it in between.
        case opcodeByte(Opcode::storeObject): ObjectSlot(storePlace(c, ValueTag::Object, PrimitiveKind::ObjectRef)).set(top(c).object); break;
        // The value cell's reference is converted to the stored form.
        case opcodeByte(Opcode::storeReference): ReferenceSlot(storePlace(c, ValueTag::Reference, PrimitiveKind::StorageRef)).set(top(c).toReference()); break;
        }
        // Both cells are removed in every case; popN releases the reference's and the value's
        // counts.
        c.popN(2);
    }

    // Copies the value at b's place over a's place when both places have equal types. The copied
    // references gain their counts before the ones the destination held are released, so copying
    // a place onto itself or onto an overlapping place frees nothing that is still referred to.
    static void blockCopy(C& c)
    {
        // Stack [.., destination, source].
        Value* cells = binary(c, ValueTag::Reference, ValueTag::Reference);
        const Value& a = cells[0];
        const Value& b = cells[1];
        // Any null object, null type or unequal types make the instruction a no-op that still pops
        // both cells.
        if (a.object && b.object && a.referenceType && b.referenceType && a.referenceType->equals(b.referenceType)) {
            const Type* type = a.referenceType;
            // The types are equal, so the source's size is the destination's too.
            uint32_t size = b.referenceType->size();
            uint64_t aEnd = static_cast<uint64_t>(static_cast<uint32_t>(a.referenceOffset)) + size;
            uint64_t bEnd = static_cast<uint64_t>(static_cast<uint32_t>(b.referenceOffset)) + size;
            // Both ranges are checked in 64 bits before any byte moves.
            if (a.referenceOffset < 0 || b.referenceOffset < 0 || aEnd > a.object->size() || bEnd > b.object->size())
                throwVmError("Reference out of range.");
            uint8_t* destination = a.object->data() + a.referenceOffset;
            const uint8_t* source = b.object->data() + b.referenceOffset;
            if (type->containsReference()) {
                // The destination's old bytes are saved so the references they held can be
                // released after the copy.
                std::vector<uint8_t> old(destination, destination + size);
                // memmove handles overlapping places inside the same object.
                std::memmove(destination, source, size);
                // The new contents gain their counts in the destination object at the destination
                // offset.
                retainValue(a.object, static_cast<uint32_t>(a.referenceOffset), type);
                forEachHeldObject(*type, old.data(), [](Object* held) { held->release(); });
            } else if (size) {
                std::memmove(destination, source, size);
            }
        }
        // popN releases both reference cells.
        c.popN(2);
    }

    // Arrays and strings ------------------------------------------------------------------------

    static void newArray(C& c)
    {
        // The element type index is read first, then the count on top is checked, in the file's
        // check order.
        uint32_t index = c.readU32();
        Value& count = unary(c, ValueTag::Int32);
        const TypePtr& element = typeAt(c, index);
        // Zero is allowed and gives an empty array.
        if (count.i32 < 0)
            throwVmError("Invalid newcount range.");
        Object* array = createObject(arrayTypeFor(element, static_cast<uint32_t>(count.i32)));
        // The count cell becomes the array in place, taking the new object's count; the Int32 it
        // held needs no release.
        count.setAdoptedObject(array);
    }

    static void concatenate(C& c)
    {
        // Stack [.., a, b] becomes [.., a followed by b].
        Value* cells = binary(c, ValueTag::Object, ValueTag::Object);
        Object* a = cells[0].object;
        Object* b = cells[1].object;
        // Two nulls give null: the top is dropped and the left null stays as the result.
        if (!a && !b) {
            --c.m_size;
            return;
        }
        const ArrayType* aType = arrayTypeOf(a);
        const ArrayType* bType = arrayTypeOf(b);
        // Element types are compared by pointer first and by equals only when the pointers differ.
        if (aType && bType && aType->elementType() != bType->elementType()
            && !aType->elementType()->equals(bType->elementType().get()))
            throwVmError("Element type mismatched.");
        // With one side null its array is empty, so the other side's element type is used.
        const TypePtr& element = aType ? aType->elementType() : bType->elementType();
        uint32_t na = countOf(aType);
        // The total count is summed in 64 bits so arrayTypeFor can refuse sums beyond 32 bits.
        TypePtr type = arrayTypeFor(element, static_cast<uint64_t>(na) + countOf(bType));
        ObjectRef result = ObjectRef::adopt(createObject(type));
        auto& resultType = static_cast<const ArrayType&>(*result->type());
        if (a && a->size())
            std::memcpy(result->data(), a->data(), a->size());
        if (b && b->size())
            std::memcpy(result->data() + resultType.memberOffset(na), b->data(), b->size());
        // The raw copies duplicated every held reference; one pass over the whole result adds the
        // counts for them.
        retainValue(result.get(), 0, &resultType);
        // The top, b, is released first, then a is replaced by the result.
        popTop(c);
        replaceTop(c, Value::adoptObject(result.leak()));
    }

    static void resize(C& c)
    {
        // Stack [.., array, count] becomes [.., resized array].
        Value* cells = binary(c, ValueTag::Object, ValueTag::Int32);
        int32_t n = cells[1].i32;
        Object* a = cells[0].object;
        // The count is checked before the null test, so a negative count on a null array reports
        // the count.
        if (n < 0)
            throwVmError("Invalid newcount range.");
        if (!a)
            throwVmError("Null object reference");
        const ArrayType* aType = arrayTypeOf(a);
        ObjectRef result = ObjectRef::adopt(createObject(arrayTypeFor(aType->elementType(), static_cast<uint32_t>(n))));
        // Example: 5 elements of 4 bytes resized to 3 copies 12 bytes; resized to 8 copies 20 and
        // the last 12 bytes stay zero.
        uint32_t bytes = std::min(a->size(), result->size());
        if (bytes)
            std::memcpy(result->data(), a->data(), bytes);
        // Counts are added for the references copied into the result.
        retainValue(result.get(), 0, result->type().get());
        // The Int32 count holds nothing, so the depth just drops; replaceTop then releases the old
        // array.
        --c.m_size;
        replaceTop(c, Value::adoptObject(result.leak()));
    }

    static void requirePrimitiveElements(const ArrayType* type)
    {
        // A null type passes: a null array compares as empty.
        if (type && !type->elementType()->isPrimitive())
            throwVmError("Element of array is not a primitive type.");
    }

    static void compare(C& c)
    {
        // Stack [.., a, b] becomes [.., -1, 0 or 1].
        Value* cells = binary(c, ValueTag::Object, ValueTag::Object);
        Object* a = cells[0].object;
        Object* b = cells[1].object;
        int result = 0;
        // Two nulls are equal without any type checks.
        if (a || b) {
            const ArrayType* aType = arrayTypeOf(a);
            const ArrayType* bType = arrayTypeOf(b);
            requirePrimitiveElements(aType);
            requirePrimitiveElements(bType);
            // The kinds must match when both sides are present; with one side null the present
            // side's kind decides.
            if (aType && bType && primitiveKindOf(aType->elementType().get()) != primitiveKindOf(bType->elementType().get()))
                throwVmError("Compared types mismatched.");
            result = compareArrays(a, aType, b, bType);
        }
        popTop(c);
        // The result replaces a after b is released; a's count is dropped once the cell holds the
        // int.
        replaceByInt(top(c), result);
    }

    static void length(C& c)
    {
        // A null object gives length 0; any other object must be an array.
        Value& cell = unary(c, ValueTag::Object);
        replaceByInt(cell, static_cast<int32_t>(countOf(arrayTypeOf(cell.object))));
    }

    // Arithmetic --------------------------------------------------------------------------------

    [[noreturn, gnu::cold]] static void failDivisionByZero() { throwVmError("Division by zero."); }
    // Raised only for the most negative int32 divided by -1.
    [[noreturn, gnu::cold]] static void failDivisionOverflow() { throwVmError("Integer overflow in division."); }

    // The integer divisions and remainders divI32, divI64 and divU32 to remOrZeroU64. No division that traps is
    // ever executed: a zero divisor of the checked forms, and the most negative int32 divided by -1,
    // end the run; the most negative int64 divided by -1 gives itself; x % -1 gives 0.
    template<typename T>
    static T divide(uint8_t op, T l, T r)
    {
        using U = std::make_unsigned_t<T>;
        // Only the 32-bit signed division fails on overflow; in 64 bits the same case wraps.
        constexpr bool is64 = sizeof(T) == 8;
        // The opcode pairs differ only in their low bit (int32 even, int64 odd).
        uint8_t family = static_cast<uint8_t>(op & ~1u);
        // Relies on the opcode order: every family from divOrZeroI32 on gives 0 for a zero
        // divisor, those before it stop the run.
        bool zeroGivesZero = family >= opcodeByte(Opcode::divOrZeroI32);
        if (r == 0) {
            if (zeroGivesZero)
                return 0;
            failDivisionByZero();
        }
        // The case labels name the int32 opcode of each pair, since the low bit has been masked
        // off.
        switch (family) {
        case opcodeByte(Opcode::divI32):
        case opcodeByte(Opcode::divOrZeroI32):
            if (r == -1) {
                if (l == std::numeric_limits<T>::min() && !is64)
                    failDivisionOverflow();
                // Division by -1 is done as wrapping negation: INT64_MIN / -1 gives INT64_MIN, and
                // 7 / -1 gives -7.
                return wrapSub<T>(0, l);
            }
            // C++ truncates toward zero: -7 / 2 gives -3.
            return l / r;
        case opcodeByte(Opcode::divU32):
        case opcodeByte(Opcode::divOrZeroU32):
            // Unsigned division of the same bits: -1 / 2 as u32 gives 2147483647.
            return static_cast<T>(static_cast<U>(l) / static_cast<U>(r));
        case opcodeByte(Opcode::remI32):
        case opcodeByte(Opcode::remOrZeroI32):
            // The remainder keeps the sign of the dividend: -7 % 2 gives -1; a divisor of -1 gives
            // 0 without executing the remainder.
            return r == -1 ? 0 : l % r;
        default: // remU32, remOrZeroU32
            // -1 % 10 in unsigned 32 bits is 4294967295 % 10, which gives 5.
            return static_cast<T>(static_cast<U>(l) % static_cast<U>(r));
        }
    }

    static void integerDivision(C& c, uint8_t op)
    {
        // The low bit of the opcode selects the width: odd opcodes take two Int64 cells, even ones
        // two Int32 cells.
        if (op & 1) {
            Value* cells = binary(c, ValueTag::Int64, ValueTag::Int64);
            cells[0].i64 = divide<int64_t>(op, cells[0].i64, cells[1].i64);
        } else {
            Value* cells = binary(c, ValueTag::Int32, ValueTag::Int32);
            cells[0].i32 = divide<int32_t>(op, cells[0].i32, cells[1].i32);
        }
        // The quotient or remainder is in the left cell; the right cell holds nothing and just
        // drops.
        --c.m_size;
    }

    static void shift64(C& c, uint8_t op)
    {
        // Stack [.., int64, int32 count].
        Value* cells = binary(c, ValueTag::Int64, ValueTag::Int32);
        // Only the low 8 bits of the count are used: a count of 300 shifts by 44, while 70 gives 0
        // (or -1 for sarI64 of a negative value). The 32-bit shifts in the loop use count & 31
        // instead.
        uint32_t count = static_cast<uint32_t>(cells[1].i32) & 255;
        int64_t value = cells[0].i64;
        int64_t result;
        // Shifts by 64 or more are undefined in C++, so they get their limit result directly.
        if (count >= 64)
            result = op == opcodeByte(Opcode::sarI64) && value < 0 ? -1 : 0;
        else if (op == opcodeByte(Opcode::shlI64))
            result = static_cast<int64_t>(static_cast<uint64_t>(value) << count);
        else if (op == opcodeByte(Opcode::sarI64))
            result = value >> count;
        else
            result = static_cast<int64_t>(static_cast<uint64_t>(value) >> count);
        cells[0].i64 = result;
        --c.m_size;
    }

    // Equality of object cells (eqObject, neObject) and of reference cells (eqReference, neReference).
    static void equality(C& c, uint8_t op)
    {
        // The code relies on the opcode order: objects even and references odd, and both
        // equalities before both inequalities.
        bool references = op & 1;
        ValueTag tag = references ? ValueTag::Reference : ValueTag::Object;
        Value* cells = binary(c, tag, tag);
        const Value& a = cells[0];
        const Value& b = cells[1];
        bool equal = a.object == b.object;
        // Two null references are equal whatever their offsets and types; non-null ones also need
        // the same offset and equal types.
        if (equal && references && a.object)
            equal = a.referenceOffset == b.referenceOffset && a.referenceType && b.referenceType
                && a.referenceType->equals(b.referenceType);
        bool result = op <= opcodeByte(Opcode::eqReference) ? equal : !equal;
        // The top is released first, then the left cell's count once it holds the result.
        popTop(c);
        replaceByInt(top(c), result);
    }

    // Logical not (logicalNotObject, logicalNotReference) and truth value (truthObject,
    // truthReference) of object and reference cells.
    static void objectTest(C& c, uint8_t op)
    {
        // Odd opcodes take a Reference, even ones an Object; only nullness counts, never the value
        // at the place.
        Value& cell = unary(c, op & 1 ? ValueTag::Reference : ValueTag::Object);
        bool notNull = cell.object != nullptr;
        // truthObject and truthReference come after the two logical nots, so op >= truthObject
        // picks truth.
        replaceByInt(cell, op >= opcodeByte(Opcode::truthObject) ? notNull : !notNull);
    }
};

void ExecutionContext::run()
{
    // Runs until halt or a failure; a failure propagates as an exception with the stack depth and
    // code position already written back to the context.
    Interpreter::run(*this);
}

// g++ and clang dispatch through a table of label addresses; other compilers use the switch.
#if defined(__GNUC__)
#define VM_THREADED 1
// Under g++ and clang each case also carries a label op_name, which the dispatch table points at.
#define VM_LABEL(x) op_##x:
#else
// Without the table the labels vanish and every dispatch goes through the switch.
#define VM_LABEL(x)
#endif
// Every case of the loop goes through this, so the switch case and the table label always name the
// same code.
#define VM_CASE(name) case opcodeByte(Opcode::name): VM_LABEL(name)
// The end of an instruction: the next one's opcode is fetched and dispatched in place.
#ifdef VM_THREADED
#define VM_NEXT do { VM_NEED(1); VM_COUNT; op = *pc++; goto *dispatch[op]; } while (0)
#else
// In the switch build each instruction ends with break and the loop fetches the next opcode.
#define VM_NEXT break
#endif

// Shorthands for the loop: the cell under the top and the top, after the checks of a binary
// operation of the given tags.
#define VM_BINARY(LEFT, RIGHT) Value* cells = Interpreter::binaryOf(stack, depth, ValueTag::LEFT, ValueTag::RIGHT)
// The right cell is dropped by depth alone: every shorthand below leaves its result in the left
// cell, and numeric right cells hold no object.
#define VM_DONE_BINARY --depth; VM_NEXT
// Integer additions, subtractions and multiplications wrap through the wrap helpers instead of
// overflowing.
#define VM_INT32_OP(EXPR) { VM_BINARY(Int32, Int32); int32_t l = cells[0].i32, r = cells[1].i32; cells[0].i32 = (EXPR); VM_DONE_BINARY; }
#define VM_INT64_OP(EXPR) { VM_BINARY(Int64, Int64); int64_t l = cells[0].i64, r = cells[1].i64; cells[0].i64 = (EXPR); VM_DONE_BINARY; }
#define VM_FLOAT_OP(EXPR) { VM_BINARY(Float, Float); float l = cells[0].f32, r = cells[1].f32; cells[0].f32 = (EXPR); VM_DONE_BINARY; }
#define VM_DOUBLE_OP(EXPR) { VM_BINARY(Double, Double); double l = cells[0].f64, r = cells[1].f64; cells[0].f64 = (EXPR); VM_DONE_BINARY; }
// The result is 1 or 0 in the left cell, retagged as Int32. Comparisons with NaN give 0, except
// the not-equal ones, which give 1.
#define VM_COMPARE(TAG, FIELD, OP) { VM_BINARY(TAG, TAG); bool result = cells[0].FIELD OP cells[1].FIELD; cells[0].setInt32(result); VM_DONE_BINARY; }
// v holds the operand before the cell is overwritten, and the cell keeps its tag.
#define VM_UNARY(TAG, FIELD, EXPR) { Value& cell = Interpreter::unaryOf(stack, depth, ValueTag::TAG); auto v = cell.FIELD; (void)v; cell.FIELD = (EXPR); VM_NEXT; }
// EXPR is a setter call that retags the cell to the target type.
#define VM_TO(FROM_TAG, FROM_FIELD, EXPR) { Value& cell = Interpreter::unaryOf(stack, depth, ValueTag::FROM_TAG); auto v = cell.FROM_FIELD; cell.EXPR; VM_NEXT; }
// Leaves 1 or 0 as an Int32 in the operand's cell.
#define VM_TEST(TAG, FIELD, EXPR) { Value& cell = Interpreter::unaryOf(stack, depth, ValueTag::TAG); auto v = cell.FIELD; cell.setInt32(EXPR); VM_NEXT; }

void Interpreter::run(C& c)
{
    // A halted context stays halted: run returns without executing anything.
    if (c.m_halted)
        return;
    // The position lives in pc while the loop runs and is written back to the reader around the
    // helpers that read operands through the context, on a halt and on a failure.
    InstructionReader& reader = *c.m_reader;
    // start, end and codeSize are taken once and used for every bound and jump in the run.
    const uint8_t* const start = reader.start;
    const uint8_t* const end = reader.start + reader.size;
    const uint32_t codeSize = reader.size;
    const uint8_t* pc = reader.current;
    // True only while a helper that reads through the reader runs, so the handler then keeps the
    // reader's position instead of the stale pc.
    bool readerHasPosition = false;
    // The stack's base and depth live in locals too. The instructions that work through the
    // context (the rarer ones) get the depth written back first and read again afterwards;
    // stackInContext tells which copy is current when an instruction fails.
    Value* stack = c.m_cells;
    uint32_t depth = c.m_size;
    // False while the locals are current; VM_SPILL sets it once a helper works on m_size, so the
    // handler does not overwrite a depth the helper changed.
    bool stackInContext = false;
    // The instruction budget: counted only when one is set.
    const bool budgeted = c.m_instructionBudget != 0;
    uint64_t budgetLeft = c.m_instructionBudget;
    // Writes pc back as the reader's current position and remaining bytes.
    auto save = [&] {
        reader.current = pc;
        reader.remaining = static_cast<uint32_t>(end - pc);
    };
// Checks that n bytes remain before they are read; a fetch at the very end, including after a jump
// clamped to the end, fails here.
#define VM_NEED(n) if (static_cast<size_t>(end - pc) < (n)) [[unlikely]] ExecutionContext::throwOverrun()
#define VM_COUNT if (budgeted && budgetLeft-- == 0) [[unlikely]] throwVmError("Instruction budget exhausted.")
// Operands are copied out with memcpy, so they need no alignment in the code.
#define VM_OPERAND(T, name) VM_NEED(sizeof(T)); T name; std::memcpy(&name, pc, sizeof(T)); pc += sizeof(T)
#define VM_POSITION() static_cast<uint32_t>(pc - start)
// Clamps like InstructionReader::setPosition: a target past the end lands on the end, and the next
// fetch fails with an overrun.
#define VM_JUMP(target) do { uint32_t t_ = (target); pc = start + (t_ < codeSize ? t_ : codeSize); } while (0)
// Runs a helper that reads its operands through the context's reader.
#define VM_WITH_READER(expr) do { save(); readerHasPosition = true; expr; readerHasPosition = false; pc = reader.current; } while (0)
#define VM_PUSH() Interpreter::pushSlot(c, stack, depth)
// Writes the local depth to the context before a helper that works on the context's stack.
#define VM_SPILL c.m_size = depth; stackInContext = true
// Reloads depth and base from the context, since the helper may have pushed, popped or grown the
// stack.
#define VM_NEXT_COLD do { depth = c.m_size; stack = c.m_cells; stackInContext = false; VM_NEXT; } while (0)
#ifdef VM_THREADED
    // One jump target per opcode byte; the jump to it replaces the switch's range checks and is
    // repeated at the end of every instruction by the compiler.
    static const std::array<const void*, 256> dispatch = ({
        std::array<const void*, 256> table;
        table.fill(&&op_invalid);
#define VM_OP(name, value, form) table[value] = &&op_##name;
        KETVM_OPCODES(VM_OP)
#undef VM_OP
        table;
    });
#endif
    // Every failure inside the loop passes through the handler at the end.
    try {
    for (;;) {
        // The opcode byte is checked first, then the budget is charged.
        VM_NEED(1);
        VM_COUNT;
        uint8_t op = *pc++;
#ifdef VM_THREADED
        // The threaded build jumps straight to the opcode's label; every byte has an entry, unused
        // ones pointing at the invalid case.
        goto *dispatch[op];
#endif
        // Reached only in the switch build.
        switch (op) {
        // Control flow.
        VM_CASE(jump) {
            // Absolute target, a byte offset from the start of the code.
            VM_OPERAND(uint32_t, target);
            VM_JUMP(target);
            VM_NEXT;
        }
        VM_CASE(jumpRelative) {
            VM_OPERAND(uint32_t, r);
            // Relative to the position after the operand, with wrapping: an opcode at 100 has its
            // operand at 101 to 104, so r = 10 goes to 115 and r = 0xFFFFFFF6 goes to 95.
            VM_JUMP(VM_POSITION() + r);
            VM_NEXT;
        }
        VM_CASE(jumpIndirect)
        VM_CASE(ret) {
            // jumpIndirect and ret are the same instruction: both pop a CodeAddress and continue
            // there.
            if (depth == 0)
                failShortStack();
            const Value& cell = stack[depth - 1];
            if (cell.tag != ValueTag::CodeAddress)
                failTypeMismatch();
            // The address cell holds no object, so the depth drops without a release; its memory
            // is untouched, so the cell is still read afterwards.
            --depth;
            VM_JUMP(cell.code);
            VM_NEXT;
        }
        VM_CASE(jumpIf) {
            // The operand is read before the stack is checked, following the file's check order.
            VM_OPERAND(uint32_t, target);
            if (depth == 0)
                failShortStack();
            const Value& cell = stack[depth - 1];
            if (cell.tag != ValueTag::Int32)
                failTypeMismatch();
            --depth;
            // Any nonzero Int32 jumps; the condition is popped either way.
            if (cell.i32)
                VM_JUMP(target);
            VM_NEXT;
        }
        VM_CASE(jumpIfRelative) {
            // Spilled before the operand read, so a short code or a bad cell leaves the context's
            // depth current.
            VM_SPILL;
            VM_OPERAND(uint32_t, r);
            if (c.popInt())
                VM_JUMP(VM_POSITION() + r);
            VM_NEXT_COLD;
        }
        // Stack [.., condition, address]: the address on top is popped first.
        VM_CASE(jumpIfIndirect) {
            VM_SPILL;
            uint32_t target = c.popCodeAddress();
            if (c.popInt())
                VM_JUMP(target);
            VM_NEXT_COLD;
        }
        VM_CASE(call) {
            VM_OPERAND(uint32_t, target);
            // The return address is the position after the operand, where ret will continue.
            VM_PUSH()->setCodeAddress(VM_POSITION());
            VM_JUMP(target);
            VM_NEXT;
        }
        VM_CASE(callRelative) {
            VM_SPILL;
            VM_OPERAND(uint32_t, r);
            uint32_t p = VM_POSITION();
            // The return address is pushed before the jump, and the target is relative to that
            // same position.
            c.pushCodeAddress(p);
            VM_JUMP(p + r);
            VM_NEXT_COLD;
        }
        VM_CASE(callIndirect) {
            VM_SPILL;
            // The target is popped before the return address is pushed, so the new cell takes the
            // target's place.
            uint32_t target = c.popCodeAddress();
            c.pushCodeAddress(VM_POSITION());
            VM_JUMP(target);
            VM_NEXT_COLD;
        }
        VM_CASE(pushCodeAddressRelative) {
            VM_SPILL;
            VM_OPERAND(uint32_t, r);
            // Pushes the address relative to the position after the operand, without jumping.
            c.pushCodeAddress(VM_POSITION() + r);
            VM_NEXT_COLD;
        }
        VM_CASE(pushCodeAddress) {
            VM_SPILL;
            VM_OPERAND(uint32_t, address);
            c.pushCodeAddress(address);
            VM_NEXT_COLD;
        }
        VM_CASE(addCodeAddress)
        VM_CASE(codeAddressEqual)
        VM_CASE(codeAddressNotEqual) VM_SPILL; codeAddressOperation(c, op); VM_NEXT_COLD;
        // Reads its operands through the reader, hence VM_WITH_READER.
        VM_CASE(callNative) VM_SPILL; VM_WITH_READER(callNative(c)); VM_NEXT_COLD;
        VM_CASE(halt)
            VM_SPILL;
            // The position is saved just past the halt opcode, and the return is a normal one, not
            // through the handler.
            c.m_halted = true;
            save();
            return;

        // Constants.
        VM_CASE(pushI8) {
            // Signed operands sign-extend into the Int32 cell: byte 0xFF pushes -1.
            VM_OPERAND(int8_t, v);
            VM_PUSH()->setInt32(v);
            VM_NEXT;
        }
        VM_CASE(pushI16) {
            VM_OPERAND(int16_t, v);
            VM_PUSH()->setInt32(v);
            VM_NEXT;
        }
        VM_CASE(pushI32)
        VM_CASE(pushU32) {
            // pushU32 shares this: the same 32 bits go into an Int32 cell, so 0xFFFFFFFF reads as
            // -1.
            VM_OPERAND(int32_t, v);
            VM_PUSH()->setInt32(v);
            VM_NEXT;
        }
        VM_CASE(pushI64)
        VM_CASE(pushU64) {
            VM_SPILL;
            // pushU64 likewise keeps its 64 bits as an Int64.
            VM_OPERAND(int64_t, v);
            c.pushInt64(v);
            VM_NEXT_COLD;
        }
        VM_CASE(pushU8) {
            // Unsigned operands zero-extend: byte 0xFF pushes 255.
            VM_OPERAND(uint8_t, v);
            VM_PUSH()->setInt32(v);
            VM_NEXT;
        }
        VM_CASE(pushU16) {
            VM_OPERAND(uint16_t, v);
            VM_PUSH()->setInt32(v);
            VM_NEXT;
        }
        VM_CASE(pushF32) {
            VM_SPILL;
            VM_OPERAND(float, v);
            c.pushFloat(v);
            VM_NEXT_COLD;
        }
        VM_CASE(pushF64) {
            VM_SPILL;
            VM_OPERAND(double, v);
            c.pushDouble(v);
            VM_NEXT_COLD;
        }
        // The type index and the value bytes are both read through the reader.
        VM_CASE(pushConstant) VM_SPILL; VM_WITH_READER(constantObject(c)); VM_NEXT_COLD;
        VM_CASE(pushConstantArray) {
            VM_SPILL;
            // The two u32 operands are read by the loop; the element bytes then follow through the
            // reader.
            VM_OPERAND(uint32_t, element);
            VM_OPERAND(uint32_t, count);
            VM_WITH_READER(constantArray(c, element, count));
            VM_NEXT_COLD;
        }
        VM_CASE(pushShortConstantArray) {
            VM_SPILL;
            // Byte operands limit this form to type indices and counts below 256.
            VM_OPERAND(uint8_t, element);
            VM_OPERAND(uint8_t, count);
            VM_WITH_READER(constantArray(c, element, count));
            VM_NEXT_COLD;
        }
        // Pushes a null Object cell.
        VM_CASE(pushNull) VM_SPILL; c.pushAdoptedObject(nullptr); VM_NEXT_COLD;
        VM_CASE(pushZero) VM_PUSH()->setInt32(0); VM_NEXT;
        // One byte count; zero pushes nothing.
        VM_CASE(pushZeros) {
            VM_SPILL;
            VM_OPERAND(uint8_t, n);
            for (uint32_t i = 0; i < n; ++i)
                c.pushInt32(0);
            VM_NEXT_COLD;
        }

        // Objects, references, loads and stores.
        VM_CASE(newObject) VM_SPILL; VM_WITH_READER(newObject(c, false)); VM_NEXT_COLD;
        VM_CASE(newObjectWithReference) VM_SPILL; VM_WITH_READER(newObject(c, true)); VM_NEXT_COLD;
        VM_CASE(clone) VM_SPILL; cloneObject(c); VM_NEXT_COLD;
        // In place: the object's count carries over to the reference.
        VM_CASE(toReference) {
            objectToReference(unaryOf(stack, depth, ValueTag::Object));
            VM_NEXT;
        }
        VM_CASE(recordMember) VM_SPILL; narrowByIndex(c, TypeForm::Record); VM_NEXT_COLD;
        VM_CASE(tupleMember) VM_SPILL; narrowByIndex(c, TypeForm::Tuple); VM_NEXT_COLD;
        // Fast path of narrowByIndex for arrays, on the loop's local stack.
        VM_CASE(arrayElement) {
            Value* cells = binaryOf(stack, depth, ValueTag::Reference, ValueTag::Int32);
            narrow(cells[0], TypeForm::Array, static_cast<uint32_t>(cells[1].i32));
            // The Int32 index cell holds nothing and just drops.
            --depth;
            VM_NEXT;
        }
        VM_CASE(pushPreset) VM_SPILL; VM_WITH_READER(pushPreset(c, false)); VM_NEXT_COLD;
        VM_CASE(presetReference) VM_SPILL; VM_WITH_READER(pushPreset(c, true)); VM_NEXT_COLD;
        // loadU32 reads the same 32 bits into an Int32 cell.
        VM_CASE(loadI32)
        VM_CASE(loadU32) {
            Value& cell = unaryOf(stack, depth, ValueTag::Reference);
            // placeOf has checked that the object is not null, so the release below needs no test.
            int32_t value = Slot<int32_t>(placeOf(cell, PrimitiveKind::Int32)).get();
            Object* held = cell.object;
            // The value is taken before the reference's count is dropped, since the release may
            // free the object it was read from.
            cell.setInt32(value);
            held->release();
            VM_NEXT;
        }
        VM_CASE(loadI64)
        VM_CASE(loadU64) VM_SPILL; replaceTop(c, Value::makeInt64(loadPlace<int64_t, PrimitiveKind::Int64>(c))); VM_NEXT_COLD;
        VM_CASE(storeI32) {
            Value* cells = binaryOf(stack, depth, ValueTag::Reference, ValueTag::Int32);
            // Stack [.., reference, int32]: the int is stored, then both cells drop.
            Slot<int32_t>(placeOf(cells[0], PrimitiveKind::Int32)).set(cells[1].i32);
            // The int32 cell holds nothing; the reference's object is not null (checked above).
            Object* held = cells[0].object;
            // The depth drops before the release, as in popOne.
            depth -= 2;
            held->release();
            VM_NEXT;
        }
        // The other loads go through load and replaceTop.
        VM_CASE(loadI8)
        VM_CASE(loadI16)
        VM_CASE(loadU8)
        VM_CASE(loadU16)
        VM_CASE(loadF32)
        VM_CASE(loadF64)
        VM_CASE(loadObject)
        VM_CASE(loadReference)
        VM_CASE(loadCodeAddress) VM_SPILL; load(c, op); VM_NEXT_COLD;
        // storeI32 has its own fast path above.
        VM_CASE(storeI8)
        VM_CASE(storeI16)
        VM_CASE(storeI64)
        VM_CASE(storeF32)
        VM_CASE(storeF64)
        VM_CASE(storeObject)
        VM_CASE(storeReference)
        VM_CASE(storeCodeAddress) VM_SPILL; store(c, op); VM_NEXT_COLD;
        VM_CASE(copyBlock) VM_SPILL; blockCopy(c); VM_NEXT_COLD;
        VM_CASE(memberReference) VM_SPILL; VM_WITH_READER(pushMemberReference(c)); VM_NEXT_COLD;
        VM_CASE(setMemberFlag) VM_SPILL; VM_WITH_READER(setMemberFlag(c)); VM_NEXT_COLD;

        // Stack, locals and frames.
        VM_CASE(dup) {
            // The copy of the top carries its own count.
            if (depth == 0)
                failShortStack();
            pushCopyOf(c, stack, depth, depth - 1);
            VM_NEXT;
        }
        // swapTop works on the context's stack, hence the spill.
        VM_CASE(swap) VM_SPILL; c.swapTop(); VM_NEXT_COLD;
        VM_CASE(pop) {
            // An empty stack gives its own message here, not the short-stack one.
            if (depth == 0)
                throwVmError("Stack empty.");
            popOne(stack, depth);
            VM_NEXT;
        }
        VM_CASE(popN) {
            VM_SPILL;
            // The byte count is read after the spill; popN releases each cell.
            VM_OPERAND(uint8_t, n);
            c.popN(n);
            VM_NEXT_COLD;
        }
        VM_CASE(enterFrame) {
            // The index is taken before the push: it is where the saved base lands. Example: depth
            // 4 and base 0 put 0 into cell 4 and make 4 the base; leaveFrame later returns to
            // depth 4 and base 0.
            int32_t index = static_cast<int32_t>(depth);
            VM_PUSH()->setInt32(c.m_frameBase);
            c.m_frameBase = index;
            VM_NEXT;
        }
        VM_CASE(leaveFrame) leaveFrameOf(c, stack, depth); VM_NEXT;
        VM_CASE(loadLocal) {
            // A signed byte offset from the frame base, resolved by localIndex and checked against
            // the depth.
            VM_OPERAND(int8_t, k);
            pushCopyOf(c, stack, depth, localIndex(c, k));
            VM_NEXT;
        }
        VM_CASE(storeLocal) {
            // The local takes the top's value and the top is popped; an index at or above the
            // depth stops the run.
            VM_OPERAND(int8_t, k);
            storeAndPopOf(stack, depth, localIndex(c, k));
            VM_NEXT;
        }
        VM_CASE(pick) {
            // d = 0 duplicates the top; a d at or above the depth wraps the index past the depth
            // and is refused.
            VM_OPERAND(uint8_t, d);
            pushCopyOf(c, stack, depth, depth - 1 - d);
            VM_NEXT;
        }
        VM_CASE(poke) {
            // d = 0 stores the top into the cell just below it. Example: depth 5 and d = 1 store
            // cell 4 into cell 2, leaving depth 4.
            VM_OPERAND(uint8_t, d);
            storeAndPopOf(stack, depth, depth - 2 - d);
            VM_NEXT;
        }
        // The index comes from the top Int32; see loadByIndex.
        VM_CASE(loadAt) VM_SPILL; loadByIndex(c); VM_NEXT_COLD;
        VM_CASE(storeAt) VM_SPILL; storeByIndex(c); VM_NEXT_COLD;
        // Pushes the current frame base as an Int32.
        VM_CASE(pushFrameBase) VM_SPILL; c.pushInt32(c.m_frameBase); VM_NEXT_COLD;
        // The size is read before the push, so the pushed value is the depth without the new cell.
        VM_CASE(pushStackSize) VM_SPILL; c.pushInt32(static_cast<int32_t>(c.m_size)); VM_NEXT_COLD;

        // Arrays and strings.
        VM_CASE(newArray) VM_SPILL; VM_WITH_READER(newArray(c)); VM_NEXT_COLD;
        // The array helpers work on the context's stack, hence the spills.
        VM_CASE(concat) VM_SPILL; concatenate(c); VM_NEXT_COLD;
        VM_CASE(resize) VM_SPILL; resize(c); VM_NEXT_COLD;
        VM_CASE(compareArrays) VM_SPILL; compare(c); VM_NEXT_COLD;
        VM_CASE(arrayLength) VM_SPILL; length(c); VM_NEXT_COLD;

        // Binary arithmetic.
        VM_CASE(addI32) VM_INT32_OP(wrapAdd(l, r))
        VM_CASE(addI64) VM_INT64_OP(wrapAdd(l, r))
        VM_CASE(addF32) VM_FLOAT_OP(l + r)
        VM_CASE(addF64) VM_DOUBLE_OP(l + r)
        VM_CASE(subI32) VM_INT32_OP(wrapSub(l, r))
        VM_CASE(subI64) VM_INT64_OP(wrapSub(l, r))
        VM_CASE(subF32) VM_FLOAT_OP(l - r)
        VM_CASE(subF64) VM_DOUBLE_OP(l - r)
        VM_CASE(mulI32) VM_INT32_OP(wrapMul(l, r))
        VM_CASE(mulI64) VM_INT64_OP(wrapMul(l, r))
        VM_CASE(mulF32) VM_FLOAT_OP(l * r)
        VM_CASE(mulF64) VM_DOUBLE_OP(l * r)
        VM_CASE(divI32)
        VM_CASE(divI64) VM_SPILL; integerDivision(c, op); VM_NEXT_COLD;
        // Float division follows IEEE rules: a zero divisor gives an infinity or NaN, never a
        // failure.
        VM_CASE(divF32) VM_FLOAT_OP(l / r)
        VM_CASE(divF64) VM_DOUBLE_OP(l / r)
        VM_CASE(divU32) VM_CASE(divU64) VM_CASE(remI32) VM_CASE(remI64) VM_CASE(remU32) VM_CASE(remU64)
        VM_CASE(divOrZeroI32) VM_CASE(divOrZeroI64) VM_CASE(divOrZeroU32) VM_CASE(divOrZeroU64) VM_CASE(remOrZeroI32) VM_CASE(remOrZeroI64) VM_CASE(remOrZeroU32) VM_CASE(remOrZeroU64)
            VM_SPILL; integerDivision(c, op);
            // All the other division and remainder forms share integerDivision; divide sorts them
            // out by opcode.
            VM_NEXT_COLD;
        // The 32-bit shifts below mask the count to 5 bits: shlI32 by 33 shifts by 1.
        VM_CASE(andI32) VM_INT32_OP(l & r)
        VM_CASE(andI64) VM_INT64_OP(l & r)
        VM_CASE(orI32) VM_INT32_OP(l | r)
        VM_CASE(orI64) VM_INT64_OP(l | r)
        VM_CASE(xorI32) VM_INT32_OP(l ^ r)
        VM_CASE(xorI64) VM_INT64_OP(l ^ r)
        VM_CASE(shlI32) VM_INT32_OP(static_cast<int32_t>(static_cast<uint32_t>(l) << (r & 31)))
        VM_CASE(sarI32) VM_INT32_OP(l >> (r & 31))
        VM_CASE(shrI32) VM_INT32_OP(static_cast<int32_t>(static_cast<uint32_t>(l) >> (r & 31)))
        VM_CASE(shlI64)
        VM_CASE(sarI64)
        VM_CASE(shrI64) VM_SPILL; shift64(c, op); VM_NEXT_COLD;

        // Comparisons.
        VM_CASE(eqI32) VM_COMPARE(Int32, i32, ==)
        VM_CASE(eqI64) VM_COMPARE(Int64, i64, ==)
        VM_CASE(eqF32) VM_COMPARE(Float, f32, ==)
        VM_CASE(eqF64) VM_COMPARE(Double, f64, ==)
        VM_CASE(neI32) VM_COMPARE(Int32, i32, !=)
        VM_CASE(neI64) VM_COMPARE(Int64, i64, !=)
        VM_CASE(neF32) VM_COMPARE(Float, f32, !=)
        VM_CASE(neF64) VM_COMPARE(Double, f64, !=)
        VM_CASE(ltI32) VM_COMPARE(Int32, i32, <)
        VM_CASE(ltI64) VM_COMPARE(Int64, i64, <)
        VM_CASE(ltF32) VM_COMPARE(Float, f32, <)
        VM_CASE(ltF64) VM_COMPARE(Double, f64, <)
        VM_CASE(gtI32) VM_COMPARE(Int32, i32, >)
        VM_CASE(gtI64) VM_COMPARE(Int64, i64, >)
        VM_CASE(gtF32) VM_COMPARE(Float, f32, >)
        VM_CASE(gtF64) VM_COMPARE(Double, f64, >)
        VM_CASE(leI32) VM_COMPARE(Int32, i32, <=)
        VM_CASE(leI64) VM_COMPARE(Int64, i64, <=)
        VM_CASE(leF32) VM_COMPARE(Float, f32, <=)
        VM_CASE(leF64) VM_COMPARE(Double, f64, <=)
        VM_CASE(geI32) VM_COMPARE(Int32, i32, >=)
        VM_CASE(geI64) VM_COMPARE(Int64, i64, >=)
        VM_CASE(geF32) VM_COMPARE(Float, f32, >=)
        VM_CASE(geF64) VM_COMPARE(Double, f64, >=)
        VM_CASE(eqObject)
        VM_CASE(eqReference)
        VM_CASE(neObject)
        VM_CASE(neReference) VM_SPILL; equality(c, op); VM_NEXT_COLD;

        // Unary operations.
        VM_CASE(negI32) VM_UNARY(Int32, i32, wrapSub<int32_t>(0, v))
        VM_CASE(negI64) VM_UNARY(Int64, i64, wrapSub<int64_t>(0, v))
        VM_CASE(negF32) VM_UNARY(Float, f32, -v)
        VM_CASE(negF64) VM_UNARY(Double, f64, -v)
        VM_CASE(notI32) VM_UNARY(Int32, i32, ~v)
        VM_CASE(notI64) VM_UNARY(Int64, i64, ~v)
        VM_CASE(logicalNotI32) VM_TEST(Int32, i32, v == 0)
        VM_CASE(logicalNotI64) VM_TEST(Int64, i64, v == 0)
        VM_CASE(logicalNotF32) VM_TEST(Float, f32, v == 0.0f)
        VM_CASE(logicalNotF64) VM_TEST(Double, f64, v == 0.0)
        VM_CASE(truthI32) VM_TEST(Int32, i32, v != 0)
        VM_CASE(truthI64) VM_TEST(Int64, i64, v != 0)
        VM_CASE(truthF32) VM_TEST(Float, f32, !(v == 0.0f))
        VM_CASE(truthF64) VM_TEST(Double, f64, !(v == 0.0))
        VM_CASE(logicalNotObject)
        VM_CASE(logicalNotReference)
        VM_CASE(truthObject)
        VM_CASE(truthReference) VM_SPILL; objectTest(c, op); VM_NEXT_COLD;

        // Conversions.
        VM_CASE(i64ToI32) VM_TO(Int64, i64, setInt32(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)))))
        VM_CASE(f32ToI32) VM_TO(Float, f32, setInt32(truncateToInt32(v)))
        VM_CASE(f64ToI32) VM_TO(Double, f64, setInt32(truncateToInt32(v)))
        VM_CASE(i32ToI64) VM_TO(Int32, i32, setInt64(v))
        VM_CASE(f32ToI64) VM_TO(Float, f32, setInt64(truncateToInt64(v)))
        VM_CASE(f64ToI64) VM_TO(Double, f64, setInt64(truncateToInt64(v)))
        VM_CASE(i32ToF32) VM_TO(Int32, i32, setFloat(static_cast<float>(v)))
        VM_CASE(i64ToF32) VM_TO(Int64, i64, setFloat(static_cast<float>(v)))
        VM_CASE(f64ToF32) VM_TO(Double, f64, setFloat(static_cast<float>(v)))
        VM_CASE(i32ToF64) VM_TO(Int32, i32, setDouble(v))
        VM_CASE(i64ToF64) VM_TO(Int64, i64, setDouble(static_cast<double>(v)))
        VM_CASE(f32ToF64) VM_TO(Float, f32, setDouble(v))

        default: VM_LABEL(invalid) throwVmError("Invalid opecode.");
        }
    }
    } catch (...) {
        // A failure before a spill leaves the locals current, so they are written back; after a
        // spill the context's depth is kept.
        if (!stackInContext)
            c.m_size = depth;
        // Likewise the reader keeps a position a helper set; otherwise pc is saved, pointing just
        // past what the failing instruction consumed.
        if (!readerHasPosition)
            save();
        // The exception leaves unchanged, once the context has a consistent depth and position.
        throw;
    }
#undef VM_NEED
#undef VM_COUNT
#undef VM_OPERAND
#undef VM_POSITION
#undef VM_JUMP
#undef VM_WITH_READER
#undef VM_PUSH
#undef VM_SPILL
#undef VM_NEXT_COLD
}
#undef VM_NEXT
#undef VM_CASE
#undef VM_LABEL
#undef VM_THREADED

}
