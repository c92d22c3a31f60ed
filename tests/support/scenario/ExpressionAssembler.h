#pragma once

#include "scenario/Opcodes.h"
#include "tests/support/scenario/CodeAssembler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// Assembles script VM bytecode: one method per opcode of KETVM_OPCODES, named as there and
// taking the operands its form gives, labels for jumps and
// calls (absolute and relative), typed constants, string literals and a native-call helper.
// It emits into a CodeAssembler, either its own or one shared with a command assembler or a
// ScenarioBuilder, so expressions and commands use the same labels.
//
//     ExpressionAssembler e;
//     auto loop = e.newLabel();
//     e.pushInt(0).bind(loop).pushInt(1).addI32().dup().pushInt(10).ltI32().jumpIf(loop).halt();
//     std::vector<uint8_t> code = e.finish();
class ExpressionAssembler {
public:
    using Label = CodeAssembler::Label;

    // Emits into its own code buffer.
    ExpressionAssembler();
    // Emits into the given code, which must outlive the assembler.
    explicit ExpressionAssembler(CodeAssembler& code);

    CodeAssembler& code() { return *m_code; }
    uint32_t position() const { return m_code->position(); }
    Label newLabel() { return m_code->newLabel(); }
    ExpressionAssembler& bind(Label label);
    uint32_t offsetOf(Label label) const { return m_code->offsetOf(label); }
    // The code with every label resolved.
    std::vector<uint8_t> finish() const { return m_code->finish(); }

    // Raw emission, for malformed code.
    ExpressionAssembler& op(uint8_t opcode) { return u8(opcode); }
    ExpressionAssembler& u8(uint8_t value);
    ExpressionAssembler& u16(uint16_t value);
    ExpressionAssembler& u32(uint32_t value);
    ExpressionAssembler& u64(uint64_t value);
    ExpressionAssembler& raw(const std::vector<uint8_t>& bytes);
    ExpressionAssembler& f32(float value);
    ExpressionAssembler& f64(double value);
    // A label's absolute address or its distance from the end of the operand.
    ExpressionAssembler& address(Label target);
    ExpressionAssembler& distance(Label target);

    // One method per opcode. Address and distance operands also take a label, resolved when
    // finish() runs.
#define TYR_VM_METHOD(name, value, form) TYR_VM_METHOD_##form(name, value)
#define TYR_VM_METHOD_None(name, value) \
    ExpressionAssembler& name() { return op(value); }
#define TYR_VM_METHOD_Int8(name, value) \
    ExpressionAssembler& name(int8_t v) { return op(value).u8(static_cast<uint8_t>(v)); }
#define TYR_VM_METHOD_UInt8(name, value) \
    ExpressionAssembler& name(uint8_t v) { return op(value).u8(v); }
#define TYR_VM_METHOD_Int16(name, value) \
    ExpressionAssembler& name(int16_t v) { return op(value).u16(static_cast<uint16_t>(v)); }
#define TYR_VM_METHOD_UInt16(name, value) \
    ExpressionAssembler& name(uint16_t v) { return op(value).u16(v); }
#define TYR_VM_METHOD_Int32(name, value) \
    ExpressionAssembler& name(int32_t v) { return op(value).u32(static_cast<uint32_t>(v)); }
#define TYR_VM_METHOD_UInt32(name, value) \
    ExpressionAssembler& name(uint32_t v) { return op(value).u32(v); }
#define TYR_VM_METHOD_Int64(name, value) \
    ExpressionAssembler& name(int64_t v) { return op(value).u64(static_cast<uint64_t>(v)); }
#define TYR_VM_METHOD_UInt64(name, value) \
    ExpressionAssembler& name(uint64_t v) { return op(value).u64(v); }
#define TYR_VM_METHOD_Float(name, value) \
    ExpressionAssembler& name(float v) { return op(value).f32(v); }
#define TYR_VM_METHOD_Double(name, value) \
    ExpressionAssembler& name(double v) { return op(value).f64(v); }
#define TYR_VM_METHOD_Address(name, value) \
    ExpressionAssembler& name(Label target) { return op(value).address(target); } \
    ExpressionAssembler& name(uint32_t target) { return op(value).u32(target); }
#define TYR_VM_METHOD_Distance(name, value) \
    ExpressionAssembler& name(Label target) { return op(value).distance(target); } \
    ExpressionAssembler& name(int32_t distance) { return op(value).u32(static_cast<uint32_t>(distance)); }
#define TYR_VM_METHOD_TypeIndex(name, value) \
    ExpressionAssembler& name(uint32_t typeIndex) { return op(value).u32(typeIndex); }
    // A constant object of the type, its bytes laid out by the type.
#define TYR_VM_METHOD_ConstantObject(name, value) \
    ExpressionAssembler& name(uint32_t typeIndex, const std::vector<uint8_t>& bytes) \
    { return op(value).u32(typeIndex).raw(bytes); }
#define TYR_VM_METHOD_ConstantArray(name, value) \
    ExpressionAssembler& name(uint32_t elementType, uint32_t count, const std::vector<uint8_t>& bytes) \
    { return op(value).u32(elementType).u32(count).raw(bytes); }
#define TYR_VM_METHOD_ShortConstantArray(name, value) \
    ExpressionAssembler& name(uint8_t elementType, uint8_t count, const std::vector<uint8_t>& bytes) \
    { return op(value).u8(elementType).u8(count).raw(bytes); }
#define TYR_VM_METHOD_NativeCall(name, value) \
    ExpressionAssembler& name(uint8_t preset, int32_t index) \
    { return op(value).u8(preset).u32(static_cast<uint32_t>(index)); }
    KETVM_OPCODES(TYR_VM_METHOD)
#undef TYR_VM_METHOD
#undef TYR_VM_METHOD_None
#undef TYR_VM_METHOD_Int8
#undef TYR_VM_METHOD_UInt8
#undef TYR_VM_METHOD_Int16
#undef TYR_VM_METHOD_UInt16
#undef TYR_VM_METHOD_Int32
#undef TYR_VM_METHOD_UInt32
#undef TYR_VM_METHOD_Int64
#undef TYR_VM_METHOD_UInt64
#undef TYR_VM_METHOD_Float
#undef TYR_VM_METHOD_Double
#undef TYR_VM_METHOD_Address
#undef TYR_VM_METHOD_Distance
#undef TYR_VM_METHOD_TypeIndex
#undef TYR_VM_METHOD_ConstantObject
#undef TYR_VM_METHOD_ConstantArray
#undef TYR_VM_METHOD_ShortConstantArray
#undef TYR_VM_METHOD_NativeCall

    // Typed constants in their shortest encoding.
    ExpressionAssembler& pushInt(int32_t value);
    ExpressionAssembler& pushBool(bool value) { return pushInt(value ? 1 : 0); }
    // A string literal: an array of int8, int16 or int32 units (unitSize 1, 2 or 4) of the given
    // element type; the short form when it fits.
    ExpressionAssembler& pushString(uint32_t elementType, const std::u32string& units, size_t unitSize);
    ExpressionAssembler& pushString8(uint32_t elementType, const std::string& bytes);

    // Narrows the reference on top to record member i (the index pushed, then recordMember), or to
    // array element i.
    ExpressionAssembler& member(int32_t index) { return pushInt(index).recordMember(); }
    ExpressionAssembler& element(int32_t index) { return pushInt(index).arrayElement(); }

    // Script functions in the compiled code's convention: the caller pushes a result cell and the
    // arguments (first argument first) and calls; the function enters a frame, where the last
    // argument is local -2, the one before it -3, and the result cell lies below the first one.
    //
    //     e.callFunction(sub, 2, [](auto& a) { a.pushInt(7).pushInt(2); });   // leaves 5
    //     e.function(sub).loadArgument(0, 2).loadArgument(1, 2).subI32().storeResult(2).returnFromFunction();
    ExpressionAssembler& function(Label entry) { return bind(entry).enterFrame(); }
    ExpressionAssembler& loadArgument(uint8_t index, uint8_t argumentCount);
    ExpressionAssembler& storeResult(uint8_t argumentCount);
    ExpressionAssembler& returnFromFunction() { return leaveFrame().ret(); }
    // Pushes the result cell and the arguments, calls, and pops the arguments: the result is left on top.
    ExpressionAssembler& callFunction(Label entry, uint8_t argumentCount,
        const std::function<void(ExpressionAssembler&)>& pushArguments);

    // Calls native function `index` of the table in preset 3 with the convention natives expect:
    // a result cell, the arguments (pushed by pushArguments, first argument first) and a spare top
    // cell; afterwards the top and the arguments are popped, so the result is left on top.
    ExpressionAssembler& callNativeFunction(int32_t index, uint8_t argumentCount,
        const std::function<void(ExpressionAssembler&)>& pushArguments);

private:
    std::unique_ptr<CodeAssembler> m_own;
    CodeAssembler* m_code;
};

}
