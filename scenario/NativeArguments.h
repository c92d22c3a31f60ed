#pragma once

#include "scenario/ExecutionContext.h"
#include "scenario/VMException.h"
#include "scenario/Value.h"

#include <cstdint>

namespace tyr {

// Reads the arguments of a native and writes its result, following the native calling convention:
// the top cell is left alone, the arguments lie below it (the last one directly below the top) and
// the result goes into the cell below the first argument. Construction checks that the stack holds
// the arguments, the result cell and the top ("Short stack size."); each getter checks the tag of
// its argument ("Type mismatch.").
class NativeArguments {
public:
    NativeArguments(ketvm::ExecutionContext& context, uint32_t count)
        : m_context(context)
    {
        if (context.size() < count + 2)
            throw ketvm::VMException("Short stack size.");
        m_first = context.size() - 1 - count;
    }

    int32_t int32At(uint32_t index) const { return cell(index, ketvm::ValueTag::Int32).i32; }
    double doubleAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Double).f64; }
    // The object of an object argument (possibly null); no count is added.
    ketvm::Object* objectAt(uint32_t index) const { return cell(index, ketvm::ValueTag::Object).object; }

    void setInt32(int32_t value) { resultCell().setInt32(value); }
    void setDouble(double value) { resultCell().setDouble(value); }
    // Takes over the count the caller holds on the object.
    void setAdoptedObject(ketvm::Object* object) { resultCell().setAdoptedObject(object); }

private:
    const ketvm::Value& cell(uint32_t index, ketvm::ValueTag tag) const
    {
        const ketvm::Value& value = m_context.cellAt(m_first + index);
        if (value.tag != tag)
            throw ketvm::VMException("Type mismatch.");
        return value;
    }
    // The result cell, with whatever it held released.
    ketvm::Value& resultCell()
    {
        ketvm::Value& result = m_context.cellAt(m_first - 1);
        result.releaseHeld();
        result.referenceType = nullptr;
        result.referenceOffset = 0;
        return result;
    }

    ketvm::ExecutionContext& m_context;
    uint32_t m_first { 0 };
};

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
