/*
 * Tests the VM type layer: primitive sizes and reference flags, the packed layouts of records,
 * tuples and arrays with their offset and index lookups, the 32-bit size limit, structural
 * equality and TypeManager registration. typeVmError turns a VMException into its message and a
 * clean run into "(no error)", so checks compare exact texts. Null members are expected as
 * std::invalid_argument instead.
 */
#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/TupleType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ketvm;

namespace {

TypePtr typePrim(PrimitiveKind kind)
{
    return makePrimitiveType(kind);
}

TypePtr record(std::vector<RecordType::Member> members)
{
    return std::make_shared<RecordType>(std::move(members));
}

// Only VMException is caught, so any other exception escapes and fails the test.
template<typename F>
std::string typeVmError(F&& f)
{
    try {
        f();
    } catch (const VMException& error) {
        return error.what();
    }
    return "(no error)";
}

}

TEST(TypeTest, PrimitiveSizesAndReferences)
{
    // Indexed by the PrimitiveKind value 0 to 8. Kinds 6 and 7 take the object and reference slot
    // sizes and are the only ones that contain a reference.
    const uint32_t sizes[] = { 1, 2, 4, 8, 4, 8, kObjectSlotSize, kReferenceSlotSize, 4 };
    for (uint32_t kind = 0; kind <= 8; ++kind) {
        PrimitiveType type(static_cast<PrimitiveKind>(kind));
        EXPECT_EQ(type.size(), sizes[kind]) << kind;
        EXPECT_EQ(type.containsReference(), kind == 6 || kind == 7) << kind;
    }
    // A kind past the last one has size 0.
    EXPECT_EQ(PrimitiveType(static_cast<PrimitiveKind>(9)).size(), 0u);
}

TEST(TypeTest, RecordLayoutIsPackedWithoutPadding)
{
    auto type = record({ { "a", typePrim(PrimitiveKind::Int8) }, { "b", typePrim(PrimitiveKind::Int32) }, { "c", typePrim(PrimitiveKind::Int64) } });
    auto& r = static_cast<const RecordType&>(*type);
    // 1 + 4 + 8 = 13 with no alignment padding, which gives offsets 0, 1 and 5.
    EXPECT_EQ(r.size(), 13u);
    EXPECT_EQ(r.memberOffset(0), 0u);
    EXPECT_EQ(r.memberOffset(1), 1u);
    EXPECT_EQ(r.memberOffset(2), 5u);
    // memberIndexAt maps a byte offset to the member covering it, so offsets 1 to 4 give member 1.
    // Offset 13, past the end, gives the member count 3.
    EXPECT_EQ(r.memberIndexAt(0), 0u);
    EXPECT_EQ(r.memberIndexAt(4), 1u);
    EXPECT_EQ(r.memberIndexAt(12), 2u);
    EXPECT_EQ(r.memberIndexAt(13), 3u);
    EXPECT_EQ(typeVmError([&] { r.memberOffset(3); }), "Invalid member index.");
    EXPECT_EQ(typeVmError([&] { r.member(3); }), "Invalid member index.");
}

TEST(TypeTest, ZeroSizeMembersShareAnOffsetAndTheLastWins)
{
    TupleType tuple({ typePrim(PrimitiveKind::Int32), record({}), typePrim(PrimitiveKind::Int8) });
    // The empty record adds no bytes, so it and the following int8 both start at 4, and
    // memberIndexAt(4) picks the later one, 2.
    EXPECT_EQ(tuple.size(), 5u);
    EXPECT_EQ(tuple.memberOffset(1), 4u);
    EXPECT_EQ(tuple.memberOffset(2), 4u);
    EXPECT_EQ(tuple.memberIndexAt(4), 2u);
    EXPECT_EQ(typeVmError([&] { tuple.memberType(3); }), "Tuple index out of range.");
}

TEST(TypeTest, ArrayMembersAndUncheckedIndexAt)
{
    ArrayType array(typePrim(PrimitiveKind::Int16), 4);
    EXPECT_EQ(array.size(), 8u);
    EXPECT_EQ(array.memberOffset(3), 6u);
    EXPECT_EQ(array.memberIndexAt(7), 3u);
    // memberIndexAt divides by the element size without a range check: 7 gives 3 and 9 gives 4,
    // one past the end. memberOffset(4) throws instead.
    EXPECT_EQ(array.memberIndexAt(9), 4u);
    EXPECT_EQ(typeVmError([&] { array.memberOffset(4); }), "Array index out of range.");

    ArrayType empty(typePrim(PrimitiveKind::ObjectRef), 0);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.memberCount(), 0u);
    // containsReference follows the element type even when there are no elements.
    EXPECT_TRUE(empty.containsReference());

    // Elements of size 0 cover no byte.
    ArrayType ofEmpty(record({}), 3);
    // No size-0 element covers offset 0, so the result is the count 3.
    EXPECT_EQ(ofEmpty.memberIndexAt(0), 3u);
}

TEST(TypeTest, SizesBeyond32BitsAreRefused)
{
    // 0x0FFFFFFF elements of 8 bytes make 0x7FFFFFF8. 0x20000000 elements would make 2^32, which
    // is refused.
    auto big = makeArrayType(typePrim(PrimitiveKind::Int64), 0x0FFFFFFF);
    EXPECT_EQ(big->size(), 0x7FFFFFF8u);
    EXPECT_EQ(typeVmError([&] { ArrayType(typePrim(PrimitiveKind::Int64), 0x20000000); }), "Type is too large.");
    // Two such arrays sum to 0xFFFFFFF0, still within 32 bits. A third goes past the limit.
    EXPECT_EQ(typeVmError([&] { TupleType({ big, big }); }), "(no error)");
    EXPECT_EQ(typeVmError([&] { TupleType({ big, big, big }); }), "Type is too large.");
}

TEST(TypeTest, NullMembersAreInvalidArguments)
{
    EXPECT_THROW(ArrayType(nullptr, 1), std::invalid_argument);
    EXPECT_THROW(TupleType({ nullptr }), std::invalid_argument);
    EXPECT_THROW(RecordType({ { "a", nullptr } }), std::invalid_argument);
}

TEST(TypeTest, StructuralEquality)
{
    auto i8 = typePrim(PrimitiveKind::Int8);
    auto i32 = typePrim(PrimitiveKind::Int32);
    auto ab = record({ { "a", i8 }, { "b", i32 } });
    // Equality is structural: a separately made int8 with the same names and order matches. A
    // renamed or reordered member does not match, nor does a null pointer or a tuple of the same
    // member types.
    EXPECT_TRUE(ab->equals(record({ { "a", typePrim(PrimitiveKind::Int8) }, { "b", i32 } }).get()));
    EXPECT_FALSE(ab->equals(record({ { "a", i8 }, { "c", i32 } }).get()));
    EXPECT_FALSE(ab->equals(record({ { "b", i32 }, { "a", i8 } }).get()));
    EXPECT_FALSE(ab->equals(nullptr));
    EXPECT_FALSE(TupleType({ i8, i32 }).equals(ab.get()));
    // Arrays compare their element types structurally, and their counts.
    EXPECT_TRUE(ArrayType(ab, 2).equals(makeArrayType(record({ { "a", i8 }, { "b", i32 } }), 2).get()));
    EXPECT_FALSE(ArrayType(ab, 2).equals(makeArrayType(ab, 3).get()));
}

TEST(TypeTest, ContainsReferenceFollowsTheMembers)
{
    EXPECT_TRUE(ArrayType(typePrim(PrimitiveKind::ObjectRef), 3).containsReference());
    EXPECT_TRUE(record({ { "r", typePrim(PrimitiveKind::StorageRef) } })->containsReference());
    EXPECT_FALSE(record({ { "c", typePrim(PrimitiveKind::CodeAddress) } })->containsReference());
    EXPECT_TRUE(TupleType({ typePrim(PrimitiveKind::Int8), makeArrayType(typePrim(PrimitiveKind::ObjectRef), 1) }).containsReference());
}

TEST(TypeTest, RecordNamesNeedNotBeDistinct)
{
    auto type = record({ { "x", typePrim(PrimitiveKind::Int8) }, { "x", typePrim(PrimitiveKind::Int32) } });
    auto& r = static_cast<const RecordType&>(*type);
    // A name lookup returns the first match. A missing name returns the member count, 2.
    EXPECT_EQ(r.memberIndexByName("x"), 0u);
    EXPECT_EQ(r.memberIndexByName("y"), 2u);
}

TEST(TypeTest, ManagerRegistration)
{
    TypeManager manager;
    auto a = record({ { "v", typePrim(PrimitiveKind::Int32) } });
    auto copy = record({ { "v", typePrim(PrimitiveKind::Int32) } });
    // registerType hands out indices from 0. Registering the same pointer again, or reusing a name
    // even with a structurally equal type, throws and adds nothing, so the count stays 1.
    EXPECT_EQ(manager.registerType(a, "A"), 0u);
    EXPECT_EQ(typeVmError([&] { manager.registerType(a, "Other"); }), "Type is already registered.");
    EXPECT_EQ(typeVmError([&] { manager.registerType(copy, "A"); }), "Type name duplicated.");
    EXPECT_EQ(typeVmError([&] { manager.registerType(nullptr); }), "Null type pointer.");
    EXPECT_EQ(manager.typeCount(), 1u);
    EXPECT_EQ(manager.registerType(copy), 1u);

    EXPECT_EQ(manager.typeByName("A"), a);
    EXPECT_EQ(manager.nameOf(a.get()), "A");
    // A type registered without a name reports an empty name.
    EXPECT_EQ(manager.nameOf(copy.get()), "");
    EXPECT_EQ(manager.typeAt(1), copy);
    EXPECT_EQ(typeVmError([&] { manager.typeAt(2); }), "Invalid type index.");
    EXPECT_EQ(typeVmError([&] { manager.typeByName("B"); }), "Invalid type name.");
}
