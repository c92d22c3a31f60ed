#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <cstdint>

namespace tyr {

// Reads the arguments of a native, following the native calling convention: the top cell is left
// alone, the arguments lie below it (the last one directly below the top) and a result, if the native
// has one, goes into the cell below the first argument. Construction checks that the stack holds the
// arguments, the result cell if any and the top ("Short stack size."); each getter checks the tag of
// its argument ("Type mismatch.").
class NativeArgumentCells {
public:
    NativeArgumentCells(ketvm::ExecutionContext& context, uint32_t count, bool hasResult)
        : m_context(context)
    {
        if (context.size() < count + 1 + (hasResult ? 1u : 0u))
            throw ketvm::VMException("Short stack size.");
        m_first = context.size() - 1 - count;
    }

    int32_t int32At(uint32_t index) const { return cell(index, ketvm::ValueTag::Int32).i32; }
    double doubleAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Double).f64; }
    uint32_t codeAddressAt(uint32_t index) const { return cell(index, ketvm::ValueTag::CodeAddress).code; }
    // The object of an object argument (possibly null); no count is added.
    ketvm::Object* objectAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Object).object; }
    // Checks the tag of an argument before any is used.
    void expect(uint32_t index, ketvm::ValueTag tag) const { cell(index, tag); }

protected:
    // The result cell, with whatever it held released; only for a native with a result.
    ketvm::Value& resultCell()
    {
        ketvm::Value& result = m_context.cellAt(m_first - 1);
        result.releaseHeld();
        result.referenceType = nullptr;
        result.referenceOffset = 0;
        return result;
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

// The arguments and the result of a native that returns a value.
class NativeArguments : public NativeArgumentCells {
public:
    NativeArguments(ketvm::ExecutionContext& context, uint32_t count) : NativeArgumentCells(context, count, true) { }

    void setInt32(int32_t value) { resultCell().setInt32(value); }
    void setDouble(double value) { resultCell().setDouble(value); }
    // Takes over the count the caller holds on the object.
    void setAdoptedObject(ketvm::Object* object) { resultCell().setAdoptedObject(object); }
};

// The arguments of a native that returns nothing.
class NativeArgumentsNoResult : public NativeArgumentCells {
public:
    NativeArgumentsNoResult(ketvm::ExecutionContext& context, uint32_t count) : NativeArgumentCells(context, count, false) { }
};

}
