#pragma once

#include "tests/support/scenario/CodeAssembler.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tyr::test {

class ExpressionAssembler;

// Builds the decoder's code stream in a CodeAssembler: text runs, padding and end units, and
// command units (escape unit 0x1B, u16 command code, operand block). Every operand is {u8 tag,
// u16 length, expression bytecode}; the length is filled in when the operand ends, and the halt
// 0xFF is appended to each expression. Labels are the CodeAssembler's, so code addresses inside
// operands resolve with finish().
//
//     CommandAssembler c(scenario.code());
//     auto there = c.newLabel();
//     c.text(u"Hello").command(2, { CommandAssembler::codeAddress(1, there) }).bind(there).end();
class CommandAssembler {
public:
    using Label = CodeAssembler::Label;
    // Writes an expression (without its final halt) into the code.
    using ExpressionWriter = std::function<void(CodeAssembler&)>;

    struct Operand {
        uint8_t tag;
        ExpressionWriter expression;
    };

    explicit CommandAssembler(CodeAssembler& code) : m_code(code) {}

    CodeAssembler& code() { return m_code; }
    uint32_t position() const { return m_code.position(); }
    Label newLabel() { return m_code.newLabel(); }
    CommandAssembler& bind(Label label)
    {
        m_code.bind(label);
        return *this;
    }

    CommandAssembler& text(const std::u16string& text)
    {
        m_code.text(text);
        return *this;
    }
    CommandAssembler& pad()
    {
        m_code.unit(0);
        return *this;
    }
    CommandAssembler& end()
    {
        m_code.end();
        return *this;
    }
    CommandAssembler& raw(const std::vector<uint8_t>& bytes)
    {
        m_code.raw(bytes);
        return *this;
    }

    // A whole command: escape unit, code, the operands in order and the terminating tag 0xFF.
    CommandAssembler& command(uint16_t code, const std::vector<Operand>& operands = {});
    // The pieces, for malformed blocks: the escape unit and the code; one operand; the 0xFF tag.
    CommandAssembler& beginCommand(uint16_t code);
    CommandAssembler& operand(const Operand& operand);
    CommandAssembler& endOperands();

    // Operands of the usual kinds.
    static Operand intValue(uint8_t tag, int32_t value);      // 0x15 value
    static Operand boolValue(uint8_t tag, bool value) { return intValue(tag, value ? 1 : 0); }
    static Operand doubleValue(uint8_t tag, double value);    // 0x1c value
    static Operand codeAddress(uint8_t tag, Label target);    // 0x70 address
    static Operand codeAddress(uint8_t tag, uint32_t target); // 0x70 address
    // An expression written with the expression assembler over the same code (labels shared).
    static Operand expression(uint8_t tag, std::function<void(ExpressionAssembler&)> write);
    // An expression of raw bytecode (the halt is still appended).
    static Operand bytecode(uint8_t tag, std::vector<uint8_t> bytes);

private:
    CodeAssembler& m_code;
};

}
