/*
 * Table-driven checks of the VM's integer, floating-point, comparison, truth and conversion
 * instructions. Each row assembles a short program with ExpressionAssembler, and expectVmCases
 * compares either the printed stack, one tag:value per cell from the bottom, or the error text of
 * a failed run. The helpers below push two operands, left first, and then call a no-argument
 * assembler member through a pointer to member, so a row reads as operands, instruction and
 * result. The last test counts references to a preset object to show that comparisons and truth
 * tests release what they pop.
 */
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "tests/scenario/VmTestCases.h"

#include <cmath>
#include <limits>

using namespace ketvm;
using namespace tyr::test;

namespace {

using E = ExpressionAssembler;
using Op = E& (E::*)();

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
const float kNanF = std::numeric_limits<float>::quiet_NaN();
const double kNan = std::numeric_limits<double>::quiet_NaN();

// The left operand is pushed first and so sits below the right one: the subI32 row with 5 and 7
// expects -2, that is 5 - 7. The parentheses are needed because .* binds looser than the call.
std::function<void(E&)> i32(int32_t l, int32_t r, Op op)
{
    return [=](E& e) { (e.pushI32(l).pushI32(r).*op)(); };
}

std::function<void(E&)> i64(int64_t l, int64_t r, Op op)
{
    return [=](E& e) { (e.pushI64(l).pushI64(r).*op)(); };
}

// Pushes an int64 value and an int32 count, the operand pair the int64 shifts take; the
// Comparisons table expects Type mismatch when both are int64.
std::function<void(E&)> shift64(int64_t l, int32_t r, Op op)
{
    return [=](E& e) { (e.pushI64(l).pushI32(r).*op)(); };
}

std::function<void(E&)> f32(float l, float r, Op op)
{
    return [=](E& e) { (e.pushF32(l).pushF32(r).*op)(); };
}

std::function<void(E&)> f64(double l, double r, Op op)
{
    return [=](E& e) { (e.pushF64(l).pushF64(r).*op)(); };
}

// For one-operand instructions: runs the push callback, then the operation; the pushF32 to pushI64
// builders below make such callbacks from a value.
template<typename Push>
std::function<void(E&)> unary(Push push, Op op)
{
    return [=](E& e) { push(e); (e.*op)(); };
}

auto pushF32(float v) { return [=](E& e) { e.pushF32(v); }; }
auto pushF64(double v) { return [=](E& e) { e.pushF64(v); }; }
auto pushI32(int32_t v) { return [=](E& e) { e.pushI32(v); }; }
auto pushI64(int64_t v) { return [=](E& e) { e.pushI64(v); }; }

}

// Results wrap in two's complement: INT32_MAX + 1 is INT32_MIN and 65536 * 65536 is 0 in 32 bits.
// Signed division truncates toward zero and the remainder takes the left operand's sign. Unsigned
// forms read the same bits: -7 as uint32 is 4294967289, so divU32 by 2 gives 2147483644 and remU32
// gives 1; -1 as uint64 modulo 10 gives 5. The OrZero forms give 0 for a zero divisor and
// otherwise divide as the plain ones.
TEST(VmArithmeticTest, IntegerOperations)
{
    // int32 shl takes its count modulo 32, so 33 shifts by 1. The int64 rows expect counts from 64
    // up to 255 to shift every bit out, or fill with the sign for sar, while 257 acts as 1 and 300
    // as 44, which fits a count taken modulo 256. int64 min / -1 gives min back and min % -1 gives
    // 0.
    expectVmCases({
        { "add wraps", i32(2147483647, 1, &E::addI32), "i32:-2147483648" },
        { "add int64 wraps", i64(INT64_MAX, 1, &E::addI64), "i64:-9223372036854775808" },
        { "left minus right", i32(5, 7, &E::subI32), "i32:-2" },
        { "sub int64", i64(5, 7, &E::subI64), "i64:-2" },
        { "mul wraps", i32(65536, 65536, &E::mulI32), "i32:0" },
        { "mul int64", i64(-3, 4000000000, &E::mulI64), "i64:-12000000000" },
        { "div truncates", i32(-7, 2, &E::divI32), "i32:-3" },
        { "div int64", i64(-7, 2, &E::divI64), "i64:-3" },
        { "rem sign of left", i32(-7, 2, &E::remI32), "i32:-1" },
        { "rem unsigned", i32(-7, 2, &E::remU32), "i32:1" },
        { "div unsigned", i32(-7, 2, &E::divU32), "i32:2147483644" },
        { "div unsigned int64", i64(-2, 2, &E::divU64), "i64:9223372036854775807" },
        { "rem unsigned int64", i64(-1, 10, &E::remU64), "i64:5" },
        { "int64 min / -1", i64(kMin64, -1, &E::divI64), "i64:-9223372036854775808" },
        { "int64 min % -1", i64(kMin64, -1, &E::remI64), "i64:0" },
        { "int32 min % -1", i32(kMin32, -1, &E::remI32), "i32:0" },
        { "int32 min % -1, zero-safe", i32(kMin32, -1, &E::remOrZeroI32), "i32:0" },
        { "int64 min / -1, zero-safe", i64(kMin64, -1, &E::divOrZeroI64), "i64:-9223372036854775808" },
        { "zero-safe div", i32(5, 0, &E::divOrZeroI32), "i32:0" },
        { "zero-safe div unsigned", i32(5, 0, &E::divOrZeroU32), "i32:0" },
        { "zero-safe rem", i32(5, 0, &E::remOrZeroI32), "i32:0" },
        { "zero-safe rem unsigned", i32(5, 0, &E::remOrZeroU32), "i32:0" },
        { "zero-safe div int64", i64(5, 0, &E::divOrZeroI64), "i64:0" },
        { "zero-safe div unsigned int64", i64(5, 0, &E::divOrZeroU64), "i64:0" },
        { "zero-safe rem int64", i64(5, 0, &E::remOrZeroI64), "i64:0" },
        { "zero-safe rem unsigned int64", i64(5, 0, &E::remOrZeroU64), "i64:0" },
        { "zero-safe forms divide", i32(-7, 2, &E::divOrZeroI32), "i32:-3" },
        { "zero-safe unsigned forms divide", i32(-7, 2, &E::remOrZeroU32), "i32:1" },
        { "and", i32(12, 10, &E::andI32), "i32:8" },
        { "or int64", i64(12, 3, &E::orI64), "i64:15" },
        { "xor", i32(12, 10, &E::xorI32), "i32:6" },
        { "and int64", i64(-1, 7, &E::andI64), "i64:7" },
        { "xor int64", i64(1, 3, &E::xorI64), "i64:2" },
        { "or", i32(1, 2, &E::orI32), "i32:3" },
        { "shl count mod 32", i32(1, 33, &E::shlI32), "i32:2" },
        { "shl into the sign", i32(1, 31, &E::shlI32), "i32:-2147483648" },
        { "sar", i32(-8, 1, &E::sarI32), "i32:-4" },
        { "shr", i32(-1, 28, &E::shrI32), "i32:15" },
        { "shl int64 by 64", shift64(1, 64, &E::shlI64), "i64:0" },
        { "sar int64 by 300", shift64(-8, 300, &E::sarI64), "i64:-1" },
        { "sar int64 by 100 negative", shift64(-8, 100, &E::sarI64), "i64:-1" },
        { "sar int64 by 100 positive", shift64(8, 100, &E::sarI64), "i64:0" },
        { "shr int64 by 63", shift64(-1, 63, &E::shrI64), "i64:1" },
        { "shr int64 by 64", shift64(-1, 64, &E::shrI64), "i64:0" },
        { "shl int64 by 257", shift64(1, 257, &E::shlI64), "i64:2" },
        { "shl int64 negative", shift64(-1, 63, &E::shlI64), "i64:-9223372036854775808" },
    });
}

// A zero divisor stops the run for every div and rem form, signed or unsigned, with an empty stack
// expected. int32 min / -1 stops the run as an overflow even in the zero-safe form, whereas the
// int64 rows in IntegerOperations expect the wrapped value for the same case.
TEST(VmArithmeticTest, TrappingDivisionsEndTheRun)
{
    expectVmCases({
        { "div by zero", i32(1, 0, &E::divI32), "", "Division by zero." },
        { "div int64 by zero", i64(1, 0, &E::divI64), "", "Division by zero." },
        { "div unsigned by zero", i32(1, 0, &E::divU32), "", "Division by zero." },
        { "div unsigned int64 by zero", i64(1, 0, &E::divU64), "", "Division by zero." },
        { "rem by zero", i32(1, 0, &E::remI32), "", "Division by zero." },
        { "rem int64 by zero", i64(1, 0, &E::remI64), "", "Division by zero." },
        { "rem unsigned by zero", i32(1, 0, &E::remU32), "", "Division by zero." },
        { "rem unsigned int64 by zero", i64(1, 0, &E::remU64), "", "Division by zero." },
        { "int32 min / -1", i32(kMin32, -1, &E::divI32), "", "Integer overflow in division." },
        { "int32 min / -1, zero-safe", i32(kMin32, -1, &E::divOrZeroI32), "", "Integer overflow in division." },
    });
}

// Float rows round each result to single precision: odd integers above 16777216 (2 to the 24) have
// no float, so adding 1 gives 16777216 back. Overflow and a zero divisor give inf rather than an
// error. Doubles print with up to 17 significant digits, enough to tell 0.1 + 0.2,
// 0.30000000000000004, from 0.3.
TEST(VmArithmeticTest, FloatingPointOperations)
{
    expectVmCases({
        { "float add", f32(0.5f, 0.25f, &E::addF32), "f32:0.75" },
        { "float rounds in single precision", f32(16777216.0f, 1.0f, &E::addF32), "f32:16777216" },
        { "double sub", f64(1.0, 0.25, &E::subF64), "f64:0.75" },
        { "float mul", f32(1.5f, 4.0f, &E::mulF32), "f32:6" },
        { "double mul", f64(1e308, 10.0, &E::mulF64), "f64:inf" },
        { "float div by zero", f32(1.0f, 0.0f, &E::divF32), "f32:inf" },
        { "double 0/0", f64(0.0, 0.0, &E::divF64), "f64:-nan" },
        { "float sub", f32(1.0f, 3.0f, &E::subF32), "f32:-2" },
        { "double add", f64(0.1, 0.2, &E::addF64), "f64:0.30000000000000004" },
        { "double div", f64(1.0, 4.0, &E::divF64), "f64:0.25" },
    });
}

// Every comparison pushes an int32 0 or 1, whatever the width of its operands. A NaN operand makes
// eq and every ordered test false and ne true, and 0 equals -0.
TEST(VmArithmeticTest, Comparisons)
{
    // eqObject compares identity, not contents, so two separately pushed "a" strings differ while
    // a dup of one matches itself, and two nulls are equal. eqReference compares the object and
    // the selected place, so the whole object and its element 0 differ. The tags of both operands
    // are checked, and a missing operand reports Short stack size.
    expectVmCases({
        { "eq", i32(3, 3, &E::eqI32), "i32:1" },
        { "ne", i32(3, 3, &E::neI32), "i32:0" },
        { "lt signed", i32(-1, 1, &E::ltI32), "i32:1" },
        { "lt int64 signed", i64(-1, 1, &E::ltI64), "i32:1" },
        { "gt", i32(2, 1, &E::gtI32), "i32:1" },
        { "le", i32(1, 1, &E::leI32), "i32:1" },
        { "ge", i32(0, 1, &E::geI32), "i32:0" },
        { "eq int64", i64(1, 2, &E::eqI64), "i32:0" },
        { "ne int64", i64(1, 2, &E::neI64), "i32:1" },
        { "gt int64", i64(1, 2, &E::gtI64), "i32:0" },
        { "le int64", i64(1, 2, &E::leI64), "i32:1" },
        { "ge int64", i64(2, 2, &E::geI64), "i32:1" },
        { "NaN == NaN", f32(kNanF, kNanF, &E::eqF32), "i32:0" },
        { "NaN != NaN", f32(kNanF, kNanF, &E::neF32), "i32:1" },
        { "NaN < 1", f32(kNanF, 1.0f, &E::ltF32), "i32:0" },
        { "NaN >= 1", f32(kNanF, 1.0f, &E::geF32), "i32:0" },
        { "0 == -0", f64(0.0, -0.0, &E::eqF64), "i32:1" },
        { "double NaN !=", f64(kNan, 1.0, &E::neF64), "i32:1" },
        { "double lt", f64(1.0, 2.0, &E::ltF64), "i32:1" },
        { "double gt", f64(1.0, 2.0, &E::gtF64), "i32:0" },
        { "double le NaN", f64(kNan, 2.0, &E::leF64), "i32:0" },
        { "double ge", f64(2.0, 2.0, &E::geF64), "i32:1" },
        { "float gt", f32(2.0f, 1.0f, &E::gtF32), "i32:1" },
        { "float le", f32(1.0f, 1.0f, &E::leF32), "i32:1" },
        { "double eq", f64(1.0, 1.0, &E::eqF64), "i32:1" },
        { "float ne", f32(1.0f, 1.0f, &E::neF32), "i32:0" },
        { "same object", [](E& e) { e.pushString8(0, "a").dup().eqObject(); }, "i32:1" },
        { "equal contents, different objects", [](E& e) { e.pushString8(0, "a").pushString8(0, "a").eqObject(); }, "i32:0" },
        { "different objects ne", [](E& e) { e.pushString8(0, "a").pushString8(0, "a").neObject(); }, "i32:1" },
        { "two nulls", [](E& e) { e.pushNull().pushNull().eqObject(); }, "i32:1" },
        { "same member", [](E& e) { e.pushString8(0, "ab").toReference().dup().element(1).swap().element(1).eqReference(); }, "i32:1" },
        { "whole object and first member", [](E& e) { e.pushString8(0, "ab").toReference().dup().element(0).eqReference(); }, "i32:0" },
        { "different members ne", [](E& e) { e.pushString8(0, "ab").toReference().dup().element(1).neReference(); }, "i32:1" },
        { "null references", [](E& e) { e.pushNull().toReference().pushNull().toReference().eqReference(); }, "i32:1" },
        { "different objects", [](E& e) { e.pushString8(0, "a").toReference().pushString8(0, "a").toReference().eqReference(); }, "i32:0" },
        { "float into int32 add", [](E& e) { e.pushI32(1).pushF32(1).addI32(); }, "", "Type mismatch." },
        { "int64 left of int32 add", [](E& e) { e.pushI64(1).pushI32(1).addI32(); }, "", "Type mismatch." },
        { "one operand", [](E& e) { e.pushI32(1).addI32(); }, "", "Short stack size." },
        { "object compare of ints", i32(1, 1, &E::eqObject), "", "Type mismatch." },
        { "shift count of int64", i64(1, 1, &E::shlI64), "", "Type mismatch." },
    });
}

// Conversions to an integer truncate toward zero; NaN or a value outside the target range gives
// the most negative value, as 3.0e9f and 1e19 show, while -2147483648.9 and 2147483647.9 truncate
// into range. -1.5e10f is held as -15000000512, the float nearest it, and that is what the int64
// gets. Conversions to float round to nearest even, so 16777217 becomes 16777216.
TEST(VmArithmeticTest, UnaryOperationsAndConversions)
{
    // truth pushes 1 for any nonzero value, for NaN, and for any non-null object or reference,
    // even an empty string; logicalNot pushes the opposite, so it gives 1 for -0.0 and 0 for NaN.
    // Negation wraps, so negating INT32_MIN gives INT32_MIN.
    expectVmCases({
        { "neg wraps", unary(pushI32(kMin32), &E::negI32), "i32:-2147483648" },
        { "neg int64", unary(pushI64(5), &E::negI64), "i64:-5" },
        { "neg int64 min", unary(pushI64(kMin64), &E::negI64), "i64:-9223372036854775808" },
        { "neg float zero", unary(pushF32(0.0f), &E::negF32), "f32:-0" },
        { "neg double", unary(pushF64(2.5), &E::negF64), "f64:-2.5" },
        { "not", unary(pushI32(0), &E::notI32), "i32:-1" },
        { "not int64", unary(pushI64(-1), &E::notI64), "i64:0" },
        { "logical not 0", unary(pushI32(0), &E::logicalNotI32), "i32:1" },
        { "logical not 5", unary(pushI32(5), &E::logicalNotI32), "i32:0" },
        { "logical not int64", unary(pushI64(1LL << 40), &E::logicalNotI64), "i32:0" },
        { "logical not -0.0", unary(pushF32(-0.0f), &E::logicalNotF32), "i32:1" },
        { "logical not NaN", unary(pushF64(kNan), &E::logicalNotF64), "i32:0" },
        { "truth NaN", unary(pushF32(kNanF), &E::truthF32), "i32:1" },
        { "truth double 0", unary(pushF64(0.0), &E::truthF64), "i32:0" },
        { "truth int32", unary(pushI32(-3), &E::truthI32), "i32:1" },
        { "truth int64 0", unary(pushI64(0), &E::truthI64), "i32:0" },
        { "logical not null", [](E& e) { e.pushNull().logicalNotObject(); }, "i32:1" },
        { "truth object", [](E& e) { e.pushString8(0, "").truthObject(); }, "i32:1" },
        { "truth null reference", [](E& e) { e.pushNull().toReference().truthReference(); }, "i32:0" },
        { "logical not reference", [](E& e) { e.pushString8(0, "").toReference().logicalNotReference(); }, "i32:0" },
        { "int64 low bits", unary(pushI64((1LL << 32) + 5), &E::i64ToI32), "i32:5" },
        { "float truncates", unary(pushF32(2.9f), &E::f32ToI32), "i32:2" },
        { "float truncates negative", unary(pushF32(-2.9f), &E::f32ToI32), "i32:-2" },
        { "float out of range", unary(pushF32(3.0e9f), &E::f32ToI32), "i32:-2147483648" },
        { "double NaN", unary(pushF64(kNan), &E::f64ToI32), "i32:-2147483648" },
        { "double -2147483648.9", unary(pushF64(-2147483648.9), &E::f64ToI32), "i32:-2147483648" },
        { "double 2147483647.9", unary(pushF64(2147483647.9), &E::f64ToI32), "i32:2147483647" },
        { "sign extension", unary(pushI32(-1), &E::i32ToI64), "i64:-1" },
        { "float to int64", unary(pushF32(-1.5e10f), &E::f32ToI64), "i64:-15000000512" },
        { "double to int64 out of range", unary(pushF64(1e19), &E::f64ToI64), "i64:-9223372036854775808" },
        { "float to int64 NaN", unary(pushF32(kNanF), &E::f32ToI64), "i64:-9223372036854775808" },
        { "int32 to float rounds to even", unary(pushI32(16777217), &E::i32ToF32), "f32:16777216" },
        { "int64 to float", unary(pushI64((1LL << 53) + 1), &E::i64ToF32), "f32:9.00719925e+15" },
        { "double to float", unary(pushF64(0.1), &E::f64ToF32), "f32:0.100000001" },
        { "int32 to double", unary(pushI32(kMin32), &E::i32ToF64), "f64:-2147483648" },
        { "int64 to double rounds", unary(pushI64((1LL << 53) + 1), &E::i64ToF64), "f64:9007199254740992" },
        { "float to double", unary(pushF32(0.1f), &E::f32ToF64), "f64:0.10000000149011612" },
        { "neg of a float as int", unary(pushF32(1), &E::negI32), "", "Type mismatch." },
        { "conversion on empty", [](E& e) { e.f32ToF64(); }, "", "Short stack size." },
    });
}

TEST(VmArithmeticTest, ComparisonsReleaseTheirOperands)
{
    VmRunner vm;
    ObjectRef probe = ObjectRef::adopt(Object::create(makePrimitiveType(PrimitiveKind::Int32)));
    vm.setPreset(1, probe);
    // The preset is pushed four times, once turned into a reference; each instruction pops its
    // operands, so none of those counts remain after the run. The results are 1 for the same
    // object, 1 for a non-null reference and 0 for logical not of a non-null object.
    ASSERT_EQ(vm.run(E().pushPreset(1).pushPreset(1).eqObject().pushPreset(1).toReference().truthReference()
                         .pushPreset(1).logicalNotObject().halt().finish()),
        "");
    EXPECT_EQ(vm.stack(), "i32:1 i32:1 i32:0");
    EXPECT_EQ(probe->refCount(), 3); // the test, the runner's and the context's presets
}
