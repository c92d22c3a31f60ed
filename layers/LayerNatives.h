#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/NativeFunctionId.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <cstdint>

namespace tyr {

// The id of a native from its 16 stored bytes written as 32 hexadecimal digits.
constexpr NativeFunctionId nativeIdFromHex(const char (&hex)[33])
{
    auto digit = [](char c) -> uint8_t {
        return static_cast<uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    NativeFunctionId id;
    for (int i = 0; i < 16; ++i)
        id.bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(digit(hex[2 * i]) << 4 | digit(hex[2 * i + 1]));
    return id;
}

// The arguments of a native that returns nothing: the top cell is left alone and the arguments lie
// directly below it, the last one nearest the top. Construction checks that the stack holds them and
// the top ("Short stack size."); each getter checks its cell's tag ("Type mismatch.").
class NativeArgumentsNoResult {
public:
    NativeArgumentsNoResult(ketvm::ExecutionContext& context, uint32_t count) : m_context(context)
    {
        if (context.size() < count + 1)
            throw ketvm::VMException("Short stack size.");
        m_first = context.size() - 1 - count;
    }

    int32_t int32At(uint32_t index) const { return cell(index, ketvm::ValueTag::Int32).i32; }
    ketvm::Object* objectAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Object).object; }
    // Checks the tag of every argument before any is used.
    void expect(uint32_t index, ketvm::ValueTag tag) const { cell(index, tag); }

private:
    const ketvm::Value& cell(uint32_t index, ketvm::ValueTag tag) const
    {
        const ketvm::Value& value = m_context.cellAt(m_first + index);
        if (value.tag != tag)
            throw ketvm::VMException("Type mismatch.");
        return value;
    }

    ketvm::ExecutionContext& m_context;
    uint32_t m_first { 0 };
};

}
