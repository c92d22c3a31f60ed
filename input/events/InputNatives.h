#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <cstdint>

namespace tyr {

// The arguments of an input native: the top cell is left alone, the arguments lie directly below
// it (the last one nearest the top) and, for a native with a result, the result goes into the cell
// below the first argument. Construction checks the stack size ("Short stack size."); each getter
// checks its cell's tag ("Type mismatch.").
class InputNativeArguments {
public:
    InputNativeArguments(ketvm::ExecutionContext& context, uint32_t count, bool hasResult)
        : m_context(context)
    {
        if (context.size() < count + 1 + (hasResult ? 1u : 0u))
            throw ketvm::VMException("Short stack size.");
        m_first = context.size() - 1 - count;
    }

    int32_t int32At(uint32_t index) const { return cell(index, ketvm::ValueTag::Int32).i32; }
    uint32_t codeAddressAt(uint32_t index) const { return cell(index, ketvm::ValueTag::CodeAddress).code; }
    ketvm::Object* objectAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Object).object; }
    // Checks the tag of an argument before any is used.
    void expect(uint32_t index, ketvm::ValueTag tag) const { cell(index, tag); }

    void setResult(int32_t value)
    {
        ketvm::Value& result = m_context.cellAt(m_first - 1);
        result.releaseHeld();
        result.referenceType = nullptr;
        result.referenceOffset = 0;
        result.setInt32(value);
    }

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
