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
    m_code->out().u32(static_cast<uint32_t>(value));
    m_code->out().u32(static_cast<uint32_t>(value >> 32));
    return *this;
}

ExpressionAssembler& ExpressionAssembler::raw(const std::vector<uint8_t>& bytes)
{
    m_code->raw(bytes);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::jump(Label target)
{
    op(0x08);
    m_code->labelAddress(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::jump(uint32_t target)
{
    return op(0x08).u32(target);
}

ExpressionAssembler& ExpressionAssembler::jumpRelative(Label target)
{
    op(0x09);
    m_code->labelDistance(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::jumpRelative(int32_t distance)
{
    return op(0x09).u32(static_cast<uint32_t>(distance));
}

ExpressionAssembler& ExpressionAssembler::jumpIf(Label target)
{
    op(0x0b);
    m_code->labelAddress(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::jumpIf(uint32_t target)
{
    return op(0x0b).u32(target);
}

ExpressionAssembler& ExpressionAssembler::jumpIfRelative(Label target)
{
    op(0x0c);
    m_code->labelDistance(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::jumpIfRelative(int32_t distance)
{
    return op(0x0c).u32(static_cast<uint32_t>(distance));
}

ExpressionAssembler& ExpressionAssembler::call(Label target)
{
    op(0x0e);
    m_code->labelAddress(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::call(uint32_t target)
{
    return op(0x0e).u32(target);
}

ExpressionAssembler& ExpressionAssembler::callRelative(Label target)
{
    op(0x0f);
    m_code->labelDistance(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::callRelative(int32_t distance)
{
    return op(0x0f).u32(static_cast<uint32_t>(distance));
}

ExpressionAssembler& ExpressionAssembler::pushCodeAddressRelative(Label target)
{
    op(0x12);
    m_code->labelDistance(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::pushCodeAddressRelative(int32_t distance)
{
    return op(0x12).u32(static_cast<uint32_t>(distance));
}

ExpressionAssembler& ExpressionAssembler::pushCodeAddress(Label target)
{
    op(0x70);
    m_code->labelAddress(target);
    return *this;
}

ExpressionAssembler& ExpressionAssembler::pushCodeAddress(uint32_t address)
{
    return op(0x70).u32(address);
}

ExpressionAssembler& ExpressionAssembler::callNative(uint8_t preset, int32_t index)
{
    return op(0xfe).u8(preset).u32(static_cast<uint32_t>(index));
}

ExpressionAssembler& ExpressionAssembler::pushI8(int8_t value)
{
    return op(0x13).u8(static_cast<uint8_t>(value));
}

ExpressionAssembler& ExpressionAssembler::pushI16(int16_t value)
{
    return op(0x14).u16(static_cast<uint16_t>(value));
}

ExpressionAssembler& ExpressionAssembler::pushI32(int32_t value)
{
    return op(0x15).u32(static_cast<uint32_t>(value));
}

ExpressionAssembler& ExpressionAssembler::pushI64(int64_t value)
{
    return op(0x16).u64(static_cast<uint64_t>(value));
}

ExpressionAssembler& ExpressionAssembler::pushU8(uint8_t value)
{
    return op(0x17).u8(value);
}

ExpressionAssembler& ExpressionAssembler::pushU16(uint16_t value)
{
    return op(0x18).u16(value);
}

ExpressionAssembler& ExpressionAssembler::pushU32(uint32_t value)
{
    return op(0x19).u32(value);
}

ExpressionAssembler& ExpressionAssembler::pushU64(uint64_t value)
{
    return op(0x1a).u64(value);
}

ExpressionAssembler& ExpressionAssembler::pushF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return op(0x1b).u32(bits);
}

ExpressionAssembler& ExpressionAssembler::pushF64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return op(0x1c).u64(bits);
}

ExpressionAssembler& ExpressionAssembler::pushConstant(uint32_t typeIndex, const std::vector<uint8_t>& bytes)
{
    return op(0x1d).u32(typeIndex).raw(bytes);
}

ExpressionAssembler& ExpressionAssembler::pushConstantArray(uint32_t elementType, uint32_t count, const std::vector<uint8_t>& bytes)
{
    return op(0x1e).u32(elementType).u32(count).raw(bytes);
}

ExpressionAssembler& ExpressionAssembler::pushShortConstantArray(uint8_t elementType, uint8_t count, const std::vector<uint8_t>& bytes)
{
    return op(0x7a).u8(elementType).u8(count).raw(bytes);
}

ExpressionAssembler& ExpressionAssembler::pushZeros(uint8_t count)
{
    return op(0x55).u8(count);
}

ExpressionAssembler& ExpressionAssembler::pushInt(int32_t value)
{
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

ExpressionAssembler& ExpressionAssembler::newObject(uint32_t typeIndex)
{
    return op(0x20).u32(typeIndex);
}

ExpressionAssembler& ExpressionAssembler::newObjectWithReference(uint32_t typeIndex)
{
    return op(0x78).u32(typeIndex);
}

ExpressionAssembler& ExpressionAssembler::pushPreset(uint8_t preset)
{
    return op(0x29).u8(preset);
}

ExpressionAssembler& ExpressionAssembler::presetReference(uint8_t preset)
{
    return op(0x2a).u8(preset);
}

ExpressionAssembler& ExpressionAssembler::memberReference(uint8_t member)
{
    return op(0x79).u8(member);
}

ExpressionAssembler& ExpressionAssembler::setMemberFlag(uint8_t member)
{
    return op(0x7b).u8(member);
}

ExpressionAssembler& ExpressionAssembler::popN(uint8_t count)
{
    return op(0x53).u8(count);
}

ExpressionAssembler& ExpressionAssembler::loadLocal(int8_t offset)
{
    return op(0x58).u8(static_cast<uint8_t>(offset));
}

ExpressionAssembler& ExpressionAssembler::storeLocal(int8_t offset)
{
    return op(0x59).u8(static_cast<uint8_t>(offset));
}

ExpressionAssembler& ExpressionAssembler::pick(uint8_t depth)
{
    return op(0x60).u8(depth);
}

ExpressionAssembler& ExpressionAssembler::poke(uint8_t depth)
{
    return op(0x61).u8(depth);
}

ExpressionAssembler& ExpressionAssembler::newArray(uint32_t elementType)
{
    return op(0x5a).u32(elementType);
}

ExpressionAssembler& ExpressionAssembler::loadArgument(uint8_t index, uint8_t argumentCount)
{
    return loadLocal(static_cast<int8_t>(-2 - (argumentCount - 1 - index)));
}

ExpressionAssembler& ExpressionAssembler::storeResult(uint8_t argumentCount)
{
    return storeLocal(static_cast<int8_t>(-2 - argumentCount));
}

ExpressionAssembler& ExpressionAssembler::callFunction(Label entry, uint8_t argumentCount,
    const std::function<void(ExpressionAssembler&)>& pushArguments)
{
    pushZero();
    if (pushArguments)
        pushArguments(*this);
    call(entry);
    return popN(argumentCount);
}

ExpressionAssembler& ExpressionAssembler::callNativeFunction(int32_t index, uint8_t argumentCount,
    const std::function<void(ExpressionAssembler&)>& pushArguments)
{
    pushZero();
    if (pushArguments)
        pushArguments(*this);
    pushZero();
    callNative(3, index);
    return popN(static_cast<uint8_t>(argumentCount + 1));
}

}
