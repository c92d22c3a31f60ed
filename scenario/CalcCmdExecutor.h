#pragma once

#include "scenario/CodeCmdExecutorImpl.h"

#include <cstdint>
#include <string>

namespace tyr {

class NativeFunctionManager;
class RandomGenerator;
class VariableManager;

// General computation as script commands: guarded and if/else-if evaluation of operands,
// entering and leaving auto-variable frames, seeding and drawing random numbers, the local date
// and time, string building, string length, repeated characters, integer and real conversions with
// rounding control, and square root and trigonometry. It also registers the fourteen calculation
// natives. Every command completes at once. Main thread only.
class CalcCmdExecutor final : public NoBlockCodeCmdExecutorImpl<CalcCmdExecutor> {
public:
    enum Code : uint32_t {
        Guarded = 0x10,
        IfChain = 0x11,
        EnterFrame = 0x12,
        LeaveFrame = 0x13,
        SeedRandom = 0x14,
        RandomInt = 0x15,
        DateTime = 0x16,
        BuildString = 0x17,
        StringLength = 0x18,
        IntToReal = 0x1a,
        RepeatChar = 0x1c,
        RealToInt = 0x1b,
        SqrtTrig = 0x1d,
    };
    // The longest text command 0x1c builds; larger counts are cut to it.
    static constexpr int32_t kMaxRepeatCount = 1 << 20;

    // Seconds since 1970 for the date and time command and for seed -1.
    using TimeSource = int64_t (*)();

    // Neither the variables nor the generator is owned; registers the natives with natives.
    CalcCmdExecutor(VariableManager& variables, RandomGenerator& random, NativeFunctionManager& natives);

    static const CodeCmdTableRow<CalcCmdExecutor>* commandTable();

    // Registers floor, ceiling, truncate, sine, cosine, tangent, square root, is-NaN, is-finite,
    // Rand, IntToStr, FloatToStr, StrToInt and StrToFloat under their ids.
    void initNativeFunction(NativeFunctionManager& natives);

    // Replaces the clock (null restores the system's time()); for tests.
    static void setTimeSource(TimeSource source);

private:
    void guarded();
    void ifChain();
    void enterFrame();
    void leaveFrame();
    void seedRandom();
    void randomInt();
    void dateTime();
    void buildString();
    void stringLength();
    void intToReal();
    void repeatChar();
    void realToInt();
    void sqrtTrig();

    VariableManager& m_variables;
    RandomGenerator& m_random;
};

// The text of a real as C's printf formats it: "%", "0" when pad is the digit zero (48) and the
// width is not 0, the width, ".", the precision, and the letter (e, E, f, F, g or G; any other
// code gives g). Width and precision are taken as unsigned 32-bit values, at most 65535. A text of
// 256 characters or more, or a formatting error, gives the empty text.
std::u16string formatReal(double value, int32_t width, int32_t precision, int32_t letter, int32_t pad);

// Whole-text parses of a VM string's bytes: optional leading white space, an optional sign and
// decimal digits (for reals also a "." fraction and an exponent). False when the bytes are empty,
// not all used, or the value is out of range (int32; a real that overflows or underflows).
bool parseDecimalInt(const std::string& bytes, int32_t& value);
bool parseDecimalReal(const std::string& bytes, double& value);

}
