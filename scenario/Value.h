#pragma once

#include "scenario/Object.h"

#include <cstdint>

namespace ketvm {

class Reference;
class Type;

// The tag of a value-stack cell. These are not the primitive kinds of the type system: int8, int16
// and int32 places all travel as Int32 cells, and there are no unsigned tags.
enum class ValueTag : int32_t {
    Int32 = 0,
    Int64 = 1,
    Float = 2,
    Double = 3,
    Object = 4,      // counted Object pointer, or null
    Reference = 5,   // storage reference: counted Object pointer (or null), offset, type of the place
    CodeAddress = 6, // u32 byte position in the code
};

// One cell of the VM's value stack. A cell of tag Object or Reference owns one count on its object
// when the pointer is not null; whatever overwrites or removes such a cell releases that count,
// whatever copies it adds one. The cell itself is plain data: the stack's owner applies the rule.
struct Value {
    ValueTag tag;
    int32_t referenceOffset; // byte offset of a Reference cell's place
    union {
        int32_t i32;
        int64_t i64;
        float f32;
        double f64;
        Object* object; // Object and Reference cells
        uint32_t code;
    };
    const Type* referenceType; // type of a Reference cell's place, or null

    bool holdsObject() const { return static_cast<uint32_t>(tag) - 4u < 2u && object; }
    // Drops the count the cell holds, if any; the cell is left as it was.
    void releaseHeld() const
    {
        if (holdsObject())
            object->release();
    }
    void retainHeld() const
    {
        if (holdsObject())
            object->addRef();
    }

    // In-place setters: the tag and the payload only, so that a cell is written without a
    // temporary. A cell that holds an object must have been released by the caller.
    void setInt32(int32_t v) { tag = ValueTag::Int32; i32 = v; }
    void setInt64(int64_t v) { tag = ValueTag::Int64; i64 = v; }
    void setFloat(float v) { tag = ValueTag::Float; f32 = v; }
    void setDouble(double v) { tag = ValueTag::Double; f64 = v; }
    void setCodeAddress(uint32_t v) { tag = ValueTag::CodeAddress; code = v; }
    // An Object cell that takes over a count the caller owns (null allowed).
    void setAdoptedObject(Object* o) { tag = ValueTag::Object; object = o; }

    static Value makeInt32(int32_t v) { Value c; c.setInt32(v); return c; }
    static Value makeInt64(int64_t v) { Value c; c.setInt64(v); return c; }
    static Value makeFloat(float v) { Value c; c.setFloat(v); return c; }
    static Value makeDouble(double v) { Value c; c.setDouble(v); return c; }
    static Value makeCodeAddress(uint32_t v) { Value c; c.setCodeAddress(v); return c; }
    static Value adoptObject(Object* object) { Value c; c.setAdoptedObject(object); return c; }

    // target := source's contents, without count changes (the caller applies the rule). Cells
    // with a 4-byte payload are copied as their tag and payload alone: a cell whose fields were
    // just written one by one and is then read whole makes the processor wait for the writes.
    static void copyContents(Value& target, const Value& source)
    {
        switch (source.tag) {
        case ValueTag::Int32: target.setInt32(source.i32); return;
        case ValueTag::Float: target.setFloat(source.f32); return;
        case ValueTag::CodeAddress: target.setCodeAddress(source.code); return;
        default: target = source; return;
        }
    }

    // target := source. A cell assigned to itself is unchanged; otherwise the target's held object
    // is released, tag and payload copied, and the new held object gains one count. The new count
    // is taken before the old one is dropped, so assigning a cell holding the same object is safe.
    static void assign(Value& target, const Value& source)
    {
        if (&target == &source)
            return;
        source.retainHeld();
        Object* old = target.holdsObject() ? target.object : nullptr;
        copyContents(target, source);
        if (old)
            old->release();
    }
    // The target's held object is released; the target becomes a Reference cell holding the
    // reference, whose object gains one count.
    static void setReference(Value& target, const Reference& reference);
    // The Reference that a Reference cell holds (its object gains a count in the returned value).
    Reference toReference() const;

    Value() : tag(ValueTag::Int32), referenceOffset(0), i64(0), referenceType(nullptr) {}
};

}
