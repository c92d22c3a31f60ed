#pragma once

#include "scenario/InstructionReader.h"
#include "scenario/Object.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <cstring>
#include <memory>

namespace ketvm {

class ArrayType;
class NativeDispatcher;
class TypeManager;

// The state of one run of the script VM: the value stack, the scenario's type table, the
// instruction reader, four preset objects (0 game variables, 1 system variables, 2 the current
// auto-variable frame, 3 the native function table), the frame base and the halted flag.
//
// Stack indexes are absolute, counted from the bottom, and unsigned, so an index computed below 0
// fails the range check like one past the top. Every failed check throws VMException with the
// VM's fixed text.
class ExecutionContext {
public:
    // Cells beyond this end the run with "Stack overflow." instead of growing without bound.
    static constexpr uint32_t kMaxStackCells = 1u << 20;
    // Objects that instructions create (new objects, constants, arrays and strings) are refused
    // with "Object is too large." above this byte size.
    static constexpr uint32_t kMaxObjectSize = 64u << 20;

    ExecutionContext(std::shared_ptr<const TypeManager> typeTable, std::shared_ptr<InstructionReader> reader);
    ~ExecutionContext();

    ExecutionContext(const ExecutionContext&) = delete;
    ExecutionContext& operator=(const ExecutionContext&) = delete;

    // The fetch loop: reads one opcode at a time and executes it until an instruction halts.
    // Throws VMException when an instruction fails; the stack keeps what it held at that point.
    void run();

    const std::shared_ptr<const TypeManager>& typeTable() const { return m_typeTable; }
    InstructionReader& reader() { return *m_reader; }
    const std::shared_ptr<InstructionReader>& sharedReader() const { return m_reader; }

    // Presets 0 to 3; an index above 3 throws "Invalid preset object index.".
    const ObjectRef& preset(uint32_t index) const;
    void setPreset(uint32_t index, ObjectRef object);

    // The calls of opcode 0xfe go through the dispatcher; without one every native call fails
    // with "Invalid native function call.". The dispatcher must outlive the context's runs.
    void setNativeDispatcher(NativeDispatcher* dispatcher) { m_natives = dispatcher; }
    NativeDispatcher* nativeDispatcher() const { return m_natives; }

    int32_t frameBase() const { return m_frameBase; }
    void setFrameBase(int32_t base) { m_frameBase = base; }
    // Set by the halt instruction only; nothing clears it.
    bool halted() const { return m_halted; }

    // An optional limit on the instructions one run may execute; 0 (the default) sets none. A run
    // that reaches the limit fails with "Instruction budget exhausted." like any failing
    // instruction. Tools that run untrusted code set it, since code can loop forever.
    void setInstructionBudget(uint64_t instructions) { m_instructionBudget = instructions; }
    uint64_t instructionBudget() const { return m_instructionBudget; }

    // Stack primitives.
    uint32_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void pushInt32(int32_t value) { pushCell()->setInt32(value); }
    void pushInt64(int64_t value) { pushCell()->setInt64(value); }
    void pushFloat(float value) { pushCell()->setFloat(value); }
    void pushDouble(double value) { pushCell()->setDouble(value); }
    void pushCodeAddress(uint32_t value) { pushCell()->setCodeAddress(value); }
    // Pushes an Object cell; the cell takes its own count, the caller keeps its own.
    void pushObject(Object* object);
    // Pushes an Object cell that takes over one count the caller owns. When the push fails the
    // count is released.
    void pushAdoptedObject(Object* object);
    // Pushes a Reference cell; the reference's object gains a count.
    void pushReference(const Reference& reference);
    // Removes the top cell, releasing what it holds; "Stack empty." on an empty stack.
    void pop();
    // Releases and removes the top n cells, top first; "Short stack size." (removing nothing) when
    // fewer than n cells are there.
    void popN(uint32_t n);
    void clear();
    // "Out of stack index range." at or above the size.
    Value& cellAt(uint32_t index);
    // Cell b receives a copy of cell a (Value::assign); both must be below the size.
    void copyCell(uint32_t a, uint32_t b);
    // Pushes a copy of cell i, which must be below the size.
    void pushCopyOf(uint32_t index);
    // "Short stack size." on an empty stack.
    void dupTop();
    // "Short stack size." below two cells; exchanges the two top cells without count changes.
    void swapTop();
    // The top's value, popped; "Short stack size." when empty, "Type mismatch." for another tag.
    int32_t popInt();
    uint32_t popCodeAddress();
    // The top's payload for tags 0 to 3, else "Type mismatch."; the stack must not be empty.
    int32_t topInt32() const;
    int64_t topInt64() const;
    float topFloat() const;
    double topDouble() const;
    // The top cell; the caller makes sure the stack is not empty.
    Value& top() { return m_cells[m_size - 1]; }
    const Value& top() const { return m_cells[m_size - 1]; }

    // Operand reads over the instruction reader; "Instruction buffer overrun." when fewer bytes
    // than the width remain. Multi-byte operands are little-endian.
    uint8_t readByte()
    {
        need(1);
        --m_reader->remaining;
        return *m_reader->current++;
    }
    uint16_t readU16() { return readRaw<uint16_t>(); }
    uint32_t readU32() { return readRaw<uint32_t>(); }
    uint64_t readU64() { return readRaw<uint64_t>(); }
    float readFloat() { return readRaw<float>(); }
    double readDouble() { return readRaw<double>(); }
    // Copies n bytes from the code; "Instruction buffer overrun." when fewer remain.
    void readBytes(uint8_t* destination, uint32_t n);

private:
    friend struct Interpreter;

    void need(uint32_t n) const
    {
        if (m_reader->remaining < n) [[unlikely]]
            throwOverrun();
    }
    [[noreturn]] static void throwOverrun();
    template<typename T>
    T readRaw()
    {
        need(sizeof(T));
        T value;
        std::memcpy(&value, m_reader->current, sizeof value);
        m_reader->current += sizeof value;
        m_reader->remaining -= sizeof value;
        return value;
    }

    // A new top cell to be written by the caller (its old contents are garbage).
    Value* pushCell()
    {
        if (m_size == m_capacity) [[unlikely]]
            grow();
        return &m_cells[m_size++];
    }
    void grow();

    static constexpr uint32_t kInlineCells = 32;

    Value* m_cells;
    uint32_t m_size { 0 };
    uint32_t m_capacity { kInlineCells };
    std::shared_ptr<const TypeManager> m_typeTable;
    std::shared_ptr<InstructionReader> m_reader;
    ObjectRef m_presets[4];
    int32_t m_frameBase { 0 };
    bool m_halted { false };
    uint64_t m_instructionBudget { 0 };
    NativeDispatcher* m_natives { nullptr };
    std::unique_ptr<Value[]> m_heapCells;
    Value m_inlineCells[kInlineCells];
};

// Type-directed walks over the value of the given type at a byte offset of an object's data.
// Both do nothing for a null object or type. They throw "Fatal: Unknown type." for a type that is
// neither primitive nor a composition, and "Reference out of range." for a place outside the object.
// destroyValue releases every object the value refers to without clearing the slots;
// retainValue adds one count to each (run over bytes copied into an object).
void destroyValue(Object* object, uint32_t offset, const Type* type);
void destroyValueAt(Object* object, uint32_t offset, const Type* type);
void retainValue(Object* object, uint32_t offset, const Type* type);

// Fills the value of the type at the offset of the object's data from the instruction stream,
// member by member, with the widths of the primitive kinds. Object and storage references cannot
// be read ("Cannot read a object reference from a instruction stream."); a code address is taken
// as it stands, unrelocated.
void readInstructionValue(ExecutionContext& context, Object& object, uint32_t offset, const Type& type);

// Lexicographic comparison of two arrays of one primitive element kind, a null object counting as
// an empty array: -1, 0 or 1. Integers compare signed, floats and doubles as IEEE numbers (a NaN
// counts as equal to anything). Kinds 6 to 8 throw "Uncomparable primitive type.".
int compareArrays(const Object* a, const ArrayType* aType, const Object* b, const ArrayType* bType);

}
