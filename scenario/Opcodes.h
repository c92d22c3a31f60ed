#pragma once

// The script VM's instruction set, listed once: the interpreter's dispatch, the set of valid
// opcodes and the test-side assembler are all generated from KETVM_OPCODES.

#include <array>
#include <cstdint>

namespace ketvm {

// How the operands that follow an opcode byte are encoded (little-endian, unaligned).
enum class OperandForm : uint8_t {
    None,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    Address,            // uint32 code address
    Distance,           // int32 distance from the end of the instruction
    TypeIndex,          // uint32 index into the type table
    ConstantObject,     // uint32 type index, then the object's bytes laid out by the type
    ConstantArray,      // uint32 element type, uint32 count, then the elements' bytes
    ShortConstantArray, // uint8 element type, uint8 count, then the elements' bytes
    NativeCall,         // uint8 preset index of the function table, int32 function index
};

// X(name, opcode, operand form). Integer forms end in I32 / I64 (U for the unsigned loads, pushes,
// divisions and remainders), floating ones in F32 / F64. Several opcodes share one behaviour:
// jumpIndirect and ret, pushI32 and pushU32, pushI64 and pushU64, loadI32 and loadU32, loadI64
// and loadU64. Every byte not listed is an invalid opcode.
#define KETVM_OPCODES(X)                                                                           \
    /* Control flow, calls and native calls. */                                                     \
    X(jump, 0x08, Address) X(jumpRelative, 0x09, Distance) X(jumpIndirect, 0x0a, None)              \
    X(jumpIf, 0x0b, Address) X(jumpIfRelative, 0x0c, Distance) X(jumpIfIndirect, 0x0d, None)        \
    X(call, 0x0e, Address) X(callRelative, 0x0f, Distance) X(callIndirect, 0x10, None)              \
    X(ret, 0x11, None) X(pushCodeAddressRelative, 0x12, Distance) X(pushCodeAddress, 0x70, Address) \
    X(addCodeAddress, 0x73, None) X(codeAddressEqual, 0x74, None)                                   \
    X(codeAddressNotEqual, 0x75, None) X(callNative, 0xfe, NativeCall) X(halt, 0xff, None)          \
    /* Constants. */                                                                                \
    X(pushI8, 0x13, Int8) X(pushI16, 0x14, Int16) X(pushI32, 0x15, Int32) X(pushI64, 0x16, Int64)   \
    X(pushU8, 0x17, UInt8) X(pushU16, 0x18, UInt16) X(pushU32, 0x19, UInt32)                        \
    X(pushU64, 0x1a, UInt64) X(pushF32, 0x1b, Float) X(pushF64, 0x1c, Double)                       \
    X(pushConstant, 0x1d, ConstantObject) X(pushConstantArray, 0x1e, ConstantArray)                 \
    X(pushShortConstantArray, 0x7a, ShortConstantArray) X(pushNull, 0x28, None)                     \
    X(pushZero, 0x54, None) X(pushZeros, 0x55, UInt8)                                               \
    /* Objects, references, loads and stores. */                                                    \
    X(newObject, 0x20, TypeIndex) X(newObjectWithReference, 0x78, TypeIndex) X(clone, 0x21, None)   \
    X(toReference, 0x23, None) X(recordMember, 0x24, None) X(tupleMember, 0x25, None)               \
    X(arrayElement, 0x26, None) X(pushPreset, 0x29, UInt8) X(presetReference, 0x2a, UInt8)          \
    X(memberReference, 0x79, UInt8) X(setMemberFlag, 0x7b, UInt8)                                   \
    X(loadI8, 0x30, None) X(loadI16, 0x31, None) X(loadI32, 0x32, None) X(loadI64, 0x33, None)      \
    X(loadU8, 0x34, None) X(loadU16, 0x35, None) X(loadU32, 0x36, None) X(loadU64, 0x37, None)      \
    X(loadF32, 0x38, None) X(loadF64, 0x39, None) X(loadObject, 0x3a, None)                         \
    X(loadReference, 0x3b, None) X(loadCodeAddress, 0x71, None)                                     \
    X(storeI8, 0x3c, None) X(storeI16, 0x3d, None) X(storeI32, 0x3e, None) X(storeI64, 0x3f, None)  \
    X(storeF32, 0x40, None) X(storeF64, 0x41, None) X(storeObject, 0x42, None)                      \
    X(storeReference, 0x43, None) X(storeCodeAddress, 0x72, None) X(copyBlock, 0x44, None)          \
    /* Stack, locals and frames. */                                                                 \
    X(dup, 0x50, None) X(swap, 0x51, None) X(pop, 0x52, None) X(popN, 0x53, UInt8)                  \
    X(enterFrame, 0x56, None) X(leaveFrame, 0x57, None) X(loadLocal, 0x58, Int8)                    \
    X(storeLocal, 0x59, Int8) X(pick, 0x60, UInt8) X(poke, 0x61, UInt8) X(loadAt, 0x62, None)       \
    X(storeAt, 0x63, None) X(pushFrameBase, 0x64, None) X(pushStackSize, 0x65, None)                \
    /* Arrays and strings. */                                                                       \
    X(newArray, 0x5a, TypeIndex) X(concat, 0x5b, None) X(resize, 0x5c, None)                        \
    X(compareArrays, 0x5d, None) X(arrayLength, 0x5e, None)                                         \
    /* Arithmetic, bitwise operations and shifts. */                                                \
    X(addI32, 0x80, None) X(addI64, 0x81, None) X(addF32, 0x82, None) X(addF64, 0x83, None)         \
    X(subI32, 0x84, None) X(subI64, 0x85, None) X(subF32, 0x86, None) X(subF64, 0x87, None)         \
    X(mulI32, 0x88, None) X(mulI64, 0x89, None) X(mulF32, 0x8a, None) X(mulF64, 0x8b, None)         \
    X(divI32, 0x8c, None) X(divI64, 0x8d, None) X(divF32, 0x8e, None) X(divF64, 0x8f, None)         \
    X(divU32, 0x90, None) X(divU64, 0x91, None) X(remI32, 0x92, None) X(remI64, 0x93, None)         \
    X(remU32, 0x94, None) X(remU64, 0x95, None)                                                     \
    X(divOrZeroI32, 0x96, None) X(divOrZeroI64, 0x97, None) X(divOrZeroU32, 0x98, None)             \
    X(divOrZeroU64, 0x99, None) X(remOrZeroI32, 0x9a, None) X(remOrZeroI64, 0x9b, None)             \
    X(remOrZeroU32, 0x9c, None) X(remOrZeroU64, 0x9d, None)                                         \
    X(andI32, 0x9e, None) X(andI64, 0x9f, None) X(orI32, 0xa0, None) X(orI64, 0xa1, None)           \
    X(xorI32, 0xa2, None) X(xorI64, 0xa3, None) X(shlI32, 0xa4, None) X(shlI64, 0xa5, None)         \
    X(sarI32, 0xa6, None) X(sarI64, 0xa7, None) X(shrI32, 0xa8, None) X(shrI64, 0xa9, None)         \
    /* Comparisons. */                                                                              \
    X(eqI32, 0xaa, None) X(eqI64, 0xab, None) X(eqF32, 0xac, None) X(eqF64, 0xad, None)             \
    X(eqObject, 0xae, None) X(eqReference, 0xaf, None)                                              \
    X(neI32, 0xb0, None) X(neI64, 0xb1, None) X(neF32, 0xb2, None) X(neF64, 0xb3, None)             \
    X(neObject, 0xb4, None) X(neReference, 0xb5, None)                                              \
    X(ltI32, 0xb6, None) X(ltI64, 0xb7, None) X(ltF32, 0xb8, None) X(ltF64, 0xb9, None)             \
    X(gtI32, 0xba, None) X(gtI64, 0xbb, None) X(gtF32, 0xbc, None) X(gtF64, 0xbd, None)             \
    X(leI32, 0xbe, None) X(leI64, 0xbf, None) X(leF32, 0xc0, None) X(leF64, 0xc1, None)             \
    X(geI32, 0xc2, None) X(geI64, 0xc3, None) X(geF32, 0xc4, None) X(geF64, 0xc5, None)             \
    /* Negation, complement, logical tests and conversions. */                                      \
    X(negI32, 0xc8, None) X(negI64, 0xc9, None) X(negF32, 0xca, None) X(negF64, 0xcb, None)         \
    X(notI32, 0xcc, None) X(notI64, 0xcd, None)                                                     \
    X(logicalNotI32, 0xce, None) X(logicalNotI64, 0xcf, None) X(logicalNotF32, 0xd0, None)          \
    X(logicalNotF64, 0xd1, None) X(logicalNotObject, 0xd2, None) X(logicalNotReference, 0xd3, None) \
    X(truthI32, 0xd4, None) X(truthI64, 0xd5, None) X(truthF32, 0xd6, None) X(truthF64, 0xd7, None) \
    X(truthObject, 0xd8, None) X(truthReference, 0xd9, None)                                        \
    X(i64ToI32, 0xda, None) X(f32ToI32, 0xdb, None) X(f64ToI32, 0xdc, None)                         \
    X(i32ToI64, 0xdd, None) X(f32ToI64, 0xde, None) X(f64ToI64, 0xdf, None)                         \
    X(i32ToF32, 0xe0, None) X(i64ToF32, 0xe1, None) X(f64ToF32, 0xe2, None)                         \
    X(i32ToF64, 0xe3, None) X(i64ToF64, 0xe4, None) X(f32ToF64, 0xe5, None)

enum class Opcode : uint8_t {
#define KETVM_OPCODE_ENUM(name, value, form) name = value,
    KETVM_OPCODES(KETVM_OPCODE_ENUM)
#undef KETVM_OPCODE_ENUM
};

// What the list says about one opcode byte; `name` is null for an invalid opcode.
struct OpcodeInfo {
    const char* name = nullptr;
    OperandForm form = OperandForm::None;
};

inline constexpr std::array<OpcodeInfo, 256> kOpcodeTable = [] {
    std::array<OpcodeInfo, 256> table {};
#define KETVM_OPCODE_INFO(name, value, form) table[value] = OpcodeInfo { #name, OperandForm::form };
    KETVM_OPCODES(KETVM_OPCODE_INFO)
#undef KETVM_OPCODE_INFO
    return table;
}();

// The number of opcodes in the list; no two of them share a byte.
inline constexpr int kOpcodeCount = 0
#define KETVM_OPCODE_ONE(name, value, form) +1
    KETVM_OPCODES(KETVM_OPCODE_ONE)
#undef KETVM_OPCODE_ONE
    ;
static_assert([] {
    int valid = 0;
    for (const OpcodeInfo& info : kOpcodeTable)
        valid += info.name != nullptr;
    return valid == kOpcodeCount;
}(), "two opcodes of the list share a byte");

constexpr bool isValidOpcode(uint8_t byte)
{
    return kOpcodeTable[byte].name != nullptr;
}

constexpr uint8_t opcodeByte(Opcode op)
{
    return static_cast<uint8_t>(op);
}

}
