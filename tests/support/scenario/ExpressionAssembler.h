#pragma once

#include "tests/support/scenario/CodeAssembler.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tyr::test {

// The script VM's instructions without operands: method name and opcode. Integer forms end in
// I32 / I64, floating ones in F32 / F64; the unsigned and zero-safe integer divisions say so.
#define TYR_VM_PLAIN_OPS(X)                                                                            \
    X(jumpIndirect, 0x0a) X(jumpIfIndirect, 0x0d) X(callIndirect, 0x10) X(ret, 0x11)                  \
    X(addCodeAddress, 0x73) X(codeAddressEqual, 0x74) X(codeAddressNotEqual, 0x75) X(halt, 0xff)      \
    X(pushNull, 0x28) X(pushZero, 0x54)                                                               \
    X(clone, 0x21) X(toReference, 0x23) X(recordMember, 0x24) X(tupleMember, 0x25)                    \
    X(arrayElement, 0x26)                                                                             \
    X(loadI8, 0x30) X(loadI16, 0x31) X(loadI32, 0x32) X(loadI64, 0x33) X(loadU8, 0x34)                \
    X(loadU16, 0x35) X(loadU32, 0x36) X(loadU64, 0x37) X(loadF32, 0x38) X(loadF64, 0x39)              \
    X(loadObject, 0x3a) X(loadReference, 0x3b) X(loadCodeAddress, 0x71)                               \
    X(storeI8, 0x3c) X(storeI16, 0x3d) X(storeI32, 0x3e) X(storeI64, 0x3f) X(storeF32, 0x40)          \
    X(storeF64, 0x41) X(storeObject, 0x42) X(storeReference, 0x43) X(storeCodeAddress, 0x72)          \
    X(copyBlock, 0x44)                                                                                \
    X(dup, 0x50) X(swap, 0x51) X(pop, 0x52) X(enterFrame, 0x56) X(leaveFrame, 0x57)                   \
    X(loadAt, 0x62) X(storeAt, 0x63) X(pushFrameBase, 0x64) X(pushStackSize, 0x65)                    \
    X(concat, 0x5b) X(resize, 0x5c) X(compareArrays, 0x5d) X(arrayLength, 0x5e)                       \
    X(addI32, 0x80) X(addI64, 0x81) X(addF32, 0x82) X(addF64, 0x83)                                   \
    X(subI32, 0x84) X(subI64, 0x85) X(subF32, 0x86) X(subF64, 0x87)                                   \
    X(mulI32, 0x88) X(mulI64, 0x89) X(mulF32, 0x8a) X(mulF64, 0x8b)                                   \
    X(divI32, 0x8c) X(divI64, 0x8d) X(divF32, 0x8e) X(divF64, 0x8f)                                   \
    X(divU32, 0x90) X(divU64, 0x91) X(remI32, 0x92) X(remI64, 0x93) X(remU32, 0x94) X(remU64, 0x95)   \
    X(divOrZeroI32, 0x96) X(divOrZeroI64, 0x97) X(divOrZeroU32, 0x98) X(divOrZeroU64, 0x99)           \
    X(remOrZeroI32, 0x9a) X(remOrZeroI64, 0x9b) X(remOrZeroU32, 0x9c) X(remOrZeroU64, 0x9d)           \
    X(andI32, 0x9e) X(andI64, 0x9f) X(orI32, 0xa0) X(orI64, 0xa1) X(xorI32, 0xa2) X(xorI64, 0xa3)     \
    X(shlI32, 0xa4) X(shlI64, 0xa5) X(sarI32, 0xa6) X(sarI64, 0xa7) X(shrI32, 0xa8) X(shrI64, 0xa9)   \
    X(eqI32, 0xaa) X(eqI64, 0xab) X(eqF32, 0xac) X(eqF64, 0xad) X(eqObject, 0xae) X(eqReference, 0xaf) \
    X(neI32, 0xb0) X(neI64, 0xb1) X(neF32, 0xb2) X(neF64, 0xb3) X(neObject, 0xb4) X(neReference, 0xb5) \
    X(ltI32, 0xb6) X(ltI64, 0xb7) X(ltF32, 0xb8) X(ltF64, 0xb9)                                       \
    X(gtI32, 0xba) X(gtI64, 0xbb) X(gtF32, 0xbc) X(gtF64, 0xbd)                                       \
    X(leI32, 0xbe) X(leI64, 0xbf) X(leF32, 0xc0) X(leF64, 0xc1)                                       \
    X(geI32, 0xc2) X(geI64, 0xc3) X(geF32, 0xc4) X(geF64, 0xc5)                                       \
    X(negI32, 0xc8) X(negI64, 0xc9) X(negF32, 0xca) X(negF64, 0xcb) X(notI32, 0xcc) X(notI64, 0xcd)   \
    X(logicalNotI32, 0xce) X(logicalNotI64, 0xcf) X(logicalNotF32, 0xd0) X(logicalNotF64, 0xd1)       \
    X(logicalNotObject, 0xd2) X(logicalNotReference, 0xd3)                                            \
    X(truthI32, 0xd4) X(truthI64, 0xd5) X(truthF32, 0xd6) X(truthF64, 0xd7)                           \
    X(truthObject, 0xd8) X(truthReference, 0xd9)                                                      \
    X(i64ToI32, 0xda) X(f32ToI32, 0xdb) X(f64ToI32, 0xdc) X(i32ToI64, 0xdd) X(f32ToI64, 0xde)         \
    X(f64ToI64, 0xdf) X(i32ToF32, 0xe0) X(i64ToF32, 0xe1) X(f64ToF32, 0xe2) X(i32ToF64, 0xe3)         \
    X(i64ToF64, 0xe4) X(f32ToF64, 0xe5)

// Assembles script VM bytecode: one method per opcode with its operands, labels for jumps and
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

#define TYR_VM_PLAIN_METHOD(name, opcode) \
    ExpressionAssembler& name() { return op(opcode); }
    TYR_VM_PLAIN_OPS(TYR_VM_PLAIN_METHOD)
#undef TYR_VM_PLAIN_METHOD

    // Control flow. Label forms resolve when finish() runs.
    ExpressionAssembler& jump(Label target);                      // 0x08
    ExpressionAssembler& jump(uint32_t target);                   // 0x08
    ExpressionAssembler& jumpRelative(Label target);              // 0x09
    ExpressionAssembler& jumpRelative(int32_t distance);          // 0x09
    ExpressionAssembler& jumpIf(Label target);                    // 0x0b
    ExpressionAssembler& jumpIf(uint32_t target);                 // 0x0b
    ExpressionAssembler& jumpIfRelative(Label target);            // 0x0c
    ExpressionAssembler& jumpIfRelative(int32_t distance);        // 0x0c
    ExpressionAssembler& call(Label target);                      // 0x0e
    ExpressionAssembler& call(uint32_t target);                   // 0x0e
    ExpressionAssembler& callRelative(Label target);              // 0x0f
    ExpressionAssembler& callRelative(int32_t distance);          // 0x0f
    ExpressionAssembler& pushCodeAddressRelative(Label target);   // 0x12
    ExpressionAssembler& pushCodeAddressRelative(int32_t distance); // 0x12
    ExpressionAssembler& pushCodeAddress(Label target);           // 0x70
    ExpressionAssembler& pushCodeAddress(uint32_t address);       // 0x70
    ExpressionAssembler& callNative(uint8_t preset, int32_t index); // 0xfe

    // Constants, each in the encoding its name gives.
    ExpressionAssembler& pushI8(int8_t value);        // 0x13
    ExpressionAssembler& pushI16(int16_t value);      // 0x14
    ExpressionAssembler& pushI32(int32_t value);      // 0x15
    ExpressionAssembler& pushI64(int64_t value);      // 0x16
    ExpressionAssembler& pushU8(uint8_t value);       // 0x17
    ExpressionAssembler& pushU16(uint16_t value);     // 0x18
    ExpressionAssembler& pushU32(uint32_t value);     // 0x19
    ExpressionAssembler& pushU64(uint64_t value);     // 0x1a
    ExpressionAssembler& pushF32(float value);        // 0x1b
    ExpressionAssembler& pushF64(double value);       // 0x1c
    // A constant object of the type, its bytes laid out by the type.
    ExpressionAssembler& pushConstant(uint32_t typeIndex, const std::vector<uint8_t>& bytes); // 0x1d
    ExpressionAssembler& pushConstantArray(uint32_t elementType, uint32_t count, const std::vector<uint8_t>& bytes); // 0x1e
    ExpressionAssembler& pushShortConstantArray(uint8_t elementType, uint8_t count, const std::vector<uint8_t>& bytes); // 0x7a
    ExpressionAssembler& pushZeros(uint8_t count);    // 0x55

    // Typed constants in their shortest encoding.
    ExpressionAssembler& pushInt(int32_t value);
    ExpressionAssembler& pushBool(bool value) { return pushInt(value ? 1 : 0); }
    // A string literal: an array of int8, int16 or int32 units (unitSize 1, 2 or 4) of the given
    // element type; the short form when it fits.
    ExpressionAssembler& pushString(uint32_t elementType, const std::u32string& units, size_t unitSize);
    ExpressionAssembler& pushString8(uint32_t elementType, const std::string& bytes);

    // Objects and references.
    ExpressionAssembler& newObject(uint32_t typeIndex);           // 0x20
    ExpressionAssembler& newObjectWithReference(uint32_t typeIndex); // 0x78
    ExpressionAssembler& pushPreset(uint8_t preset);              // 0x29
    ExpressionAssembler& presetReference(uint8_t preset);         // 0x2a
    ExpressionAssembler& memberReference(uint8_t member);         // 0x79
    ExpressionAssembler& setMemberFlag(uint8_t member);           // 0x7b
    // Narrows the reference on top to record member i (the index pushed, then 0x24).
    ExpressionAssembler& member(int32_t index) { return pushInt(index).recordMember(); }
    ExpressionAssembler& element(int32_t index) { return pushInt(index).arrayElement(); }

    // Stack, locals and frames.
    ExpressionAssembler& popN(uint8_t count);         // 0x53
    ExpressionAssembler& loadLocal(int8_t offset);    // 0x58
    ExpressionAssembler& storeLocal(int8_t offset);   // 0x59
    ExpressionAssembler& pick(uint8_t depth);         // 0x60
    ExpressionAssembler& poke(uint8_t depth);         // 0x61

    // Arrays.
    ExpressionAssembler& newArray(uint32_t elementType); // 0x5a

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
