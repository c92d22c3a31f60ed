/*
 * Emits expression bytecode into either its own CodeAssembler or one shared with a command
 * assembler, so labels and fix-ups are common to both. Values are written little-endian, and
 * floats as their raw bit patterns. The helpers choose the narrowest push for an integer or a
 * string and lay out calls: a zero first, then the arguments, the call, and pops that clear the
 * arguments.
 */
#include "tests/support/scenario/ExpressionAssembler.h"

#include <cstring>
#include <stdexcept>

namespace tyr::test {

ExpressionAssembler::ExpressionAssembler()
    : m_own(std::make_unique<CodeAssembler>())
    , m_code(m_own.get())
{
}

ExpressionAssembler::ExpressionAssembler(CodeAssembler& code)
    : m_code(&code)
{
}

ExpressionAssembler& ExpressionAssembler::bind(Label label)
{
    m_code->bind(label);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::u8(uint8_t value)
{
    m_code->out().u8(value);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::u16(uint16_t value)
{
    m_code->out().u16(value);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::u32(uint32_t value)
{
    m_code->out().u32(value);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::u64(uint64_t value)
{
    // The low word goes first, matching the byte order of u32.
    m_code->out().u32(static_cast<uint32_t>(value));
    m_code->out().u32(static_cast<uint32_t>(value >> 32));
    return *this;
}

ExpressionAssembler& ExpressionAssembler::raw(const std::vector<uint8_t>& bytes)
{
    m_code->raw(bytes);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::f32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

ExpressionAssembler& ExpressionAssembler::f64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u64(bits);
}

ExpressionAssembler& ExpressionAssembler::address(Label target)
{
    m_code->labelAddress(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::distance(Label target)
{
    m_code->labelDistance(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::pushInt(int32_t value)
{
    // The narrowest form is chosen: 100 uses pushI8, 1000 uses pushI16, and 100000 uses pushI32.
    if (value >= INT8_MIN && value <= INT8_MAX)
        return pushI8(static_cast<int8_t>(value));
    if (value >= INT16_MIN && value <= INT16_MAX)
        return pushI16(static_cast<int16_t>(value));
    return pushI32(value);
}

ExpressionAssembler& ExpressionAssembler::pushString(uint32_t elementType, const std::u32string& units, size_t unitSize)
{
    if (unitSize != 1 && unitSize != 2 && unitSize != 4)
        throw std::invalid_argument("unit size must be 1, 2 or 4");
    std::vector<uint8_t> bytes;
    for (char32_t unit : units) {
        for (size_t i = 0; i < unitSize; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(unit) >> (8 * i)));
    }
    uint32_t count = static_cast<uint32_t>(units.size());
    // The short form needs both the element type and the count below 256; a 300-unit string takes
    // the long form.
    if (elementType <= 0xff && count <= 0xff)
        return pushShortConstantArray(static_cast<uint8_t>(elementType), static_cast<uint8_t>(count), bytes);
    return pushConstantArray(elementType, count, bytes);
}

ExpressionAssembler& ExpressionAssembler::pushString8(uint32_t elementType, const std::string& bytes)
{
    std::u32string units;
    for (char byte : bytes)
        units.push_back(static_cast<uint8_t>(byte));
    return pushString(elementType, units, 1);
}

ExpressionAssembler& ExpressionAssembler::loadArgument(uint8_t index, uint8_t argumentCount)
{
    // Arguments sit below offset -2 with the last one nearest: with 3 arguments, index 0 is local
    // -4 and index 2 is local -2.
    return loadLocal(static_cast<int8_t>(-2 - (argumentCount - 1 - index)));
}

ExpressionAssembler& ExpressionAssembler::storeResult(uint8_t argumentCount)
{
    // This is the slot below the first argument, -5 for 3 arguments, where callFunction pushed its
    // leading zero.
    return storeLocal(static_cast<int8_t>(-2 - argumentCount));
}

ExpressionAssembler& ExpressionAssembler::callFunction(Label entry, uint8_t argumentCount,
    const std::function<void(ExpressionAssembler&)>& pushArguments)
{
    pushZero();
    if (pushArguments)
        pushArguments(*this);
    call(entry);
    // Only the arguments are popped, so the leading zero slot stays on the stack.
    return popN(argumentCount);
}

ExpressionAssembler& ExpressionAssembler::callNativeFunction(int32_t index, uint8_t argumentCount,
    const std::function<void(ExpressionAssembler&)>& pushArguments)
{
    pushZero();
    if (pushArguments)
        pushArguments(*this);
    // A second zero follows the arguments; the pops remove it together with the arguments, hence
    // argumentCount + 1, and the leading zero stays.
    pushZero();
    callNative(3, index);
    return popN(static_cast<uint8_t>(argumentCount + 1));
}

}
