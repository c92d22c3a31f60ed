/*
 * Reads a command's operand block: each tag up to 0xFF goes to the first row that takes it, which
 * reads the operand as its type and delivers the value to a field, optional, list or handler. Rows
 * point into the caller's variables, which must outlive the read.
 */
#include "scenario/OperandTable.h"

#include "scenario/CodeReader.h"
#include "scenario/Object.h"
#include "scenario/VariableRef.h"

namespace tyr {

namespace {

constexpr uint8_t kEndOfOperands = 0xFF;

}

Operand::Operand(uint8_t tag, std::optional<VariableRef>& field)
    : Operand(tag, 1, Type::Reference, Sink::Optional, &field)
{
}

template<typename T>
void Operand::deliver(uint8_t tag, T&& value) const
{
    using Value = std::decay_t<T>;
    // Picks the element of a run: with first tag 2, tag 4 goes to element 2 of the target.
    const size_t index = tag - m_first;
    switch (m_sink) {
    case Sink::Field:
        static_cast<Value*>(m_target)[index] = std::move(value);
        if (m_given)
            *m_given = true;
        break;
    case Sink::Optional:
        static_cast<std::optional<Value>*>(m_target)[index] = std::move(value);
        break;
    case Sink::List: {
        auto& list = *static_cast<std::vector<Value>*>(m_target);
        // Past the limit the value has already been read, so the stream stays in step and the
        // value is simply dropped.
        if (list.size() < m_limit)
            list.push_back(std::move(value));
        break;
    }
    case Sink::Handler:
        m_call(m_handler, tag, &value);
        break;
    }
}

void Operand::read(CodeReader& reader, uint8_t tag) const
{
    switch (m_type) {
    case Type::Int: deliver(tag, reader.readInt()); break;
    case Type::Bool: deliver(tag, reader.readBool()); break;
    case Type::Real: deliver(tag, reader.readReal()); break;
    case Type::String: deliver(tag, reader.readString()); break;
    case Type::WString: deliver(tag, reader.readWString()); break;
    case Type::Reference: deliver(tag, reader.readReference()); break;
    case Type::Object: deliver(tag, reader.readObject()); break;
    case Type::CodeAddress: deliver(tag, reader.readCodeAddress()); break;
    case Type::Unevaluated: {
        // at is the position of the 16-bit length; with at 100 and length 6 the reader moves to
        // 108, past the length and body, and 100 is delivered. A failed length read delivers
        // nothing.
        const uint32_t at = static_cast<uint32_t>(reader.position());
        uint16_t length = 0;
        if (reader.readUInt16(length)) {
            reader.setPosition(int64_t(at) + 2 + length);
            deliver(tag, uint32_t(at));
        }
        break;
    }
    }
}

void readOperandBlock(CodeReader& reader, std::initializer_list<Operand> rows)
{
    for (uint8_t tag = reader.readByte(); tag != kEndOfOperands; tag = reader.readByte()) {
        const Operand* row = rows.begin();
        while (row != rows.end() && !row->takes(tag))
            ++row;
        if (row != rows.end())
            row->read(reader, tag);
        else
            reader.evaluate();
    }
}

}
