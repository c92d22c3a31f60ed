/*
 * Exercises Object and Reference directly. New objects are zero-filled with a count of 1, and
 * References narrow by offset through record, tuple and array selectors, failing with fixed
 * messages without moving. Object and storage-reference slots hold counts on their targets, and
 * releasing the head of a very long chain frees it without recursion. The array byte helpers
 * convert int16 arrays to and from bytes.
 */
#include "scenario/ArrayBytes.h"
#include "scenario/ArrayType.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TupleType.h"
#include "scenario/VMException.h"

#include <gtest/gtest.h>

using namespace ketvm;

namespace {

TypePtr prim(PrimitiveKind kind)
{
    return makePrimitiveType(kind);
}

// Only VMException is caught; anything else fails the test.
template<typename F>
std::string vmError(F&& f)
{
    try {
        f();
    } catch (const VMException& error) {
        return error.what();
    }
    return "(no error)";
}

// A record {int32 n, double d, object o}.
TypePtr sampleRecord()
{
    return std::make_shared<RecordType>(std::vector<RecordType::Member> {
        { "n", prim(PrimitiveKind::Int32) }, { "d", prim(PrimitiveKind::Double) }, { "o", prim(PrimitiveKind::ObjectRef) } });
}

}

TEST(ObjectTest, CreatedZeroFilledWithCountOne)
{
    ObjectRef object = ObjectRef::adopt(Object::create(sampleRecord()));
    EXPECT_EQ(object->refCount(), 1);
    // An int32 then a double with no padding (member 1 sits at offset 4, below), then one object
    // slot.
    EXPECT_EQ(object->size(), 4u + 8u + kObjectSlotSize);
    for (uint32_t i = 0; i < object->size(); ++i)
        EXPECT_EQ(object->data()[i], 0);

    Reference member = Reference::toObject(object);
    member.selectRecordMember(1);
    EXPECT_EQ(member.offset(), 4);
    EXPECT_EQ(member.asDouble().get(), 0.0);
    member.asDouble().set(2.5);
    EXPECT_EQ(member.asDouble().get(), 2.5);
    EXPECT_EQ(object->refCount(), 2); // the reference holds one
}

TEST(ObjectTest, AccessorChecksInOrder)
{
    ObjectRef object = ObjectRef::adopt(Object::create(sampleRecord()));
    Reference whole = Reference::toObject(object);
    // d is a copy of whole, narrowed to the double member.
    Reference d = whole;
    d.selectRecordMember(1);
    // Each line trips a different check: a primitive of the wrong kind, a whole record, and a null
    // reference.
    EXPECT_EQ(vmError([&] { d.asInt32(); }), "Primitive type mismatch.");
    EXPECT_EQ(vmError([&] { whole.asInt32(); }), "Not primitive type.");
    EXPECT_EQ(vmError([] { Reference().asInt32(); }), "Null object reference.");
    // A hand-made reference past the data never reaches memory outside the object.
    TypePtr int32Type = prim(PrimitiveKind::Int32);
    // Four int32 bytes starting two before the end would overrun the object by two.
    Reference stray(object, static_cast<int32_t>(object->size() - 2), int32Type.get());
    EXPECT_EQ(vmError([&] { stray.asInt32(); }), "Reference out of range.");
}

TEST(ObjectTest, NarrowingChecksFormAndIndexAndChangesNothingOnFailure)
{
    auto tuple = std::make_shared<TupleType>(std::vector<TypePtr> { prim(PrimitiveKind::Int8), makeArrayType(prim(PrimitiveKind::Int16), 3) });
    ObjectRef object = ObjectRef::adopt(Object::create(tuple));
    Reference place = Reference::toObject(object);
    // The root is a tuple, so record selectors and counts fail, and a null Reference fails the
    // same way.
    EXPECT_EQ(vmError([&] { place.selectRecordMember(0); }), "Not composition type.");
    EXPECT_EQ(vmError([&] { place.recordMemberCount(); }), "Not composition type.");
    EXPECT_EQ(vmError([] { Reference().recordMemberCount(); }), "Not composition type.");
    EXPECT_EQ(Reference::toObject(ObjectRef::adopt(Object::create(sampleRecord()))).recordMemberCount(), 3u);
    // A two-member tuple has only indices 0 and 1; the failed select leaves the offset at 0.
    EXPECT_EQ(vmError([&] { place.selectTupleMember(2); }), "Tuple index out of range.");
    EXPECT_EQ(place.offset(), 0);
    place.selectTupleMember(1);
    EXPECT_EQ(tyr::VmArrayRef(place).getLength(), 3u);
    EXPECT_EQ(vmError([&] { place.selectArrayElement(3); }), "Array index out of range.");
    place.selectArrayElement(2);
    // The int8 takes byte 0, the array starts at 1, and int16 element 2 adds 2 * 2, giving 5.
    EXPECT_EQ(place.offset(), 5);
    place.asInt16().set(-7);
    EXPECT_EQ(place.asInt16().get(), -7);
    // Once narrowed to an int16 element, the place is no longer an array.
    EXPECT_EQ(vmError([&] { tyr::VmArrayRef(place).getLength(); }), "Not composition type.");
}

TEST(ObjectTest, SlotsCountTheirObjects)
{
    ObjectRef holder = ObjectRef::adopt(Object::create(sampleRecord()));
    ObjectRef first = ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int32)));
    ObjectRef second = ObjectRef::adopt(Object::create(prim(PrimitiveKind::Int32)));
    Reference o = Reference::toObject(holder);
    o.selectRecordMember(2);
    o.asObject().set(first.get());
    // first is held by its own ObjectRef and by the slot; replacing it releases that slot count
    // and takes one on second.
    EXPECT_EQ(first->refCount(), 2);
    o.asObject().set(second.get());
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    EXPECT_EQ(o.asObject().get(), second.get());

    auto refRecord = std::make_shared<RecordType>(std::vector<RecordType::Member> { { "r", prim(PrimitiveKind::StorageRef) } });
    ObjectRef refHolder = ObjectRef::adopt(Object::create(refRecord));
    Reference r = Reference::toObject(refHolder);
    r.selectRecordMember(0);
    Reference target = Reference::toObject(first);
    r.asReference().set(target);
    // first is now held by its ObjectRef, by target and by the stored reference: 3.
    EXPECT_EQ(first->refCount(), 3);
    Reference back = r.asReference().get();
    EXPECT_EQ(back.object(), first);
    // The stored reference keeps the type it was made with, here the object's whole type.
    EXPECT_EQ(back.type(), first->type().get());
    back.asInt32().set(42);
    EXPECT_EQ(Reference::toObject(first).asInt32().get(), 42);
}

TEST(ObjectTest, ReleaseFreesWhatTheLastCountHeld)
{
    // A chain of records, each holding the only count of the next; releasing the head frees them all
    // (the sanitizer build reports anything left behind). The chain is long enough that a recursive
    // release would exhaust the stack.
    auto node = std::make_shared<RecordType>(std::vector<RecordType::Member> {
        { "next", prim(PrimitiveKind::ObjectRef) }, { "ref", prim(PrimitiveKind::StorageRef) } });
    Object* head = Object::create(node);
    Object* tail = head;
    for (int i = 0; i < 200000; ++i) {
        Object* next = Object::create(node);
        // An ObjectRef built from a raw pointer adds a count for its lifetime, as watch shows
        // below by raising tail from 1 to 2.
        Reference slot = Reference::toObject(ObjectRef(tail));
        // Even steps link through the object slot and odd steps through the storage reference, so
        // both kinds of slot must release without recursing.
        slot.selectRecordMember(i % 2 == 0 ? 0 : 1);
        if (i % 2 == 0)
            slot.asObject().set(next);
        else
            slot.asReference().set(Reference::toObject(ObjectRef(next)));
        // next started at 1 and the slot added one, so this drops it back to the slot's count.
        next->release(); // the slot now holds the only count
        tail = next;
    }
    ObjectRef watch(tail);
    EXPECT_EQ(tail->refCount(), 2);
    // head's creation count is its only one, so this frees the chain down to tail, which watch
    // keeps alive.
    head->release();
    EXPECT_EQ(tail->refCount(), 1);
}

TEST(ObjectTest, ArrayByteHelpers)
{
    ObjectRef units = ObjectRef::adopt(Object::create(makeArrayType(prim(PrimitiveKind::Int16), 3)));
    const uint8_t bytes[] = { 0x41, 0x00, 0x42, 0x01, 0xFF };
    // Five bytes fill two whole units; the trailing byte is ignored.
    bytesToInt16Array(*units, bytes, sizeof bytes); // two whole units; the third stays 0
    // The unit-bytes form gives every unit's two bytes, 6 in all; int16ArrayToBytes gives one byte
    // per unit.
    EXPECT_EQ(int16ArrayToUnitBytes(*units), std::string("\x41\x00\x42\x01\x00\x00", 6));
    EXPECT_EQ(int16ArrayToBytes(*units), std::string("\x41\x42\x00", 3));
    // On an int16 array, the int8 helper returns an empty string.
    EXPECT_EQ(int8ArrayToBytes(*units), ""); // another element kind
    // 1 is the kind reported for int16 elements; null gives -1.
    EXPECT_EQ(arrayElementKind(units.get()), 1);
    EXPECT_EQ(arrayElementKind(nullptr), -1);
}
