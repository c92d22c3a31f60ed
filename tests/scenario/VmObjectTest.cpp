/*
 * Tests the VM's object instructions: loads and stores through references into record members,
 * tuple members and array elements; array creation, concatenation, resizing and comparison;
 * cloning and block copy; and the reference counts these leave behind. Table-driven cases go
 * through expectVmCases with a setup that registers types 9 to 12 and puts a fresh Vars record at
 * preset 0. ObjectFixture does the same setup once, so a test can inspect the runner's stack,
 * context cells and object counts between runs. Each case lists its program, the expected stack as
 * space-separated tokens such as "i32:77", and, when the run fails, its error message.
 */
#include "scenario/ArrayType.h"
#include "scenario/ExecutionContext.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TupleType.h"
#include "scenario/TypeManager.h"
#include "tests/scenario/VmTestCases.h"

#include <cmath>
#include <cstring>

using namespace ketvm;
using namespace tyr::test;

namespace {

using E = ExpressionAssembler;

// VM type indices of primitive kinds, used as the element type for newArray, pushString8 and
// pushConstantArray.
constexpr uint32_t kVmInt8 = 0, kVmInt16 = 1, kVmInt32 = 2, kVmObjectRef = 6, kVmCodeAddress = 8;

// Shortens the member lists in addTypes; each call asks makePrimitiveType for a type of that kind.
TypePtr vmPrim(PrimitiveKind kind)
{
    return makePrimitiveType(kind);
}

// Types 9 to 12 of every test here:
//  9 the record "Vars" {int8 a, int16 b, int32 c, int64 d, float e, double f, object g,
//    reference h, code address i}, the game variables;
// 10 the tuple (int32, double);
// 11 a record {int8 flag, int32 n};
// 12 an array of 3 int32.
constexpr uint32_t kVars = 9, kTuple = 10, kFlagged = 11, kInt32x3 = 12;

// A runner with the test types registered and a Vars record at preset 0, which the fixture also
// holds, so C++ code can set and read its members around runs.
struct ObjectFixture {
    VmRunner vm;
    // Holds one count of the record; CloneIsShallow expects this count among the three it checks.
    ObjectRef game;

    // addTypes must run before typeAt(kVars), since index 9 only exists once the four types are
    // added.
    ObjectFixture()
    {
        addTypes(vm);
        // adopt takes over the count from create without adding one: a fresh probe's count is 1,
        // and storing it into member g raises it to 2.
        game = ObjectRef::adopt(Object::create(vm.typeAt(kVars)));
        vm.setPreset(0, game);
    }

    // The order of the four addType calls fixes their indices at 9, 10, 11 and 12, matching kVars,
    // kTuple, kFlagged and kInt32x3.
    static void addTypes(VmRunner& vm)
    {
        vm.addType(std::make_shared<RecordType>(std::vector<RecordType::Member> {
                       { "a", vmPrim(PrimitiveKind::Int8) }, { "b", vmPrim(PrimitiveKind::Int16) }, { "c", vmPrim(PrimitiveKind::Int32) },
                       { "d", vmPrim(PrimitiveKind::Int64) }, { "e", vmPrim(PrimitiveKind::Float) }, { "f", vmPrim(PrimitiveKind::Double) },
                       { "g", vmPrim(PrimitiveKind::ObjectRef) }, { "h", vmPrim(PrimitiveKind::StorageRef) },
                       { "i", vmPrim(PrimitiveKind::CodeAddress) } }),
            "Vars");
        vm.addType(std::make_shared<TupleType>(std::vector<TypePtr> { vmPrim(PrimitiveKind::Int32), vmPrim(PrimitiveKind::Double) }));
        vm.addType(std::make_shared<RecordType>(std::vector<RecordType::Member> {
            { "flag", vmPrim(PrimitiveKind::Int8) }, { "n", vmPrim(PrimitiveKind::Int32) } }));
        vm.addType(makeArrayType(vmPrim(PrimitiveKind::Int32), 3));
    }

    // Builds a reference to the game record and narrows it to record member i, in Vars order: 2 is
    // the int32 c and 6 is the object g.
    Reference member(uint32_t i) const
    {
        Reference place = Reference::toObject(game);
        place.selectRecordMember(i);
        return place;
    }

    // Appends halt so every program ends, then returns the runner's error text; the tests treat an
    // empty string as success.
    std::string run(const std::function<void(E&)>& program)
    {
        E e;
        program(e);
        e.halt();
        return vm.run(e.finish());
    }
};

// The setup runs for each case, so every case starts with its own zero-initialised Vars record at
// preset 0, unrelated to any ObjectFixture.
void expectObjectCases(const std::vector<VmCase>& cases)
{
    expectVmCases(cases, [](VmRunner& vm) {
        ObjectFixture::addTypes(vm);
        vm.setPreset(0, ObjectRef::adopt(Object::create(vm.typeAt(kVars))));
    });
}

}

TEST(VmObjectTest, LoadsAndStoresThroughReferences)
{
    // Worked values: 0xff stored as int8 loads as -1 signed and 255 unsigned; 0x1234 keeps its low
    // byte 0x34, which is 52; 0x18000 keeps 0x8000, read as -32768 or 32768. "ref+3" shows member
    // c at byte offset 3 after the 1-byte a and the 2-byte b, with no padding. Element 2 of int32s
    // lands at ref+8, member 1 of the flagged record at ref+1. Index 9 is one past the nine Vars
    // members, and type 13 is one past the last type. Presets 1 and 2 are null, while index 4 is
    // rejected.
    expectObjectCases({
        { "preset member read", [](E& e) { e.presetReference(0).member(2).pushInt(77).storeI32().presetReference(0).member(2).loadI32(); }, "i32:77" },
        { "int8 signed and unsigned",
            [](E& e) { e.presetReference(0).member(0).pushInt(0xff).storeI8().presetReference(0).member(0).dup().loadI8().swap().loadU8(); },
            "i32:-1 i32:255" },
        { "int8 store keeps the low byte", [](E& e) { e.presetReference(0).member(0).pushInt(0x1234).storeI8().presetReference(0).member(0).loadU8(); }, "i32:52" },
        { "int16 signed and unsigned",
            [](E& e) { e.presetReference(0).member(1).pushInt(0x18000).storeI16().presetReference(0).member(1).dup().loadI16().swap().loadU16(); },
            "i32:-32768 i32:32768" },
        { "int32 by the unsigned load", [](E& e) { e.presetReference(0).member(2).pushInt(-2).storeI32().presetReference(0).member(2).loadU32(); }, "i32:-2" },
        { "int64", [](E& e) { e.presetReference(0).member(3).pushI64(-7).storeI64().presetReference(0).member(3).dup().loadI64().swap().loadU64(); },
            "i64:-7 i64:-7" },
        { "float", [](E& e) { e.presetReference(0).member(4).pushF32(0.5f).storeF32().presetReference(0).member(4).loadF32(); }, "f32:0.5" },
        { "double", [](E& e) { e.presetReference(0).member(5).pushF64(1.25).storeF64().presetReference(0).member(5).loadF64(); }, "f64:1.25" },
        { "object",
            [](E& e) { e.newObject(kFlagged).presetReference(0).member(6).pick(1).storeObject().presetReference(0).member(6).loadObject().eqObject(); },
            "i32:1" },
        { "reference",
            [](E& e) { e.presetReference(0).member(7).newObject(kFlagged).toReference().member(1).storeReference().presetReference(0).member(7).loadReference(); },
            "ref+1" },
        { "code address", [](E& e) { e.presetReference(0).member(8).pushCodeAddress(uint32_t { 42 }).storeCodeAddress().presetReference(0).member(8).loadCodeAddress(); }, "code:42" },
        { "member by operand keeps the reference", [](E& e) { e.presetReference(0).memberReference(2); }, "ref+0 ref+3" },
        { "tuple member", [](E& e) { e.newObject(kTuple).toReference().pushInt(1).tupleMember().loadF64(); }, "f64:0" },
        { "array element", [](E& e) { e.newObject(kInt32x3).toReference().element(2); }, "ref+8" },
        { "set member flag", [](E& e) { e.newObjectWithReference(kFlagged).setMemberFlag(0).member(0).loadI8().swap().pop(); }, "i32:1" },
        { "preset object", [](E& e) { e.pushPreset(0).pushPreset(1); }, "obj obj:null" },
        { "int32 store into int16", [](E& e) { e.presetReference(0).member(1).pushInt(1).storeI32(); }, "", "Primitive type mismatch." },
        { "load of a record", [](E& e) { e.presetReference(0).loadI32(); }, "", "Not primitive type." },
        { "store of the wrong cell", [](E& e) { e.presetReference(0).member(2).pushF32(1).storeI32(); }, "", "Type mismatch." },
        { "store without a reference", [](E& e) { e.pushInt(1).pushInt(1).storeI32(); }, "", "Type mismatch." },
        { "store short", [](E& e) { e.pushInt(1).storeI32(); }, "", "Short stack size." },
        { "load of an int", [](E& e) { e.pushInt(1).loadI32(); }, "", "Type mismatch." },
        { "load on empty", [](E& e) { e.loadI32(); }, "", "Short stack size." },
        { "null object to reference, then load", [](E& e) { e.pushNull().toReference(); }, "ref:null" },
        { "load through a null reference", [](E& e) { e.pushNull().toReference().loadI32(); }, "", "Null object reference." },
        { "member past the record", [](E& e) { e.presetReference(0).memberReference(9); }, "", "Invalid member index." },
        { "member of a tuple as a record", [](E& e) { e.newObject(kTuple).toReference().member(0); }, "", "Not composition type." },
        { "tuple index", [](E& e) { e.newObject(kTuple).toReference().pushInt(2).tupleMember(); }, "", "Tuple index out of range." },
        { "array index", [](E& e) { e.newObject(kInt32x3).toReference().element(-1); }, "", "Array index out of range." },
        { "array index at the count", [](E& e) { e.newObject(kInt32x3).toReference().element(3); }, "", "Array index out of range." },
        { "last array element stored and loaded",
            [](E& e) { e.newObject(kInt32x3).dup().toReference().element(2).pushInt(7).storeI32().toReference().element(2).loadI32(); },
            "i32:7" },
        { "int32 load of an int16 element", [](E& e) { e.pushInt(2).newArray(kVmInt16).toReference().element(1).loadI32(); }, "", "Primitive type mismatch." },
        { "flag on an int32 member", [](E& e) { e.presetReference(0).setMemberFlag(2); }, "", "Primitive type mismatch." },
        { "preset index 4", [](E& e) { e.pushPreset(4); }, "", "Invalid preset object index." },
        { "reference to a null preset", [](E& e) { e.presetReference(2); }, "", "Null object reference." },
        { "new object type index", [](E& e) { e.newObject(13); }, "", "Invalid type index." },
        { "clone of an int", [](E& e) { e.pushInt(1).clone(); }, "", "Type mismatch." },
        { "clone of null", [](E& e) { e.pushNull().clone(); }, "obj:null" },
    });
}

// Each count check adds up the probe's own handle plus every record member or stack cell that
// holds it.
TEST(VmObjectTest, ObjectsAreReleasedWithTheirLastReference)
{
    ObjectFixture f;
    ObjectRef probe = ObjectRef::adopt(Object::create(vmPrim(PrimitiveKind::Int32)));
    f.member(6).asObject().set(probe.get());
    EXPECT_EQ(probe->refCount(), 2);

    // Storing null releases the object the place held.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).member(6).pushNull().storeObject(); }), "");
    // Storing null into g releases the probe, leaving only the test's handle.
    EXPECT_EQ(probe->refCount(), 1);

    // Storing the object a place already holds keeps it alive throughout.
    f.member(6).asObject().set(probe.get());
    // The program loads g and stores the same object back into g; a count of 2 shows the store
    // neither leaks a count nor frees the object while replacing it with itself.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).member(6).dup().loadObject().storeObject(); }), "");
    EXPECT_EQ(probe->refCount(), 2);

    // A load of an object from a place that only the reference keeps alive.
    ASSERT_EQ(f.run([](E& e) { e.newObjectWithReference(kVars).swap().pop().member(6).presetReference(0).member(6).loadObject().storeObject(); }), "");
    ASSERT_EQ(f.run([](E& e) { e.newObjectWithReference(kVars).swap().pop().member(6).dup().presetReference(0).member(6).loadObject().storeObject().loadObject(); }), "");
    EXPECT_EQ(f.vm.stack(), "obj");
    // Three counts: the test's handle, game's g and the loaded copy on the stack. The temporary
    // records of both runs no longer hold the probe, so they were freed along with their last
    // reference.
    EXPECT_EQ(probe->refCount(), 3);
    f.vm.context().clear();
    // Clearing the context drops the stack's copy of the probe.
    EXPECT_EQ(probe->refCount(), 2);

    // 0x78 leaves two counts; popping both frees the object (its member releases the probe).
    ASSERT_EQ(f.run([](E& e) { e.newObjectWithReference(kVars).member(6).presetReference(0).member(6).loadObject().storeObject(); }), "");
    // Cell 0 holds the record that newObjectWithReference created; its reference was used up by
    // the store, which leaves this single count.
    Object* created = f.vm.context().cellAt(0).object;
    EXPECT_EQ(created->refCount(), 1);
    // The test's handle, game's g and the new record's g.
    EXPECT_EQ(probe->refCount(), 3);
    ASSERT_EQ(f.run([](E& e) { e.newObjectWithReference(kVars); }), "");
    // This run leaves both the object and its reference on the stack, hence 2. The probe drops to
    // 2 because the previous run's record no longer holds it.
    EXPECT_EQ(f.vm.context().cellAt(0).object->refCount(), 2);
    EXPECT_EQ(probe->refCount(), 2);
    // Drops the two stack counts of the last record.
    f.vm.context().clear();
}

// The clone gets copies of the scalars and one more count on each object it holds, but it is a
// separate record from the original.
TEST(VmObjectTest, CloneIsShallow)
{
    ObjectFixture f;
    ObjectRef probe = ObjectRef::adopt(Object::create(vmPrim(PrimitiveKind::Int32)));
    f.member(6).asObject().set(probe.get());
    f.member(2).asInt32().set(5);
    ASSERT_EQ(f.run([](E& e) {
        // Changes member c of the clone only, from 5 to 9, and keeps the clone on the stack.
        e.pushPreset(0).clone().dup().toReference().member(2).pushInt(9).storeI32();
        e.dup().toReference().member(2).loadI32();
    }), "");
    EXPECT_EQ(f.vm.stack(), "obj i32:9");
    // The test's handle, game's g and the clone's g.
    EXPECT_EQ(probe->refCount(), 3);
    // The original still reads 5, so the store went to the clone's own storage.
    EXPECT_EQ(f.member(2).asInt32().get(), 5);
    EXPECT_NE(f.vm.context().cellAt(0).object, f.game.get());
    EXPECT_EQ(f.game->refCount(), 3); // the fixture, the runner's preset and the context's
}

// copyBlock pops two references and copies the top (source) place into the one below (destination)
// when both have the same type.
TEST(VmObjectTest, BlockCopy)
{
    ObjectFixture f;
    ObjectRef oldHeld = ObjectRef::adopt(Object::create(vmPrim(PrimitiveKind::Int32)));
    ObjectRef newHeld = ObjectRef::adopt(Object::create(vmPrim(PrimitiveKind::Int32)));
    f.member(6).asObject().set(oldHeld.get());
    f.member(2).asInt32().set(31);

    // A copy of the whole record: scalars copied, references counted, the old ones released.
    Object* other = Object::create(f.vm.typeAt(kVars));
    Reference otherObject = Reference::toObject(ObjectRef::adopt(other));
    Reference otherMember = otherObject;
    otherMember.selectRecordMember(6);
    otherMember.asObject().set(newHeld.get());
    // The runner's preset keeps this record alive after otherObject goes out of scope.
    f.vm.setPreset(1, otherObject.object());
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).presetReference(1).copyBlock(); }), "");
    EXPECT_EQ(f.vm.stack(), "");
    // Game's g gave up oldHeld during the copy, leaving only the test's handle.
    EXPECT_EQ(oldHeld->refCount(), 1);
    // The test's handle, the source record's g and game's g.
    EXPECT_EQ(newHeld->refCount(), 3);
    EXPECT_EQ(f.member(2).asInt32().get(), 0);

    // Copying a place onto itself frees nothing.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).presetReference(0).copyBlock(); }), "");
    EXPECT_EQ(newHeld->refCount(), 3);
    // A member-to-member copy where the destination already holds the source's object also leaves
    // the count at 3.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).member(6).presetReference(1).member(6).copyBlock(); }), "");
    EXPECT_EQ(newHeld->refCount(), 3);

    // Places of different types: nothing copied, no error, both popped.
    f.member(2).asInt32().set(31);
    // The int32 member c and the whole record differ in type, so c keeps 31.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).member(2).presetReference(1).copyBlock(); }), "");
    EXPECT_EQ(f.vm.stack(), "");
    EXPECT_EQ(f.member(2).asInt32().get(), 31);
    // A null reference as the other operand is also accepted without an error.
    ASSERT_EQ(f.run([](E& e) { e.presetReference(0).member(2).pushNull().toReference().copyBlock(); }), "");
    EXPECT_EQ(f.run([](E& e) { e.presetReference(0).pushInt(1).copyBlock(); }), "Type mismatch.");
    EXPECT_EQ(f.run([](E& e) { e.presetReference(0).copyBlock(); }), "Short stack size.");
}

// Worked values: 0x7fffffff object references exceed the size limit; concatenating "ab" and "cd"
// compares equal to "abcd". Concatenating null with an array gives a new object of the same length
// (eqObject is 0, length 3). Resizing "ab" to 5 keeps 'b', which is 98, at index 1 and fills index
// 4 with 0. The length of null is 0.
TEST(VmObjectTest, ArrayInstructions)
{
    expectObjectCases({
        { "new array", [](E& e) { e.pushInt(4).newArray(kVmInt16).dup().arrayLength(); }, "obj i32:4" },
        { "new array negative", [](E& e) { e.pushInt(-1).newArray(kVmInt16); }, "", "Invalid newcount range." },
        { "new array type index", [](E& e) { e.pushInt(1).newArray(99); }, "", "Invalid type index." },
        { "new array of a float count", [](E& e) { e.pushF32(1).newArray(kVmInt8); }, "", "Type mismatch." },
        { "new array too large", [](E& e) { e.pushInt(0x7fffffff).newArray(kVmObjectRef); }, "", "Object is too large." },
        { "concatenate", [](E& e) { e.pushString8(kVmInt8, "ab").pushString8(kVmInt8, "cd").concat().pushString8(kVmInt8, "abcd").compareArrays(); }, "i32:0" },
        { "concatenate length", [](E& e) { e.pushString8(kVmInt8, "ab").pushString8(kVmInt8, "cde").concat().arrayLength(); }, "i32:5" },
        { "null then array is a new array",
            [](E& e) { e.pushString8(kVmInt8, "xyz").dup().pushNull().swap().concat().dup().pick(2).eqObject().swap().arrayLength(); },
            "obj i32:0 i32:3" },
        { "two nulls", [](E& e) { e.pushNull().pushNull().concat(); }, "obj:null" },
        { "int8 and int16 strings", [](E& e) { e.pushString8(kVmInt8, "a").pushString(kVmInt16, U"a", 2).concat(); }, "", "Element type mismatched." },
        { "concatenate a record", [](E& e) { e.pushString8(kVmInt8, "a").newObject(kFlagged).concat(); }, "", "Operand is not a array type." },
        { "concatenate an int", [](E& e) { e.pushNull().pushInt(1).concat(); }, "", "Type mismatch." },
        { "resize grows with zeros",
            [](E& e) { e.pushString8(kVmInt8, "ab").pushInt(5).resize().dup().arrayLength().swap().toReference().element(4).loadI8(); },
            "i32:5 i32:0" },
        { "resize keeps the elements", [](E& e) { e.pushString8(kVmInt8, "ab").pushInt(5).resize().toReference().element(1).loadI8(); }, "i32:98" },
        { "resize to 0 is an empty array", [](E& e) { e.pushString8(kVmInt8, "ab").pushInt(0).resize().dup().arrayLength(); }, "obj i32:0" },
        { "resize to -1", [](E& e) { e.pushString8(kVmInt8, "ab").pushInt(-1).resize(); }, "", "Invalid newcount range." },
        { "resize null", [](E& e) { e.pushNull().pushInt(1).resize(); }, "", "Null object reference" },
        { "resize a record", [](E& e) { e.newObject(kFlagged).pushInt(1).resize(); }, "", "Operand is not a array type." },
        { "length of null", [](E& e) { e.pushNull().arrayLength(); }, "i32:0" },
        { "length of a record", [](E& e) { e.newObject(kFlagged).arrayLength(); }, "", "Operand is not a array type." },
        { "length of an int", [](E& e) { e.pushInt(3).arrayLength(); }, "", "Type mismatch." },
    });
}

TEST(VmObjectTest, ArrayComparison)
{
    // Pushes operand a, then b, then compares them; the result is -1, 0 or 1 for a below, equal to
    // or above b.
    auto compare = [](std::function<void(E&)> a, std::function<void(E&)> b) {
        return [a, b](E& e) {
            a(e);
            b(e);
            e.compareArrays();
        };
    };
    // Pushes an int8 array holding the string's bytes.
    auto s8 = [](std::string text) { return [text](E& e) { e.pushString8(kVmInt8, text); }; };
    auto null = [](E& e) { e.pushNull(); };
    // Builds an int32 constant array of bytes.size() / 4 elements from raw bytes, so four 0xff
    // bytes make the single element -1.
    auto ints = [](std::vector<uint8_t> bytes) {
        return [bytes](E& e) { e.pushConstantArray(kVmInt32, static_cast<uint32_t>(bytes.size() / 4), bytes); };
    };
    // Copies the double's 8 bytes into a one-element constant array.
    auto doubles = [](double x) {
        return [x](E& e) {
            std::vector<uint8_t> bytes(8);
            std::memcpy(bytes.data(), &x, 8);
            e.pushConstantArray(5, 1, bytes);
        };
    };
    // Comparison is signed and element by element, and a shorter prefix comes first. "\x80" is
    // -128 as an int8 and so is below "A", while all-0xff int32 is -1 and so below 1. Null
    // compares like an empty array, and a NaN compares equal to any value.
    expectObjectCases({
        { "abc < abd", compare(s8("abc"), s8("abd")), "i32:-1" },
        { "abd > abc", compare(s8("abd"), s8("abc")), "i32:1" },
        { "prefix first", compare(s8("ab"), s8("abc")), "i32:-1" },
        { "equal", compare(s8("abc"), s8("abc")), "i32:0" },
        { "null equals empty", compare(null, s8("")), "i32:0" },
        { "null before a unit", compare(null, s8("a")), "i32:-1" },
        { "two nulls", compare(null, null), "i32:0" },
        { "signed units", compare(s8("\x80"), s8("A")), "i32:-1" },
        { "int32 signed", compare(ints({ 0xff, 0xff, 0xff, 0xff }), ints({ 1, 0, 0, 0 })), "i32:-1" },
        { "NaN equals anything", compare(doubles(std::nan("")), doubles(1.0)), "i32:0" },
        { "doubles", compare(doubles(-1.0), doubles(1.0)), "i32:-1" },
        { "kinds differ", compare(s8("a"), ints({ 1, 0, 0, 0 })), "", "Compared types mismatched." },
        { "records", [](E& e) { e.pushNull().pushInt(2).newArray(kFlagged).compareArrays(); }, "", "Element of array is not a primitive type." },
        { "code addresses", [](E& e) { e.pushInt(1).newArray(kVmCodeAddress).pushInt(1).newArray(kVmCodeAddress).compareArrays(); }, "",
            "Uncomparable primitive type." },
        { "a record operand", [](E& e) { e.newObject(kFlagged).pushNull().compareArrays(); }, "", "Operand is not a array type." },
    });
}

// Checks that the results of concat and resize take their own counts for the object references
// they hold, and that their operands release theirs.
TEST(VmObjectTest, ArrayResultsCountWhatTheyHold)
{
    ObjectFixture f;
    ObjectRef probe = ObjectRef::adopt(Object::create(vmPrim(PrimitiveKind::Int32)));
    // Adds the runner's and the context's preset counts to the test's own handle, for a base count
    // of 3.
    f.vm.setPreset(1, probe);
    // Two arrays of one object reference each, both holding the probe, concatenated and resized.
    auto arrayHoldingProbe = [](E& e) { e.pushInt(1).newArray(kVmObjectRef).dup().toReference().element(0).pushPreset(1).storeObject(); };
    ASSERT_EQ(f.run([&](E& e) {
        arrayHoldingProbe(e);
        arrayHoldingProbe(e);
        e.concat();
    }), "");
    // The test, the runner's and the context's presets, the result's two elements (the operands are gone).
    EXPECT_EQ(probe->refCount(), 5);
    f.vm.context().clear();
    // Clearing drops the concatenated array, and with it its two element counts.
    EXPECT_EQ(probe->refCount(), 3);

    ASSERT_EQ(f.run([&](E& e) {
        arrayHoldingProbe(e);
        e.pushInt(3).resize();
    }), "");
    // Base 3 plus one: only element 0 holds the probe, so the two added elements hold no counts.
    EXPECT_EQ(probe->refCount(), 4);
    f.vm.context().clear();
    ASSERT_EQ(f.run([&](E& e) {
        arrayHoldingProbe(e);
        e.pushInt(0).resize();
    }), "");
    // Resizing to 0 releases the only element that held the probe, leaving the base count.
    EXPECT_EQ(probe->refCount(), 3);
}
