/*
 * Writes commands into a shared CodeAssembler: the escape unit and the command code, then each
 * operand as a tag, a two-byte length placeholder and its expression with a closing 0xFF, and
 * finally a 0xFF tag that ends the block. The operand factories return closures that write their
 * expression only when the command is emitted. That is why labels those closures reference resolve
 * when the code assembler finishes.
 */
#include "tests/support/scenario/CommandAssembler.h"

#include "tests/support/scenario/ExpressionAssembler.h"

#include <cstring>
#include <stdexcept>

namespace tyr::test {

namespace {

constexpr uint8_t kHalt = 0xFF;

}

CommandAssembler& CommandAssembler::command(uint16_t code, const std::vector<Operand>& operands)
{
    beginCommand(code);
    for (const Operand& each : operands)
        operand(each);
    return endOperands();
}

CommandAssembler& CommandAssembler::beginCommand(uint16_t code)
{
    // The escape is one code-text unit, so its width follows the code page, while the command code
    // is always two bytes.
    m_code.unit(0x1B);
    m_code.out().u16(code);
    return *this;
}

CommandAssembler& CommandAssembler::operand(const Operand& operand)
{
    ByteWriter& out = m_code.out();
    out.u8(operand.tag);
    const size_t lengthAt = out.size();
    out.u16(0);
    if (operand.expression)
        operand.expression(m_code);
    out.u8(kHalt);
    // The length counts from just after the length field through the halt; an intValue operand
    // gives 1 + 4 + 1 = 6.
    const size_t length = out.size() - lengthAt - 2;
    if (length > 0xFFFF)
        throw std::length_error("operand longer than 65535 bytes");
    // The length is written by hand, low byte first, because ByteWriter can patch only four bytes
    // at a time.
    out.data()[lengthAt] = static_cast<uint8_t>(length);
    out.data()[lengthAt + 1] = static_cast<uint8_t>(length >> 8);
    return *this;
}

CommandAssembler& CommandAssembler::endOperands()
{
    m_code.out().u8(0xFF);
    return *this;
}

CommandAssembler::Operand CommandAssembler::intValue(uint8_t tag, int32_t value)
{
    return { tag, [value](CodeAssembler& code) { code.out().u8(0x15).i32(value); } };
}

CommandAssembler::Operand CommandAssembler::doubleValue(uint8_t tag, double value)
{
    return { tag, [value](CodeAssembler& code) {
                uint8_t bytes[8];
                std::memcpy(bytes, &value, sizeof bytes);
                code.out().u8(0x1c).bytes(bytes, sizeof bytes);
            } };
}

CommandAssembler::Operand CommandAssembler::codeAddress(uint8_t tag, Label target)
{
    return { tag, [target](CodeAssembler& code) {
                code.out().u8(0x70);
                code.labelAddress(target);
            } };
}

CommandAssembler::Operand CommandAssembler::codeAddress(uint8_t tag, uint32_t target)
{
    return { tag, [target](CodeAssembler& code) { code.out().u8(0x70).u32(target); } };
}

CommandAssembler::Operand CommandAssembler::expression(uint8_t tag, std::function<void(ExpressionAssembler&)> write)
{
    return { tag, [write = std::move(write)](CodeAssembler& code) {
                ExpressionAssembler e(code);
                write(e);
            } };
}

CommandAssembler::Operand CommandAssembler::bytecode(uint8_t tag, std::vector<uint8_t> bytes)
{
    return { tag, [bytes = std::move(bytes)](CodeAssembler& code) { code.raw(bytes); } };
}

}
