/*
 * Implements script commands for conditional operand evaluation, auto-variable frames, random
 * numbers, date fields, string building and number conversion. It also registers native functions
 * for rounding, trigonometry, number formatting and parsing. Each command reads its operands from
 * the current code reader, through readOperandBlock or by walking tagged operands, and writes its
 * results into script variables. One time source pointer is shared by every executor and read by
 * seedRandom and dateTime. Number formatting and parsing run under the C locale when it can be
 * created, so the process locale does not change the decimal point.
 */
#include "scenario/CalcCmdExecutor.h"

#include "core/FloatToInt.h"
#include "core/LocalTime.h"
#include "core/TextEncoding.h"
#include "scenario/CodeExecution.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/RandomGenerator.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <optional>

namespace tyr {

namespace {

// This tag byte ends a tagged operand list in guarded and ifChain.
constexpr uint8_t kEndOfOperands = 0xFF;
constexpr double kPi = 3.141592653589793;

int64_t systemTime()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Shared by all executors; setTimeSource replaces it, and passing null restores systemTime.
CalcCmdExecutor::TimeSource g_timeSource = &systemTime;

// Passes over an operand without running its expression.
void skipOperand(CodeReader& r)
{
    // An operand carries a 16-bit length prefix, and skipping jumps that many bytes without
    // evaluating anything. If the length cannot be read, no jump is made.
    uint16_t length = 0;
    if (r.readUInt16(length))
        r.setPosition(int64_t(r.position()) + length);
}

// Runs C library number formatting and parsing in the "C" locale, whatever the process's locale.
class CLocaleScope {
public:
    CLocaleScope()
    {
        // The locale is created once on first use and kept for the process; if creation fails, the
        // scope changes nothing.
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        // uselocale switches only the calling thread and returns the locale to restore.
        m_previous = c ? uselocale(c) : static_cast<locale_t>(0);
    }
    ~CLocaleScope()
    {
        if (m_previous)
            uselocale(m_previous);
    }

private:
    locale_t m_previous;
};

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when the text from `at` is: optional sign, digits with an optional "." fraction (at least
// one digit in all), and an optional exponent, up to the end.
bool isDecimalReal(const std::string& text, size_t at)
{
    // Accepts forms such as "-1.5e3", ".5" and "2.", and rejects "1e", ".", "inf", "nan" and
    // hexadecimal, all of which strtod alone would take.
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    size_t digits = 0;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
        ++digits;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        size_t exponentDigits = 0;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    // Anything after the number, trailing spaces included, fails the check.
    return at == text.size();
}

std::u16string asciiToWide(const char* text)
{
    std::u16string result;
    for (; *text; ++text)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return result;
}

}

std::u16string formatReal(double value, int32_t width, int32_t precision, int32_t letter, int32_t pad)
{
    // Negative values become huge unsigned ones and clamp to 65535.
    const uint32_t w = std::min<uint32_t>(static_cast<uint32_t>(width), 65535);
    const uint32_t p = std::min<uint32_t>(static_cast<uint32_t>(precision), 65535);
    char conversion = 'g';
    if (letter == 'e' || letter == 'E' || letter == 'f' || letter == 'F' || letter == 'g' || letter == 'G')
        conversion = static_cast<char>(letter);
    char format[32];
    // Width 8, precision 3, letter 'f' and pad 48 build "%08.3f". Pad 48 adds the zero flag only
    // when the width is nonzero.
    std::snprintf(format, sizeof format, "%%%s%u.%u%c", pad == 48 && w != 0 ? "0" : "", w, p, conversion);
    char text[256];
    int n;
    {
        CLocaleScope scope;
        n = std::snprintf(text, sizeof text, format, value);
    }
    // A failure, or output that would not fit in 255 characters, gives an empty string, so a width
    // of 65535 yields nothing.
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return {};
    return asciiToWide(text);
}

bool parseDecimalInt(const std::string& bytes, int32_t& value)
{
    // Leading C whitespace and one sign are allowed, then only digits to the end: " -42" parses,
    // while "4 2", "42 " and "+" fail.
    if (bytes.empty())
        return false;
    size_t at = 0;
    while (at < bytes.size() && isCSpace(bytes[at]))
        ++at;
    if (at < bytes.size() && (bytes[at] == '+' || bytes[at] == '-'))
        ++at;
    if (at == bytes.size())
        return false;
    for (size_t i = at; i < bytes.size(); ++i) {
        if (!isDigit(bytes[i]))
            return false;
    }
    CLocaleScope scope;
    errno = 0;
    char* end = nullptr;
    // strtoll repeats the parse to get the value, and the range test rejects anything outside
    // int32, such as "3000000000". value is written only on success.
    long long parsed = std::strtoll(bytes.c_str(), &end, 10);
    if (errno == ERANGE || end != bytes.c_str() + bytes.size() || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool parseDecimalReal(const std::string& bytes, double& value)
{
    size_t at = 0;
    while (at < bytes.size() && isCSpace(bytes[at]))
        ++at;
    // Leading whitespace is skipped here only for the grammar check; strtod skips it again itself.
    if (!isDecimalReal(bytes, at))
        return false;
    CLocaleScope scope;
    errno = 0;
    char* end = nullptr;
    double parsed = std::strtod(bytes.c_str(), &end);
    // Overflow such as "1e400" sets ERANGE and fails. On any failure value keeps its old contents.
    if (errno == ERANGE || end != bytes.c_str() + bytes.size())
        return false;
    value = parsed;
    return true;
}

CalcCmdExecutor::CalcCmdExecutor(VariableManager& variables, RandomGenerator& random, NativeFunctionManager& natives)
    : m_variables(variables)
    , m_random(random)
{
    // Natives are registered here, at construction, capturing pointers to this executor's variable
    // manager and random generator.
    initNativeFunction(natives);
}

void CalcCmdExecutor::setTimeSource(TimeSource source)
{
    g_timeSource = source ? source : &systemTime;
}

const CodeCmdTableRow<CalcCmdExecutor>* CalcCmdExecutor::commandTable()
{
    // Maps each command code to its handler; the all-zero row ends the table.
    static const CodeCmdTableRow<CalcCmdExecutor> rows[] = {
        { Guarded, 0, &CalcCmdExecutor::guarded },
        { IfChain, 0, &CalcCmdExecutor::ifChain },
        { EnterFrame, 0, &CalcCmdExecutor::enterFrame },
        { LeaveFrame, 0, &CalcCmdExecutor::leaveFrame },
        { SeedRandom, 0, &CalcCmdExecutor::seedRandom },
        { RandomInt, 0, &CalcCmdExecutor::randomInt },
        { DateTime, 0, &CalcCmdExecutor::dateTime },
        { BuildString, 0, &CalcCmdExecutor::buildString },
        { StringLength, 0, &CalcCmdExecutor::stringLength },
        { IntToReal, 0, &CalcCmdExecutor::intToReal },
        { RepeatChar, 0, &CalcCmdExecutor::repeatChar },
        { RealToInt, 0, &CalcCmdExecutor::realToInt },
        { SqrtTrig, 0, &CalcCmdExecutor::sqrtTrig },
        { 0, 0, nullptr },
    };
    return rows;
}

void CalcCmdExecutor::guarded()
{
    // Tag 0 reads a condition that turns evaluation of the following operands on or off. Any other
    // tag is evaluated or skipped according to that state. [0 false, A, 0 true, B] runs only B,
    // and operands before the first condition run.
    CodeReader& r = *reader();
    bool active = true;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0)
            active = r.readBool();
        else if (active)
            r.evaluate();
        else
            skipOperand(r);
    }
}

void CalcCmdExecutor::ifChain()
{
    CodeReader& r = *reader();
    // searching stays true until a condition holds. After that, every later condition is skipped
    // without being evaluated and switches its block off, giving if/else-if behaviour: [0 false,
    // A, 0 true, B, 0 true, C] runs only B.
    bool searching = true;
    bool active = false;
    for (uint8_t tag = r.readByte(); tag != kEndOfOperands; tag = r.readByte()) {
        if (tag == 0) {
            if (searching) {
                active = r.readBool();
                searching = !active;
            } else {
                skipOperand(r);
                active = false;
            }
        } else if (active) {
            r.evaluate();
        } else {
            skipOperand(r);
        }
    }
}

void CalcCmdExecutor::enterFrame()
{
    CodeReader& r = *reader();
    int32_t typeIndex = -1;
    ketvm::ObjectRef object;
    std::optional<uint32_t> address;
    // The type index (tag 0), object (tag 1) and code address (tag 2) are all optional.
    readOperandBlock(r, {
        { 0, typeIndex },
        { 1, object },
        Operand::codeAddress(2, address),
    });
    try {
        // A given object takes precedence over the type index; with neither, no frame is entered.
        if (object)
            m_variables.pushAutoVariableFrame(object.get());
        else if (typeIndex >= 0)
            m_variables.enterAutoVariableFrame(static_cast<uint32_t>(typeIndex));
    } catch (const ketvm::VMException& e) {
        // Failures are logged with the current code position rather than propagated, and the call
        // below still happens.
        logScriptFailure(e.what(), &reader()->vyrReader(), uint32_t(reader()->position()));
    }
    if (address)
        r.call(static_cast<int32_t>(*address));
}

void CalcCmdExecutor::leaveFrame()
{
    int32_t typeIndex = -1;
    readOperandBlock(*reader(), { { 0, typeIndex } });
    try {
        // A VMException from the manager is logged, not propagated.
        m_variables.leaveAutoVariableFrame(static_cast<uint32_t>(typeIndex));
    } catch (const ketvm::VMException& e) {
        logScriptFailure(e.what(), &reader()->vyrReader(), uint32_t(reader()->position()));
    }
}

void CalcCmdExecutor::seedRandom()
{
    readOperandBlock(*reader(), {
        // -1 seeds with the time.
        Operand::onInt(0, [this](int32_t seed) {
            // The time value keeps its low 32 bits, and other seeds are reinterpreted as unsigned,
            // so -2 seeds 4294967294.
            m_random.seed(seed == -1 ? static_cast<uint32_t>(static_cast<uint64_t>(g_timeSource()))
                                     : static_cast<uint32_t>(seed));
        }),
    });
}

void CalcCmdExecutor::randomInt()
{
    VariableRef target;
    int32_t minimum = 0;
    // These defaults apply when the operands are absent.
    int32_t maximum = 100;
    readOperandBlock(*reader(), { { 0, target }, { 1, minimum }, { 2, maximum } });
    // Without a target no number is drawn, so this command does not advance the generator.
    if (!target.isNull())
        setVariableInt(target, m_random.uniform(minimum, maximum));
}

void CalcCmdExecutor::dateTime()
{
    VariableRef target;
    int32_t selector = -1;
    readOperandBlock(*reader(), { { 0, target }, { 1, selector } });
    // Out-of-range selectors leave the target untouched.
    if (selector < 0 || selector > 6)
        return;
    ruvo::util::LocalTime now = ruvo::util::toLocalTime(g_timeSource());
    // Selector order: 0 year, 1 month, 2 weekday, 3 day, 4 hour, 5 minute, 6 second.
    const int fields[] = { now.year, now.month, now.weekday, now.day, now.hour, now.minute, now.second };
    setVariableInt(target, fields[selector]);
}

void CalcCmdExecutor::buildString()
{
    VariableRef target;
    std::u16string text;
    // Parts are appended in operand order; tag 1 adds text and tag 2 a decimal number, so "x="
    // followed by 5 gives "x=5".
    readOperandBlock(*reader(), {
        { 0, target },
        Operand::onWString(1, [&text](std::u16string part) { text += part; }),
        Operand::onInt(2, [&text](int32_t number) { text += ruvo::util::toDecimalWString(number); }),
    });
    if (!target.isNull())
        m_variables.setString(target, text);
}

void CalcCmdExecutor::stringLength()
{
    VariableRef target;
    int32_t length = 0;
    // The length is the byte count of the string form the reader yields, or 0 when operand 1 is
    // absent.
    readOperandBlock(*reader(), {
        { 0, target },
        Operand::onString(1, [&length](std::string bytes) { length = static_cast<int32_t>(bytes.size()); }),
    });
    setVariableInt(target, length);
}

void CalcCmdExecutor::intToReal()
{
    VariableRef target;
    bool hasValue = false;
    int32_t value = 0;
    // hasValue tells an absent operand from a zero, so only a given value is stored.
    readOperandBlock(*reader(), { { 0, target }, { 1, value, hasValue } });
    if (!target.isNull() && hasValue)
        setVariableReal(target, static_cast<double>(value));
}

void CalcCmdExecutor::repeatChar()
{
    VariableRef target;
    int32_t count = 0;
    int32_t character = 32;
    readOperandBlock(*reader(), { { 0, target }, { 1, count }, { 2, character } });
    if (target.isNull())
        return;
    // The count is clamped to 0..kMaxRepeatCount, and only the low 16 bits of the character are
    // kept: 0x10041 repeats 0x0041.
    size_t length = static_cast<size_t>(std::clamp(count, 0, kMaxRepeatCount));
    m_variables.setString(target, std::u16string(length, static_cast<char16_t>(static_cast<uint32_t>(character) & 0xFFFF)));
}

void CalcCmdExecutor::realToInt()
{
    VariableRef target;
    std::optional<VariableRef> overflowVariable;
    std::optional<double> value;
    int32_t mode = 0;
    int32_t nanResult = 0;
    readOperandBlock(*reader(), {
        { 0, target },
        { 1, value },
        { 2, mode },
        { 3, overflowVariable },
        { 4, nanResult },
    });
    if (target.isNull() || !value)
        return;
    const double v = *value;
    int32_t result = 0;
    bool overflow = false;
    // NaN fails both comparisons and lands in the overflow branch, as do values beyond the int32
    // range.
    if (v >= -2147483648.0 && v <= 2147483647.0) {
        // Modes 0, 1 and 2 truncate, floor and ceil, so -2.5 gives -2, -3 and -2. Any other mode
        // stores 0 without flagging overflow.
        if (mode == 0)
            result = static_cast<int32_t>(std::trunc(v));
        else if (mode == 1)
            result = static_cast<int32_t>(std::floor(v));
        else if (mode == 2)
            result = static_cast<int32_t>(std::ceil(v));
    } else {
        overflow = true;
        // NaN takes the result the script supplied; infinities and large finite values saturate,
        // so 3e9 stores INT32_MAX.
        if (std::isnan(v))
            result = nanResult;
        else
            result = v > 0 ? INT32_MAX : INT32_MIN;
    }
    setVariableInt(target, result);
    // The flag is written only when operand 3 names a variable, and it is cleared as well as set.
    if (overflowVariable)
        setVariableBool(*overflowVariable, overflow);
}

void CalcCmdExecutor::sqrtTrig()
{
    // The operands act in order: each result tag stores the function of the x given before it.
    double x = 0.0;
    // Tag 1 replaces x with the degrees converted to radians, so 180 becomes pi and a following
    // tag 17 stores cos(pi) = -1.
    readOperandBlock(*reader(), {
        { 0, x },
        Operand::onReal(1, [&x](double degrees) { x = degrees * kPi / 180; }),
        Operand::onReference(16, [&x](VariableRef target) { setVariableReal(target, std::sqrt(x)); }),
        Operand::onReference(17, [&x](VariableRef target) { setVariableReal(target, std::cos(x)); }),
        Operand::onReference(18, [&x](VariableRef target) { setVariableReal(target, std::sin(x)); }),
        Operand::onReference(19, [&x](VariableRef target) { setVariableReal(target, std::tan(x)); }),
    });
}

void CalcCmdExecutor::initNativeFunction(NativeFunctionManager& natives)
{
    // Wraps a double function as a native that takes one double and returns a double.
    auto realToReal = [](double (*f)(double)) {
        return [f](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            arguments.setDouble(f(arguments.doubleAt(0)));
        };
    };
    // Wraps a double predicate as a native that returns 1 or 0.
    auto realTest = [](bool (*f)(double)) {
        return [f](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            arguments.setInt32(f(arguments.doubleAt(0)) ? 1 : 0);
        };
    };
    VariableManager* variables = &m_variables;
    RandomGenerator* random = &m_random;
    // Creates a string object and hands its ownership to the argument result through leak.
    auto stringResult = [variables](NativeArguments& arguments, const std::u16string& text) {
        arguments.setAdoptedObject(variables->createStringObject(text).leak());
    };
    auto stringBytes = [variables](ketvm::Object* object) {
        // A null object gives an empty byte string, which both parsers reject, so the fallback
        // survives.
        return object ? getVmStringBytes(object, variables->reader().vmStringCodePage()) : std::string();
    };

    // Each registration binds one callable to the identifier given in four parts.
    natives.registerFunction(0xE4244749, 0x689E, 0x46EC, { 0x8E, 0xF6, 0xB8, 0x7B, 0x09, 0x6E, 0xA3, 0xD0 },
        realToReal([](double v) { return std::floor(v); }));
    natives.registerFunction(0xDE6DE4A5, 0x47E5, 0x48DC, { 0x96, 0xE1, 0x10, 0x29, 0xBD, 0x22, 0x6B, 0x70 },
        realToReal([](double v) { return std::ceil(v); }));
    natives.registerFunction(0x2CA78A24, 0x78E5, 0x46E8, { 0xB6, 0x2E, 0xE9, 0xDB, 0xC9, 0x52, 0x55, 0x8C },
        [](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            arguments.setInt32(ruvo::core::truncateToInt(arguments.doubleAt(0)));
        });
    natives.registerFunction(0xAF048542, 0x1AC2, 0x4769, { 0x8C, 0xA6, 0xC4, 0x17, 0xDA, 0x81, 0xDC, 0x0B },
        realToReal([](double v) { return std::sin(v); }));
    natives.registerFunction(0x3286D527, 0x4D19, 0x4FBE, { 0xA0, 0xB8, 0x1F, 0x96, 0xC6, 0x04, 0x5C, 0x00 },
        realToReal([](double v) { return std::cos(v); }));
    natives.registerFunction(0xAAA5B8C6, 0xB6CB, 0x4720, { 0x9E, 0x65, 0x38, 0x85, 0x97, 0x60, 0x40, 0x8B },
        realToReal([](double v) { return std::tan(v); }));
    natives.registerFunction(0xE021453F, 0xBC13, 0x4119, { 0x8C, 0xE8, 0x99, 0x8F, 0xFC, 0x66, 0xC7, 0x57 },
        realToReal([](double v) { return std::sqrt(v); }));
    natives.registerFunction(0x1194086E, 0x644D, 0x435F, { 0x89, 0xEB, 0x81, 0x9B, 0xFD, 0x5D, 0x84, 0x19 },
        realTest([](double v) { return std::isnan(v); }));
    natives.registerFunction(0xF57112C1, 0x9E74, 0x4C5D, { 0x9B, 0x8F, 0xB6, 0xF2, 0x94, 0x56, 0x93, 0xD9 },
        realTest([](double v) { return std::isfinite(v); }));
    natives.registerFunction(0x2E81EE6A, 0xCB78, 0x4BBB, { 0xBF, 0x9E, 0x5F, 0x7F, 0xEF, 0xB2, 0x3A, 0x4E },
        [random](ketvm::ExecutionContext& context) {
            // Both bounds come from arguments here, with no defaults as in randomInt.
            NativeArguments arguments(context, 2);
            int32_t minimum = arguments.int32At(0);
            int32_t maximum = arguments.int32At(1);
            arguments.setInt32(random->uniform(minimum, maximum));
        });
    natives.registerFunction(0xE91B3867, 0x17B0, 0x4379, { 0xA6, 0x58, 0x8B, 0xF8, 0x6C, 0x81, 0xEB, 0x9D },
        [stringResult](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 1);
            stringResult(arguments, ruvo::util::toDecimalWString(arguments.int32At(0)));
        });
    natives.registerFunction(0xC209175F, 0x8666, 0x4348, { 0x98, 0x16, 0x2A, 0x22, 0x17, 0x5F, 0x8B, 0x42 },
        [stringResult](ketvm::ExecutionContext& context) {
            // Arguments come in order: value, width, precision, conversion letter, pad; formatReal
            // applies its clamps and fallbacks.
            NativeArguments arguments(context, 5);
            double value = arguments.doubleAt(0);
            int32_t width = arguments.int32At(1);
            int32_t precision = arguments.int32At(2);
            int32_t letter = arguments.int32At(3);
            int32_t pad = arguments.int32At(4);
            stringResult(arguments, formatReal(value, width, precision, letter, pad));
        });
    natives.registerFunction(0x286A6CFE, 0x3CB0, 0x4952, { 0x98, 0x16, 0xDC, 0x27, 0x8F, 0x60, 0xEE, 0xDF },
        [stringBytes](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 2);
            ketvm::Object* text = arguments.objectAt(0);
            // The second argument is the fallback: text that does not parse, such as "12a" with
            // fallback 7, returns 7.
            int32_t value = arguments.int32At(1);
            parseDecimalInt(stringBytes(text), value);
            arguments.setInt32(value);
        });
    natives.registerFunction(0x27BEFB37, 0x5E18, 0x4A7F, { 0x8B, 0x7F, 0x22, 0x95, 0x25, 0x64, 0x8F, 0x6C },
        [stringBytes](ketvm::ExecutionContext& context) {
            NativeArguments arguments(context, 2);
            ketvm::Object* text = arguments.objectAt(0);
            // The same fallback rule holds for doubles: an unparsable string returns the second
            // argument unchanged.
            double value = arguments.doubleAt(1);
            parseDecimalReal(stringBytes(text), value);
            arguments.setDouble(value);
        });
}

}
