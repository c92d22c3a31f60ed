/*
 * Exercises the VM core: which opcodes exist, how the reader walks the instruction stream and its
 * operands, immediate and constant pushes, stack and frame instructions, jumps, calls and native
 * calls, and the reference counts kept by stack cells and by the retain and destroy walks over
 * typed memory. Most tests assemble a program, run it through VmRunner or the expectVmCases table,
 * and compare the printed stack or the error text; a failed run keeps the stack it had built. The
 * calling tests depend on calls pushing their return address as a code cell and on enterFrame
 * saving the old frame base in an int32 cell.
 */
#include "scenario/ArrayType.h"
#include "scenario/ExecutionContext.h"
#include "scenario/NativeDispatcher.h"
#include "scenario/Opcodes.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TypeManager.h"
#include "tests/scenario/VmTestCases.h"

#include <set>

using namespace ketvm;
using namespace tyr::test;

namespace {

using E = ExpressionAssembler;

// Indices of primitive types in the runner's type table, passed as element-type operands of the
// constant-array instructions; the records that ConstantObjectsAndArrays adds get 9 and 10.
constexpr uint32_t kInt8 = 0, kInt16 = 1, kInt32 = 2, kInt64 = 3, kObjectRef = 6, kCodeAddress = 8;

TypePtr prim(PrimitiveKind kind)
{
    return makePrimitiveType(kind);
}

}

// The invalid set has 8 + 8 + 5 + 11 + 10 + 4 + 24 = 70 opcodes, leaving 186 assigned. Each opcode
// runs alone as a one-byte program; a valid one then halts or fails some other way, so only the
// invalid ones may report the invalid-opcode text.
TEST(VmCoreTest, UnassignedOpcodesAreInvalid)
{
    std::set<int> invalid;
    for (int op = 0x00; op <= 0x07; ++op)
        invalid.insert(op);
    for (int op : { 0x1f, 0x22, 0x27, 0x5f, 0x76, 0x77, 0xc6, 0xc7 })
        invalid.insert(op);
    for (auto [from, to] : { std::pair { 0x2b, 0x2f }, { 0x45, 0x4f }, { 0x66, 0x6f }, { 0x7c, 0x7f }, { 0xe6, 0xfd } }) {
        for (int op = from; op <= to; ++op)
            invalid.insert(op);
    }
    ASSERT_EQ(invalid.size(), 70u);
    EXPECT_EQ(kOpcodeCount, 256 - 70);
    for (int op = 0; op < 256; ++op) {
        VmRunner vm;
        std::string error = vm.run({ static_cast<uint8_t>(op) });
        EXPECT_EQ(error == "Invalid opecode.", invalid.count(op) == 1) << "opcode " << op << ": " << error;
        // The opcode list that the interpreter and the assembler are generated from.
        EXPECT_EQ(isValidOpcode(static_cast<uint8_t>(op)), invalid.count(op) == 0) << "opcode " << op;
    }
}

TEST(VmCoreTest, RunningOffTheCodeOverruns)
{
    // The second argument of run is the start position, so starting at 2 on a two-byte program
    // overruns at once. Running off the end keeps the stack already built: two pushZero opcodes
    // leave two zeros.
    VmRunner vm;
    EXPECT_EQ(vm.run({}), "Instruction buffer overrun.");
    EXPECT_EQ(vm.run({ 0x54, 0xff }, 2), "Instruction buffer overrun.");
    EXPECT_EQ(vm.run({ 0x54, 0xff }, 1000), "Instruction buffer overrun."); // clamped to the end
    EXPECT_EQ(vm.run({ 0x54, 0x54 }), "Instruction buffer overrun.");
    EXPECT_EQ(vm.stack(), "i32:0 i32:0");
    EXPECT_EQ(vm.run({ 0x15, 0x01, 0x02 }), "Instruction buffer overrun."); // operand cut
    EXPECT_EQ(vm.stack(), "");
    EXPECT_EQ(vm.position(), 1u); // the reader stays where the failure happened
    // 0x20 reads its four-byte type index, 99, before checking it, so the position after the
    // failure is 6, past the operand, unlike the cut operand above, which leaves the reader just
    // past its opcode.
    EXPECT_EQ(vm.run({ 0x54, 0x20, 99, 0, 0, 0 }), "Invalid type index.");
    EXPECT_EQ(vm.position(), 6u);
    // A halt stops with the reader just past the 0xff, at 2, and the final push never runs.
    EXPECT_EQ(vm.run({ 0x54, 0xff, 0x54 }), "");
    EXPECT_EQ(vm.position(), 2u);
}

TEST(VmCoreTest, ImmediatePushes)
{
    // 0x13 and 0x14 sign-extend an 8- or 16-bit operand to int32 and 0x17 and 0x18 zero-extend it,
    // so 0xff gives -1 and 255. 0x19 and 0x1a keep the bit pattern, so an all-ones unsigned value
    // reads back as -1. 0x55 pushes as many int32 zeros as its operand says, none for 0.
    expectVmCases({
        { "0x13 sign-extends", [](E& e) { e.op(0x13).u8(0xff); }, "i32:-1" },
        { "0x17 zero-extends", [](E& e) { e.op(0x17).u8(0xff); }, "i32:255" },
        { "0x14 sign-extends", [](E& e) { e.op(0x14).u16(0x8000); }, "i32:-32768" },
        { "0x18 zero-extends", [](E& e) { e.op(0x18).u16(0x8000); }, "i32:32768" },
        { "0x15", [](E& e) { e.pushI32(-123456789); }, "i32:-123456789" },
        { "0x19 same bits", [](E& e) { e.pushU32(0xffffffff); }, "i32:-1" },
        { "0x16", [](E& e) { e.pushI64(-5000000000); }, "i64:-5000000000" },
        { "0x1a same bits", [](E& e) { e.pushU64(0xffffffffffffffff); }, "i64:-1" },
        { "0x1b", [](E& e) { e.pushF32(1.5f); }, "f32:1.5" },
        { "0x1c", [](E& e) { e.pushF64(-2.25); }, "f64:-2.25" },
        { "0x28", [](E& e) { e.pushNull(); }, "obj:null" },
        { "0x54", [](E& e) { e.pushZero(); }, "i32:0" },
        { "0x55 0", [](E& e) { e.pushZeros(0); }, "" },
        { "0x55 3", [](E& e) { e.pushZeros(3); }, "i32:0 i32:0 i32:0" },
        { "0x70", [](E& e) { e.pushCodeAddress(uint32_t { 4000000000 }); }, "code:4000000000" },
    });

    VmRunner vm;
    // The count of 0x55 is one byte, so 255 is the most one instruction pushes.
    EXPECT_EQ(vm.run(E().pushZeros(255).halt().finish()), "");
    EXPECT_EQ(vm.context().size(), 255u);
}

TEST(VmCoreTest, ConstantObjectsAndArrays)
{
    // Adds two record types after the primitives: one with int8, int32 and code-address members,
    // and one holding a single object reference.
    auto types = [](VmRunner& vm) {
        auto record = std::make_shared<RecordType>(std::vector<RecordType::Member> {
            { "a", prim(PrimitiveKind::Int8) }, { "b", prim(PrimitiveKind::Int32) }, { "c", prim(PrimitiveKind::CodeAddress) } });
        vm.addType(record); // 9
        vm.addType(std::make_shared<RecordType>(std::vector<RecordType::Member> { { "o", prim(PrimitiveKind::ObjectRef) } })); // 10
    };
    // Array elements are little-endian, so int16 bytes ff ff read as -1. Elements whose bytes
    // exceed the rest of the stream report an overrun; 0xffffffff eight-byte object references
    // report Object is too large before the element kind is refused. Object references, alone or
    // inside a record, cannot come from the stream, though an empty array of them can.
    expectVmCases({
        { "0x1d reads the record's bytes in order",
            [](E& e) {
                // The record is packed in member order and read little-endian: a is byte 0, 0x7f =
                // 127; b is bytes 1 to 4, 0x04030201 = 67305985; c is bytes 5 to 8, 0x40302010 =
                // 1076895760. pushI8 pushes 9 as an int32.
                e.pushConstant(9, { 0x7f, 0x01, 0x02, 0x03, 0x04, 0x10, 0x20, 0x30, 0x40 }).pushI8(9);
                // pick counts from the top, which grows by one per line, so picks 1, 2 and 3 each
                // reach the constant object at the bottom.
                e.pick(1).toReference().member(0).loadI8();
                e.pick(2).toReference().member(1).loadI32();
                e.pick(3).toReference().member(2).loadCodeAddress();
            },
            "obj i32:9 i32:127 i32:67305985 code:1076895760" },
        { "0x1e with count 0 is an empty array", [](E& e) { e.pushConstantArray(kInt32, 0, {}).arrayLength(); }, "i32:0" },
        { "0x7a int16 x 3", [](E& e) { e.pushShortConstantArray(kInt16, 3, { 1, 0, 0xff, 0xff, 3, 0 }).toReference().element(1).loadI16(); }, "i32:-1" },
        { "0x1e int32 x 2", [](E& e) { e.pushConstantArray(kInt32, 2, { 1, 0, 0, 0, 2, 0, 0, 0 }).toReference().element(1).loadI32(); }, "i32:2" },
        { "empty array of object references", [](E& e) { e.pushConstantArray(kObjectRef, 0, {}).arrayLength(); }, "i32:0" },
        { "object references cannot be constants", [](E& e) { e.pushConstantArray(kObjectRef, 1, std::vector<uint8_t>(8)); }, "",
            "Cannot read a object reference from a instruction stream." },
        { "record holding a reference", [](E& e) { e.pushConstant(10, {}); }, "", "Cannot read a object reference from a instruction stream." },
        { "type index", [](E& e) { e.pushConstant(11, {}); }, "", "Invalid type index." },
        { "element type index", [](E& e) { e.pushShortConstantArray(200, 0, {}); }, "", "Invalid type index." },
        { "elements cut by the end", [](E& e) { e.pushConstantArray(kInt8, 0x7fffffff, { 1, 2, 3 }); }, "", "Instruction buffer overrun." },
        { "array beyond 32 bits", [](E& e) { e.pushConstantArray(kObjectRef, 0xffffffff, {}); }, "", "Object is too large." },
        { "record cut", [](E& e) { e.pushConstant(9, { 1, 2 }); }, "", "Instruction buffer overrun." },
    }, types);
}

TEST(VmCoreTest, StackPrimitives)
{
    // pick n copies the cell n below the top, and poke n pops a value into the cell n below the
    // new top. loadAt pops an index counted from the bottom and pushes that cell's value as it was
    // before the pop, so an index naming its own cell gives itself back. storeAt pops a value and
    // an index and writes that cell, which may be the popped index cell, as the row leaving only 7
    // shows.
    expectVmCases({
        { "dup", [](E& e) { e.pushInt(1).pushInt(2).dup(); }, "i32:1 i32:2 i32:2" },
        { "swap", [](E& e) { e.pushInt(1).pushInt(2).swap(); }, "i32:2 i32:1" },
        { "pop", [](E& e) { e.pushInt(1).pushInt(2).pop(); }, "i32:1" },
        { "popN", [](E& e) { e.pushInt(1).pushInt(2).pushInt(3).popN(2); }, "i32:1" },
        { "popN 0 on empty", [](E& e) { e.popN(0); }, "" },
        { "pick 0 is dup", [](E& e) { e.pushInt(1).pushInt(2).pick(0); }, "i32:1 i32:2 i32:2" },
        { "pick 1", [](E& e) { e.pushInt(1).pushInt(2).pick(1); }, "i32:1 i32:2 i32:1" },
        { "poke 0 on a, b, v", [](E& e) { e.pushInt(1).pushInt(2).pushInt(3).poke(0); }, "i32:1 i32:3" },
        { "poke 1", [](E& e) { e.pushInt(1).pushInt(2).pushInt(3).poke(1); }, "i32:3 i32:2" },
        { "load by index", [](E& e) { e.pushInt(7).pushInt(8).pushInt(0).loadAt(); }, "i32:7 i32:8 i32:7" },
        { "load by own index", [](E& e) { e.pushInt(7).pushInt(1).loadAt(); }, "i32:7 i32:1" },
        { "store by index", [](E& e) { e.pushInt(7).pushInt(8).pushInt(0).pushI64(9).storeAt(); }, "i64:9 i32:8" },
        { "store into the index cell", [](E& e) { e.pushInt(7).pushInt(1).pushInt(5).storeAt(); }, "i32:7" },
        { "stack size", [](E& e) { e.pushZeros(3).pushStackSize(); }, "i32:0 i32:0 i32:0 i32:3" },
        { "pop empty", [](E& e) { e.pop(); }, "", "Stack empty." },
        { "popN short", [](E& e) { e.pushInt(1).popN(2); }, "", "Short stack size." },
        { "dup empty", [](E& e) { e.dup(); }, "", "Short stack size." },
        { "swap one", [](E& e) { e.pushInt(1).swap(); }, "", "Short stack size." },
        { "pick past the bottom", [](E& e) { e.pushInt(1).pick(1); }, "", "Out of stack index range." },
        { "poke past the bottom", [](E& e) { e.pushInt(1).poke(0); }, "", "Out of stack index range." },
        { "poke on empty", [](E& e) { e.poke(0); }, "", "Out of stack index range." },
        { "load by index past the top", [](E& e) { e.pushInt(1).loadAt(); }, "", "Out of stack index range." },
        { "load by negative index", [](E& e) { e.pushInt(-1).loadAt(); }, "", "Out of stack index range." },
        { "load by index of a float", [](E& e) { e.pushF32(0).loadAt(); }, "", "Type mismatch." },
        { "load by index on empty", [](E& e) { e.loadAt(); }, "", "Short stack size." },
        { "store by index of a float", [](E& e) { e.pushF32(0).pushInt(1).storeAt(); }, "", "Type mismatch." },
        { "store by index short", [](E& e) { e.pushInt(0).storeAt(); }, "", "Short stack size." },
    });

    VmRunner vm;
    EXPECT_EQ(vm.run(E().pushInt(1).pushInt(2).popN(3).finish()), "Short stack size.");
    EXPECT_EQ(vm.stack(), "i32:1 i32:2"); // nothing removed
}

TEST(VmCoreTest, LocalFrames)
{
    // enterFrame pushes the old frame base as int32 and sets the base to that cell's index, so
    // with three cells below it the base is 3. loadLocal k and storeLocal k address base + k; in
    // the locals row the stack is 5 then the saved 0 at base 1, so local -1 is 5 and local 0 the
    // saved base. leaveFrame drops the saved cell and all above it and restores the base it held;
    // it fails when the stack is below the base, the saved cell is not int32, or the restored base
    // is negative.
    expectVmCases({
        { "enter on empty", [](E& e) { e.enterFrame().pushFrameBase(); }, "i32:0 i32:0" },
        { "enter and leave", [](E& e) { e.enterFrame().leaveFrame().pushFrameBase().pushStackSize(); }, "i32:0 i32:1" },
        { "frame base after enter on 3 cells", [](E& e) { e.pushZeros(3).enterFrame().pushFrameBase(); }, "i32:0 i32:0 i32:0 i32:0 i32:3" },
        { "nested frames restore base and size",
            [](E& e) { e.pushInt(9).enterFrame().pushInt(1).enterFrame().pushInt(2).pushInt(3).leaveFrame().leaveFrame().pushFrameBase(); },
            "i32:9 i32:0" },
        { "locals", [](E& e) { e.pushInt(5).enterFrame().pushZero().loadLocal(-1).storeLocal(1).loadLocal(1).loadLocal(0); },
            "i32:5 i32:0 i32:5 i32:5 i32:0" },
        { "store into the top itself", [](E& e) { e.enterFrame().pushInt(4).storeLocal(1); }, "i32:0" },
        { "leave below the base", [](E& e) { e.pushZeros(2).enterFrame().popN(2).leaveFrame(); }, "", "Local Frame Underflow." },
        { "saved base of another tag", [](E& e) { e.enterFrame().pushF32(1).storeLocal(0).pushInt(1).leaveFrame(); }, "", "Type mismatch." },
        { "negative saved base", [](E& e) { e.pushInt(-3).enterFrame().pushInt(-3).storeLocal(0).leaveFrame().leaveFrame(); }, "",
            "Local Frame Underflow." },
        { "local past the top", [](E& e) { e.enterFrame().loadLocal(1); }, "", "Out of stack index range." },
        { "local below the bottom", [](E& e) { e.enterFrame().loadLocal(-1); }, "", "Out of stack index range." },
        { "store local on empty", [](E& e) { e.storeLocal(0); }, "", "Out of stack index range." },
    });
}

TEST(VmCoreTest, JumpsAndCodeAddresses)
{
    // Conditional jumps pop their condition and jump on any nonzero value; the indirect forms also
    // pop the code address. Adding an int32 to a code address wraps modulo 2 to the 32, so 10 - 20
    // gives 4294967286, and two code addresses cannot be added.
    expectVmCases({
        { "absolute", [](E& e) { auto l = e.newLabel(); e.jump(l).pushInt(1).bind(l).pushInt(2); }, "i32:2" },
        { "relative 0", [](E& e) { e.jumpRelative(0).pushInt(1); }, "i32:1" },
        { "relative to its own opcode",
            [](E& e) { e.pushInt(0).pushInt(1).jumpIfRelative(-5).pushInt(7); }, "i32:7" },
        { "indirect", [](E& e) { auto l = e.newLabel(); e.pushCodeAddress(l).jumpIndirect().pushInt(1).bind(l).pushInt(2); }, "i32:2" },
        { "conditional not taken pops", [](E& e) { auto l = e.newLabel(); e.pushInt(0).jumpIf(l).pushInt(1).bind(l); }, "i32:1" },
        { "conditional taken on -1", [](E& e) { auto l = e.newLabel(); e.pushInt(-1).jumpIf(l).pushInt(1).bind(l); }, "" },
        { "conditional relative", [](E& e) { auto l = e.newLabel(); e.pushInt(3).jumpIfRelative(l).pushInt(1).bind(l); }, "" },
        { "conditional indirect pops both", [](E& e) { auto l = e.newLabel(); e.pushInt(0).pushCodeAddress(l).jumpIfIndirect().pushInt(1).bind(l); }, "i32:1" },
        { "0x12 at 100 relative to after its operand",
            [](E& e) {
                for (int i = 0; i < 50; ++i)
                    e.pushZero().pop();
                // Fifty one-byte pushZero and pop pairs put 0x12 at 100; its four-byte operand
                // ends at 105, and 105 - 10 = 95.
                e.pushCodeAddressRelative(-10);
            },
            "code:95" },
        { "0x73 wraps", [](E& e) { e.pushCodeAddress(uint32_t { 10 }).pushInt(-20).addCodeAddress(); }, "code:4294967286" },
        { "0x74", [](E& e) { e.pushCodeAddress(uint32_t { 3 }).pushCodeAddress(uint32_t { 3 }).codeAddressEqual(); }, "i32:1" },
        { "0x75", [](E& e) { e.pushCodeAddress(uint32_t { 3 }).pushCodeAddress(uint32_t { 3 }).codeAddressNotEqual(); }, "i32:0" },
        { "0x73 tags", [](E& e) { e.pushCodeAddress(uint32_t { 3 }).pushCodeAddress(uint32_t { 3 }).addCodeAddress(); }, "", "Type mismatch." },
        { "0x74 short", [](E& e) { e.pushCodeAddress(uint32_t { 3 }).codeAddressEqual(); }, "", "Short stack size." },
        { "indirect on an int", [](E& e) { e.pushInt(3).jumpIndirect(); }, "", "Type mismatch." },
        { "return on empty", [](E& e) { e.ret(); }, "", "Short stack size." },
        { "conditional on a float", [](E& e) { e.pushF32(1).jumpIf(uint32_t { 0 }); }, "", "Type mismatch." },
        { "conditional on empty", [](E& e) { e.jumpIf(uint32_t { 0 }); }, "", "Short stack size." },
        { "jump to the end", [](E& e) { e.jump(uint32_t { 6 }); }, "", "Instruction buffer overrun." },
        { "jump before the start lands on the end", [](E& e) { e.jumpRelative(-100); }, "", "Instruction buffer overrun." },
    });
}

TEST(VmCoreTest, CallsPushTheirReturnAddress)
{
    // call at 100 with target 200 pushes 105; the callee's return continues there.
    E e;
    auto callee = e.newLabel();
    e.pushZeros(50).popN(50); // 100 bytes of no effect: 0x55 n is 2 bytes
    for (int i = 0; i < 48; ++i)
        e.pushZero().pop();
    ASSERT_EQ(e.position(), 100u);
    // call is five bytes at 100, so it pushes 105 and jumps; the halts pad the code out to the
    // callee at 200.
    e.call(callee).pushInt(1).halt();
    while (e.position() < 200)
        e.halt();
    // dup copies the return address, so ret consumes one copy and the other stays below the i32:1
    // pushed at 105.
    e.bind(callee).dup().pushFrameBase().pop().ret();
    VmRunner vm;
    ASSERT_EQ(vm.run(e.finish()), "");
    EXPECT_EQ(vm.stack(), "code:105 i32:1");

    E indirect;
    auto target = indirect.newLabel();
    // pushCodeAddress takes five bytes and callIndirect one, so the return address is 6; the
    // target it popped is gone from the stack.
    indirect.pushCodeAddress(target).callIndirect().halt().bind(target).halt();
    ASSERT_EQ(vm.run(indirect.finish()), "");
    EXPECT_EQ(vm.stack(), "code:6");

    E relative;
    auto after = relative.newLabel();
    // callRelative is five bytes, so it pushes 5 and lands on the label bound right after it.
    relative.callRelative(after).bind(after).halt();
    ASSERT_EQ(vm.run(relative.finish()), "");
    EXPECT_EQ(vm.stack(), "code:5");
}

TEST(VmCoreTest, RecursiveFunctionWithFrames)
{
    // fact(n): the caller pushes a result cell and n, calls, and pops n.
    E e;
    auto fact = e.newLabel();
    auto base = e.newLabel();
    e.pushZero().pushInt(10).call(fact).pop().halt();
    // In the frame of fact the stack reads result, n, return address, saved base, with the base at
    // the saved cell, so n is local -2 and the result cell local -3.
    e.bind(fact).enterFrame();
    e.loadLocal(-2).pushInt(1).leI32().jumpIf(base);
    // The inner call's result cell stays after its argument is popped and becomes the left operand
    // of mulI32 with n.
    e.pushZero().loadLocal(-2).pushInt(1).subI32().call(fact).pop();
    // leaveFrame removes the saved base, leaving the return address on top for ret.
    e.loadLocal(-2).mulI32().storeLocal(-3).leaveFrame().ret();
    e.bind(base).pushInt(1).storeLocal(-3).leaveFrame().ret();
    VmRunner vm;
    ASSERT_EQ(vm.run(e.finish()), "");
    EXPECT_EQ(vm.stack(), "i32:3628800");
    // Every frame was left, so the base is back at 0 and 10! = 3628800 is alone on the stack.
    EXPECT_EQ(vm.context().frameBase(), 0);
}

TEST(VmCoreTest, FunctionHelpersFollowTheCallingConvention)
{
    E e;
    auto sub = e.newLabel();
    // The three arguments 7, 2 and 10 go above the caller's -1; the expected stack shows them
    // replaced by a single result, (7 - 2) * 10 = 50, with -1 untouched. loadArgument and
    // storeResult take the argument count, 3, along with the index.
    e.pushInt(-1).callFunction(sub, 3, [](E& a) { a.pushInt(7).pushInt(2).pushInt(10); }).halt();
    e.function(sub).loadArgument(0, 3).loadArgument(1, 3).subI32().loadArgument(2, 3).mulI32().storeResult(3).returnFromFunction();
    VmRunner vm;
    ASSERT_EQ(vm.run(e.finish()), "");
    EXPECT_EQ(vm.stack(), "i32:-1 i32:50");
}

TEST(VmCoreTest, HaltInsideAFunctionKeepsTheStack)
{
    E e;
    auto f = e.newLabel();
    // pushInt(1) takes two bytes here, as code:7 shows with the five-byte call at 2. halt inside
    // the callee stops with its return address and saved base 0 still on the stack, so pushInt(99)
    // never runs.
    e.pushInt(1).call(f).pushInt(99).halt();
    e.bind(f).enterFrame().pushInt(2).halt();
    VmRunner vm;
    ASSERT_EQ(vm.run(e.finish()), "");
    EXPECT_EQ(vm.stack(), "i32:1 code:7 i32:0 i32:2");
    EXPECT_TRUE(vm.context().halted());
}

namespace {

// Natives by handle: fun 1 adds the two int32 arguments; any other handle names nothing.
class FakeNatives : public NativeDispatcher {
public:
    // Records every call, even one that then throws, so the test can see the handle and data taken
    // from the table. Only handle 1 works: it needs four cells, reads int32 a and b at two and one
    // below the top, and writes a + b + data into the cell below a, leaving the top and the
    // operands in place; with four zeros and data 100 the bottom becomes 100.
    void callNative(ExecutionContext& context, uint64_t fun, uint64_t data) override
    {
        calls.push_back({ fun, data });
        if (fun != 1)
            throw VMException("Invalid native function call.");
        if (context.size() < 4)
            throw VMException("Short stack size.");
        uint32_t top = context.size() - 1;
        Value& a = context.cellAt(top - 2);
        Value& b = context.cellAt(top - 1);
        if (a.tag != ValueTag::Int32 || b.tag != ValueTag::Int32)
            throw VMException("Type mismatch.");
        Value result = Value::makeInt32(a.i32 + b.i32 + static_cast<int32_t>(data));
        Value::assign(context.cellAt(top - 3), result);
    }

    std::vector<std::pair<uint64_t, uint64_t>> calls;
};

// A native table: an array of records {int64 fun, int64 data}.
ObjectRef nativeTable(const std::vector<std::pair<int64_t, int64_t>>& entries)
{
    // Each table element is a record of two int64 members, fun and data, filled in entry order.
    auto entry = std::make_shared<RecordType>(std::vector<RecordType::Member> {
        { "fun", prim(PrimitiveKind::Int64) }, { "data", prim(PrimitiveKind::Int64) } });
    ObjectRef table = ObjectRef::adopt(Object::create(makeArrayType(entry, static_cast<uint32_t>(entries.size()))));
    for (size_t i = 0; i < entries.size(); ++i) {
        // A fresh reference per element, since selecting an element or member moves the reference
        // itself; fun copies it before member 1 is chosen.
        Reference place = Reference::toObject(table);
        place.selectArrayElement(static_cast<uint32_t>(i));
        Reference fun = place;
        fun.selectRecordMember(0);
        fun.asInt64().set(entries[i].first);
        place.selectRecordMember(1);
        place.asInt64().set(entries[i].second);
    }
    return table;
}

}

TEST(VmCoreTest, NativeCalls)
{
    FakeNatives natives;
    auto setUp = [&](VmRunner& vm) {
        vm.setNativeDispatcher(&natives);
        vm.setPreset(3, nativeTable({ { 1, 100 }, { 0, 5 }, { 7, 0 } }));
        vm.setPreset(1, ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int32))));
    };
    // Table index 1 holds handle 0 and index 2 handle 7, and the fake accepts only 1, so both
    // fail. The operands of callNative are a preset index and a table index: preset 2 was never
    // set and is null, preset 4 is rejected, and preset 1 holds an int32 rather than an array. In
    // the first row 20 + 3 + 100 = 123 lands above the -1.
    expectVmCases({
        { "result below the first argument",
            [](E& e) { e.pushInt(-1).callNativeFunction(0, 2, [](E& a) { a.pushInt(20).pushInt(3); }); }, "i32:-1 i32:123" },
        { "the VM leaves the stack as the native left it", [](E& e) { e.pushZeros(4).callNative(3, 0); }, "i32:100 i32:0 i32:0 i32:0" },
        { "empty entry", [](E& e) { e.pushZeros(4).callNative(3, 1); }, "", "Invalid native function call." },
        { "handle naming nothing", [](E& e) { e.pushZeros(4).callNative(3, 2); }, "", "Invalid native function call." },
        { "index past the table", [](E& e) { e.callNative(3, 3); }, "", "Array index out of range." },
        { "negative index", [](E& e) { e.callNative(3, -1); }, "", "Array index out of range." },
        { "preset 4", [](E& e) { e.callNative(4, 0); }, "", "Invalid preset object index." },
        { "null preset", [](E& e) { e.callNative(2, 0); }, "", "Null object reference." },
        { "not an array", [](E& e) { e.callNative(1, 0); }, "", "Not composition type." },
        { "native's own failure", [](E& e) { e.pushZero().pushF32(1).pushZero().pushZero().callNative(3, 0); }, "", "Type mismatch." },
    }, setUp);
    // The first call made, by the first row, used handle 1 and data 100 from table entry 0.
    EXPECT_EQ(natives.calls.front(), std::make_pair(uint64_t { 1 }, uint64_t { 100 }));

    // Both operands are read before the preset index is checked.
    VmRunner vm;
    EXPECT_EQ(vm.run({ 0xfe, 4, 0, 0 }), "Instruction buffer overrun.");
    // Without a dispatcher nothing can be called.
    vm.setPreset(3, nativeTable({ { 1, 0 } }));
    EXPECT_EQ(vm.run(E().pushZeros(4).callNative(3, 0).halt().finish()), "Invalid native function call.");
}

TEST(VmCoreTest, CellAssignmentCounts)
{
    VmRunner vm;
    // A run that only halts leaves a context to drive by hand.
    ASSERT_EQ(vm.run({ 0xff }), "");
    ExecutionContext& c = vm.context();
    ObjectRef a = ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int32)));
    ObjectRef b = ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int32)));
    // Each cell holding an object adds one to its count, so a goes from 1 to 2.
    c.pushObject(a.get());
    c.pushObject(b.get());
    EXPECT_EQ(a->refCount(), 2);
    Value::assign(c.cellAt(0), c.cellAt(0));
    EXPECT_EQ(a->refCount(), 2);
    c.copyCell(1, 0); // a's cell now holds b
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 3);
    c.pushReference(Reference::toObject(a));
    // swapTop moves the two cells without changing any count, so a keeps the test's count and the
    // reference's.
    c.swapTop();
    EXPECT_EQ(a->refCount(), 2);
    c.clear();
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(b->refCount(), 1);

    // Typed accessors check the tag of the top cell, so reading a double cell as int64 or as a
    // code address throws VMException.
    c.pushInt32(4);
    EXPECT_EQ(c.topInt32(), 4);
    EXPECT_EQ(c.popInt(), 4);
    c.pushDouble(2.5);
    EXPECT_EQ(c.topDouble(), 2.5);
    EXPECT_THROW(c.topInt64(), VMException);
    EXPECT_THROW(c.popCodeAddress(), VMException);
}

// held starts at 1 and gains one per record, reaching 3. retainValue walks the whole array type
// from offset 0 and adds one per object member, giving 5, and destroyValueAt takes them back.
// record->size() is the byte offset of the second element, so walking the record type there
// changes only that element's count. Code-address members carry no count.
TEST(VmCoreTest, RetainAndDestroyWalks)
{
    // An array of two records {object, code address}.
    auto record = std::make_shared<RecordType>(std::vector<RecordType::Member> {
        { "o", prim(PrimitiveKind::ObjectRef) }, { "c", prim(PrimitiveKind::CodeAddress) } });
    ObjectRef holder = ObjectRef::adopt(Object::create(makeArrayType(record, 2)));
    ObjectRef held = ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int8)));
    for (uint32_t i = 0; i < 2; ++i) {
        Reference place = Reference::toObject(holder);
        place.selectArrayElement(i);
        Reference code = place;
        place.selectRecordMember(0);
        place.asObject().set(held.get());
        code.selectRecordMember(1);
        code.asCodeAddress().set(0xffffffff);
    }
    EXPECT_EQ(held->refCount(), 3);
    retainValue(holder.get(), 0, holder->type().get());
    EXPECT_EQ(held->refCount(), 5);
    destroyValueAt(holder.get(), 0, holder->type().get());
    EXPECT_EQ(held->refCount(), 3);
    uint32_t second = record->size();
    destroyValue(holder.get(), second, record.get());
    EXPECT_EQ(held->refCount(), 2);
    retainValue(holder.get(), second, record.get());
    // A record starting one byte after the second element is refused with VMException.
    EXPECT_THROW(retainValue(holder.get(), second + 1, record.get()), VMException);
    // Dropping holder releases the references its two elements still hold, leaving held at 1.
    holder.reset();
    EXPECT_EQ(held->refCount(), 1);
}

// Each pushZero in the loop adds a cell until kMaxStackCells is reached; the next push fails with
// Stack overflow and leaves the size at the cap.
TEST(VmCoreTest, StackHasACap)
{
    // An endless loop of pushes ends the run in an orderly way.
    E e;
    auto loop = e.newLabel();
    e.bind(loop).pushZero().jump(loop);
    VmRunner vm;
    EXPECT_EQ(vm.run(e.finish()), "Stack overflow.");
    EXPECT_EQ(vm.context().size(), ExecutionContext::kMaxStackCells);
}

TEST(VmCoreTest, StackSurvivesGrowthAndFailures)
{
    // Pushes past the first block of cells, instructions of every kind reading the cells that
    // others pushed, then a failure: every cell stays where it was, the operands included.
    E e;
    for (int i = 0; i < 40; ++i)
        e.pushInt(i);
    // The 40 ints fill cells 0 to 39 and the int64 -1 cell 40; pick(40) copies cell 0, a zero,
    // into 41; one of the two zeros is popped and the first addI32 folds 0 + 0 into cell 41. The
    // second addI32 meets the int64 at 40 and fails, leaving 42 cells.
    e.pushI64(-1).pick(40).pushZeros(2).popN(1).addI32().addI32();
    VmRunner vm;
    EXPECT_EQ(vm.run(e.finish()), "Type mismatch.");
    ASSERT_EQ(vm.context().size(), 42u);
    EXPECT_EQ(vm.context().cellAt(0).i32, 0);
    EXPECT_EQ(vm.context().cellAt(39).i32, 39);
    EXPECT_EQ(describeCell(vm.context().cellAt(40)), "i64:-1");
    EXPECT_EQ(describeCell(vm.context().cellAt(41)), "i32:0");
}
