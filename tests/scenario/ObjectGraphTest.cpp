/*
 * Saves object graphs with ObjectWriter through the TYR5 stream binding, reads them back with
 * ObjectReader, and checks that shape, values, named types and reference paths survive, while
 * malformed or cut blocks fail with a known error. save fixes the writer's call order: add roots,
 * collect objects, collect types, write types, write objects, then reference paths. load mirrors
 * it: read types, read objects, resolve forward references, then storage references. vmError
 * reduces each outcome to one string: a VMException's message, "(format)" for an IO format error,
 * or "(no error)". An expected "" therefore means a VMException with an empty message.
 */
#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/MemoryInputStream.h"
#include "scenario/ArrayType.h"
#include "scenario/ObjectReader.h"
#include "scenario/ObjectReaderTYR5Stream.h"
#include "scenario/ObjectWriter.h"
#include "scenario/ObjectWriterTYR5Stream.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/Reference.h"
#include "scenario/TupleType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"
#include "tests/support/scenario/ByteWriter.h"
#include "tests/support/scenario/ScenarioBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace ketvm;
using tyr::test::ByteWriter;

namespace {

using Reader = ObjectReader<tyr::ObjectReaderTYR5Stream>;

TypePtr prim(PrimitiveKind kind)
{
    return makePrimitiveType(kind);
}

TypePtr record(std::vector<RecordType::Member> members)
{
    return std::make_shared<RecordType>(std::move(members));
}

// The new object's starting count (1, as ObjectTest checks) is adopted, so the returned ObjectRef
// is its only owner.
ObjectRef make(const TypePtr& type)
{
    return ObjectRef::adopt(Object::create(type));
}

// The returned Reference keeps a count on the object while it lives; selectRecordMember narrows it
// to the member at index of a record type.
Reference member(const ObjectRef& object, uint32_t index)
{
    Reference place = Reference::toObject(object);
    place.selectRecordMember(index);
    return place;
}

// Only VMException and IOFormatException are caught; anything else propagates and fails the test.
template<typename F>
std::string vmError(F&& f)
{
    try {
        f();
    } catch (const VMException& error) {
        return error.what();
    } catch (const ruvo::io::IOFormatException&) {
        return "(format)";
    }
    return "(no error)";
}

// A scenario with one section of code, for code addresses.
std::unique_ptr<tyr::VyrReader> scenarioWithCode()
{
    // Code addresses are written and read against a scenario, so this one holds a single "main"
    // section whose start label is bound to two text lines.
    tyr::test::ScenarioBuilder scenario;
    auto& code = scenario.code();
    auto start = code.newLabel();
    code.bind(start).text(u"first line of text").text(u"second line").end();
    scenario.section("main", start);
    auto bytes = scenario.bytes();
    auto reader = std::make_unique<tyr::VyrReader>();
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    // A failed parse is flagged here, but the reader is still returned.
    EXPECT_TRUE(reader->readStream(in));
    return reader;
}

const tyr::VyrReader& emptyScenario()
{
    // One default-constructed reader is shared by every call whose graph has no code addresses.
    static tyr::VyrReader reader;
    return reader;
}

// Writes a block with the roots, then the extra references after it.
std::vector<uint8_t> save(const std::vector<Object*>& roots, std::shared_ptr<const TypeManager> types,
    const std::vector<Reference>& references = {}, const tyr::VyrReader& scenario = emptyScenario())
{
    ruvo::io::ByteArrayOutputStream out;
    tyr::ObjectWriterTYR5Stream binding(out, scenario);
    ObjectWriter writer(binding, std::move(types));
    for (Object* root : roots)
        writer.addObject(root);
    // collectObjects gathers what is reachable from the added roots, numbered breadth-first as the
    // first test checks. Types are collected only after that, from the objects found, and written
    // before the objects that use them.
    writer.collectObjects();
    writer.collectTypes();
    writer.writeTypes();
    writer.writeObjects();
    // Paths follow the object block, so load reads them with readStorageReference after resolving
    // forward references; its referenceCount must match the number written here.
    for (const Reference& reference : references)
        writer.writeReferencePath(reference);
    return std::vector<uint8_t>(out.data(), out.data() + out.length());
}

struct Loaded {
    // In reader index order; index 0 is the first root.
    std::vector<ObjectRef> objects;
    std::vector<Reference> references;
};

Loaded load(const std::vector<uint8_t>& bytes, std::shared_ptr<const TypeManager> types, size_t referenceCount = 0,
    const tyr::VyrReader& scenario = emptyScenario())
{
    ruvo::io::MemoryInputStream in(bytes.data(), bytes.data() + bytes.size());
    tyr::ObjectReaderTYR5Stream binding(in, scenario);
    Reader reader(binding, std::move(types));
    reader.readTypes();
    reader.readObjects();
    // Slots that name objects read later are filled only here, so objects are collected after this
    // call.
    reader.resolveForwardReferences();
    Loaded loaded;
    for (uint32_t i = 0; i < reader.objectCount(); ++i)
        loaded.objects.push_back(reader.objectAt(i));
    // Reading fewer paths than were written leaves bytes behind and trips the check below.
    for (size_t i = 0; i < referenceCount; ++i)
        loaded.references.push_back(reader.readStorageReference());
    EXPECT_EQ(in.remaining(), 0u);
    return loaded;
}

// A record node {value: int32, next: object, other: object}.
TypePtr nodeType()
{
    // Members 1 and 2 are object slots, so nodes can link to each other and to themselves; with a
    // null TypeManager the type stays unnamed.
    return record({ { "value", prim(PrimitiveKind::Int32) }, { "next", prim(PrimitiveKind::ObjectRef) }, { "other", prim(PrimitiveKind::ObjectRef) } });
}

}

TEST(ObjectGraphTest, SharingAndCyclesComeBackWithTheSameShape)
{
    TypePtr node = nodeType();
    ObjectRef a = make(node), b = make(node), shared = make(node);
    member(a, 0).asInt32().set(1);
    member(b, 0).asInt32().set(2);
    member(shared, 0).asInt32().set(3);
    // a and b point at each other, both point at shared, and shared points at itself: a two-node
    // cycle, a shared target and a self loop.
    member(a, 1).asObject().set(b.get());
    member(b, 1).asObject().set(a.get());
    member(a, 2).asObject().set(shared.get());
    member(b, 2).asObject().set(shared.get());
    member(shared, 1).asObject().set(shared.get());

    // Only a is a root; b and shared are reached through its slots.
    auto bytes = save({ a.get() }, nullptr);
    Loaded loaded = load(bytes, nullptr);
    ASSERT_EQ(loaded.objects.size(), 3u);
    Object* a2 = loaded.objects[0].get();
    Object* b2 = member(loaded.objects[0], 1).asObject().get();
    Object* shared2 = member(loaded.objects[0], 2).asObject().get();
    ASSERT_TRUE(b2 && shared2);
    // Breadth-first numbering from the root.
    EXPECT_EQ(b2, loaded.objects[1].get());
    EXPECT_EQ(shared2, loaded.objects[2].get());
    EXPECT_EQ(member(loaded.objects[1], 1).asObject().get(), a2);
    EXPECT_EQ(member(loaded.objects[1], 2).asObject().get(), shared2);
    EXPECT_EQ(member(loaded.objects[2], 1).asObject().get(), shared2);
    EXPECT_EQ(member(loaded.objects[2], 0).asInt32().get(), 3);
    // The unnamed type is rebuilt once and shared by all three objects.
    EXPECT_EQ(a2->type(), shared2->type());
    // Counts: the list entry plus the references from the graph.
    EXPECT_EQ(a2->refCount(), 2);
    EXPECT_EQ(shared2->refCount(), 4);

    // Clearing each loaded next breaks the a2/b2 loop and shared2's self loop, so the counts can
    // fall to zero when Loaded is destroyed.
    for (const Loaded* graph : { &loaded }) {
        for (const ObjectRef& object : graph->objects)
            member(object, 1).asObject().set(nullptr);
    }
    // The same for the originals: clearing a.next breaks the a/b loop, and shared.next held shared
    // itself.
    member(a, 1).asObject().set(nullptr);
    member(shared, 1).asObject().set(nullptr);
}

TEST(ObjectGraphTest, ArraysOfEveryElementTypeRoundTrip)
{
    // The code-address array needs a scenario with code on both save and load.
    auto scenario = scenarioWithCode();
    TypePtr node = nodeType();
    ObjectRef target = make(node);
    member(target, 0).asInt32().set(77);
    // Members 0 to 5 hold only numbers and come first, so their bytes can be compared wholesale.
    // "t" mixes an int8 with an inline node record.
    TypePtr root = record({
        { "i8", makeArrayType(prim(PrimitiveKind::Int8), 3) },
        { "i16", makeArrayType(prim(PrimitiveKind::Int16), 3) },
        { "i32", makeArrayType(prim(PrimitiveKind::Int32), 3) },
        { "i64", makeArrayType(prim(PrimitiveKind::Int64), 3) },
        { "f", makeArrayType(prim(PrimitiveKind::Float), 3) },
        { "d", makeArrayType(prim(PrimitiveKind::Double), 3) },
        { "o", makeArrayType(prim(PrimitiveKind::ObjectRef), 3) },
        { "r", makeArrayType(prim(PrimitiveKind::StorageRef), 3) },
        { "c", makeArrayType(prim(PrimitiveKind::CodeAddress), 3) },
        { "t", std::make_shared<TupleType>(std::vector<TypePtr> { prim(PrimitiveKind::Int8), node }) },
    });
    ObjectRef object = make(root);
    auto element = [&](uint32_t memberIndex, uint32_t index) {
        Reference place = member(object, memberIndex);
        place.selectArrayElement(index);
        return place;
    };
    // 2^40 does not fit in 32 bits, so the int64 values use the full width; k = 2 gives -3 * 2^40.
    const int64_t big = int64_t(1) << 40;
    for (uint32_t k = 0; k < 3; ++k) {
        // The int8 elements get -1, -2 and -3, so element 2 is -3, which the self reference checks
        // later.
        element(0, k).asInt8().set(static_cast<int8_t>(-1 - static_cast<int>(k)));
        element(1, k).asInt16().set(static_cast<int16_t>(-300 * (k + 1)));
        element(2, k).asInt32().set(static_cast<int32_t>(100000 * (k + 1)));
        element(3, k).asInt64().set(-big * (k + 1));
        element(4, k).asFloat().set(0.1f * static_cast<float>(k + 1));
        element(5, k).asDouble().set(-1e300 / (k + 1));
    }
    // -0.0 and a NaN are compared by bytes below, where == would miss a lost sign or a changed
    // NaN.
    element(4, 2).asFloat().set(-0.0f);
    element(5, 2).asDouble().set(std::nan(""));
    element(6, 0).asObject().set(target.get());
    // The object slot pointing back at the root makes a cycle, which is broken at the end.
    element(6, 2).asObject().set(object.get()); // the root itself
    Reference inside = member(target, 0);
    // One storage reference goes into target's value member, and another into the root's own int8
    // element 2.
    element(7, 1).asReference().set(inside);
    Reference self = element(0, 2);
    element(7, 2).asReference().set(self);
    element(8, 0).asCodeAddress().set(5);
    // 0xFFFFFFFF checks that the highest 32-bit address survives.
    element(8, 1).asCodeAddress().set(0xFFFFFFFF);
    Reference tupleMember = member(object, 9);
    tupleMember.selectTupleMember(0);
    tupleMember.asInt8().set(9);

    auto bytes = save({ object.get() }, nullptr, {}, *scenario);
    Loaded loaded = load(bytes, nullptr, 0, *scenario);
    // Two objects come back: the root, and target, which is reached only through the "o" array and
    // the storage reference.
    ASSERT_EQ(loaded.objects.size(), 2u);
    // Every number and pointer-free byte is as saved.
    const ObjectRef& copy = loaded.objects[0];
    // memberOffset(6) is where "o" starts, so everything before it belongs to the six number
    // arrays.
    uint32_t numbersEnd = static_cast<const RecordType&>(*root).memberOffset(6);
    EXPECT_EQ(std::memcmp(copy->data(), object->data(), numbersEnd), 0);
    auto copied = [&](uint32_t memberIndex, uint32_t index) {
        Reference place = member(copy, memberIndex);
        place.selectArrayElement(index);
        return place;
    };
    Object* target2 = copied(6, 0).asObject().get();
    ASSERT_EQ(target2, loaded.objects[1].get());
    // Element 1 was never set and stays null.
    EXPECT_EQ(copied(6, 1).asObject().get(), nullptr);
    EXPECT_EQ(copied(6, 2).asObject().get(), copy.get());
    Reference inside2 = copied(7, 1).asReference().get();
    // The path lands in the copy of target, not in the original.
    EXPECT_EQ(inside2.object().get(), target2);
    EXPECT_EQ(inside2.asInt32().get(), 77);
    EXPECT_TRUE(copied(7, 0).asReference().get().isNull());
    Reference self2 = copied(7, 2).asReference().get();
    EXPECT_EQ(self2.object().get(), copy.get());
    // The self path resolves to the copy's own int8 element 2, which was set to -1 - 2.
    EXPECT_EQ(self2.asInt8().get(), -3);
    EXPECT_EQ(copied(8, 0).asCodeAddress().get(), 5u);
    EXPECT_EQ(copied(8, 1).asCodeAddress().get(), 0xFFFFFFFFu);
    Reference tupleMember2 = member(copy, 9);
    tupleMember2.selectTupleMember(0);
    EXPECT_EQ(tupleMember2.asInt8().get(), 9);

    // Break the self references so that both graphs die.
    element(6, 2).asObject().set(nullptr);
    element(7, 2).asReference().set(Reference());
    copied(6, 2).asObject().set(nullptr);
    copied(7, 2).asReference().set(Reference());
}

TEST(ObjectGraphTest, StringsRoundTripInEveryUnitSize)
{
    // The three integer types are handed to the string builder as its possible unit types.
    auto i8 = std::static_pointer_cast<const PrimitiveType>(prim(PrimitiveKind::Int8));
    auto i16 = std::static_pointer_cast<const PrimitiveType>(prim(PrimitiveKind::Int16));
    auto i32 = std::static_pointer_cast<const PrimitiveType>(prim(PrimitiveKind::Int32));
    // 200000 units is more than a 16-bit length can hold.
    std::u16string longText(200000, u'\u3042');
    for (int codePage : { 932, 1200, 12000 }) {
        for (const std::u16string& text : { std::u16string(), std::u16string(u"\u65e5\u672c\u8a9e text"), longText }) {
            // Each code page is paired with empty, mixed-script and long text. A string object
            // built for that code page must read back to the same UTF-16 text after a save and
            // load.
            ObjectRef string = ObjectRef::adopt(tyr::createStringObjectForCodePage(text, codePage, i8, i16, i32));
            Loaded loaded = load(save({ string.get() }, nullptr), nullptr);
            ASSERT_EQ(loaded.objects.size(), 1u);
            EXPECT_EQ(tyr::stringObjectToWString(loaded.objects[0].get(), codePage), text) << codePage;
        }
    }
}

TEST(ObjectGraphTest, NamedTypesAdaptToTheCurrentScenario)
{
    // saved is registered as "Flags" when writing and current as "Flags" when reading; an empty
    // error marks a load that must succeed.
    struct Case {
        const char* name;
        TypePtr saved;
        TypePtr current;
        std::string error;
    };
    TypePtr i32 = prim(PrimitiveKind::Int32);
    auto ints = [&](uint32_t count) { return makeArrayType(i32, count); };
    std::vector<Case> cases = {
        { "member widened and added", record({ { "a", i32 } }), record({ { "b", prim(PrimitiveKind::Int8) }, { "a", prim(PrimitiveKind::Int64) } }), "" },
        { "300 into int8", record({ { "a", i32 } }), record({ { "a", prim(PrimitiveKind::Int8) } }), "Conversion fails." },
        { "int into object", record({ { "a", i32 } }), record({ { "a", prim(PrimitiveKind::ObjectRef) } }), "Conversion fails." },
        { "member gone", record({ { "a", i32 } }), record({ { "c", i32 }, { "d", i32 } }), "Record member not found." },
        { "fewer members", record({ { "a", i32 }, { "z", i32 } }), record({ { "a", i32 } }), "Too short record size." },
        { "array shrank", ints(5), ints(3), "Too short array size." },
        { "array grew", ints(5), ints(8), "" },
        { "form changed", ints(5), record({ { "a", i32 } }), "Type mismatch." },
        { "tuple shrank", std::make_shared<TupleType>(std::vector<TypePtr> { i32, i32 }), std::make_shared<TupleType>(std::vector<TypePtr> { i32 }), "Too short tuple size." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto before = std::make_shared<TypeManager>();
        before->registerType(test.saved, "Flags");
        auto after = std::make_shared<TypeManager>();
        after->registerType(test.current, "Flags");
        ObjectRef object = make(test.saved);
        Reference first = Reference::toObject(object);
        // The first member, element or tuple member is picked to match the saved form; every saved
        // type here starts with an int32.
        if (test.saved->form() == TypeForm::Record)
            first.selectRecordMember(0);
        else if (test.saved->form() == TypeForm::Array)
            first.selectArrayElement(0);
        else
            first.selectTupleMember(0);
        // 300 is outside the int8 range, so the narrowing case must fail while widening keeps the
        // value.
        first.asInt32().set(300);
        auto bytes = save({ object.get() }, before);
        // A failing load is checked only through its error string.
        if (!test.error.empty()) {
            EXPECT_EQ(vmError([&] { load(bytes, after); }), test.error);
            continue;
        }
        Loaded loaded = load(bytes, after);
        ASSERT_EQ(loaded.objects.size(), 1u);
        // The loaded object takes the current type itself, not a copy of the saved one.
        EXPECT_EQ(loaded.objects[0]->type(), test.current);
        // Only the "member widened and added" case reaches the record branch. Arrays check that
        // element 0 kept 300 and that elements 5 to 7, added by growing from 5 to 8, are zero.
        if (test.current->form() == TypeForm::Record) {
            EXPECT_EQ(member(loaded.objects[0], 0).asInt8().get(), 0);
            EXPECT_EQ(member(loaded.objects[0], 1).asInt64().get(), 300);
        } else {
            Reference place = Reference::toObject(loaded.objects[0]);
            place.selectArrayElement(0);
            EXPECT_EQ(place.asInt32().get(), 300);
            for (uint32_t k = 5; k < 8; ++k) {
                Reference extra = Reference::toObject(loaded.objects[0]);
                extra.selectArrayElement(k);
                EXPECT_EQ(extra.asInt32().get(), 0);
            }
        }
    }
    // A saved name that the scenario no longer has.
    auto before = std::make_shared<TypeManager>();
    TypePtr flags = record({ { "a", i32 } });
    before->registerType(flags, "Flags");
    ObjectRef object = make(flags);
    EXPECT_EQ(vmError([&] { load(save({ object.get() }, before), std::make_shared<TypeManager>()); }), "Invalid type name.");
}

TEST(ObjectGraphTest, ReferencePathsFollowMembersByName)
{
    TypePtr i32 = prim(PrimitiveKind::Int32);
    TypePtr root = record({ { "x", i32 }, { "list", makeArrayType(i32, 4) } });
    auto before = std::make_shared<TypeManager>();
    before->registerType(root, "Root");
    ObjectRef object = make(root);
    // The path to save goes through member "list" and then element 2.
    Reference place = member(object, 1);
    place.selectArrayElement(2);
    place.asInt32().set(42);

    // The second path is a null Reference.
    auto bytes = save({ object.get() }, before, { place, Reference() });
    ByteWriter expected;
    // Only the tail of the output is compared, pinning how the two paths are encoded; the member
    // step carries the name "list" rather than an offset.
    expected.u8(1).u32(0).u32(0).u8(3).string("list").u8(1).u32(2).u8(255).u8(0);
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<ptrdiff_t>(expected.size()), bytes.end()), expected.data());

    // In the current scenario the list moved behind a new member and grew.
    auto after = std::make_shared<TypeManager>();
    // The current "Root" gains a leading double, list grows from 4 to 6 elements, and x moves
    // behind it, so only a path by name still finds the element.
    TypePtr moved = record({ { "y", prim(PrimitiveKind::Double) }, { "list", makeArrayType(i32, 6) }, { "x", i32 } });
    after->registerType(moved, "Root");
    Loaded loaded = load(bytes, after, 2);
    ASSERT_EQ(loaded.references.size(), 2u);
    const Reference& reference = loaded.references[0];
    EXPECT_EQ(reference.object(), loaded.objects[0]);
    // y takes 8 bytes, and element 2 of int32 adds 2 * 4, giving 16.
    EXPECT_EQ(reference.offset(), 8 + 2 * 4);
    EXPECT_EQ(reference.asInt32().get(), 42);
    // A null path reads back as a null reference.
    EXPECT_TRUE(loaded.references[1].isNull());
}

TEST(ObjectGraphTest, TypeTablesResolveInDependencyOrder)
{
    // Writes the type table through the callback, then a one-object block followed by the object's
    // raw value bytes.
    auto graph = [](std::function<void(ByteWriter&)> types, std::vector<uint8_t> value = {}) {
        ByteWriter out;
        types(out);
        out.u32(1).u32(0).bytes(value);
        return out.data();
    };
    // 0: array of 1, 1: array of 2, 2: int16.
    auto chain = graph(
        [](ByteWriter& out) {
            // Each entry names a later entry, so entry 0 can be built only after entry 2 and then
            // entry 1 are resolved.
            out.u32(3);
            out.u32(0).u8(1).u32(2).u32(1);
            out.u32(0).u8(1).u32(3).u32(2);
            out.u32(0).u8(0).u8(1);
        },
        { 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0 });
    Loaded loaded = load(chain, nullptr);
    ASSERT_EQ(loaded.objects.size(), 1u);
    Reference place = Reference::toObject(loaded.objects[0]);
    // Selects element 1 of the outer array, then element 1 of the inner one.
    place.selectArrayElement(1);
    place.selectArrayElement(1);
    EXPECT_EQ(place.asInt16().get(), 4);

    auto mutual = graph([](ByteWriter& out) {
        out.u32(2);
        out.u32(0).u8(1).u32(1).u32(1);
        out.u32(0).u8(2).u32(1).u32(0);
    });
    // Two entries that need each other have no order in which they can be resolved.
    EXPECT_EQ(vmError([&] { load(mutual, nullptr); }), "Failed to read types.");
    // An entry naming an element type beyond its one-entry table fails the same way.
    auto pastTable = graph([](ByteWriter& out) { out.u32(1).u32(0).u8(1).u32(1).u32(7); });
    EXPECT_EQ(vmError([&] { load(pastTable, nullptr); }), "Failed to read types.");

    // Nesting: arrays of arrays, 256 deep including the primitive, is the most a table may hold.
    auto nested = [](uint32_t depth) {
        ByteWriter out;
        out.u32(depth);
        // Entry i is an array of entry i + 1 and the last entry is a primitive, so depth counts
        // the primitive too.
        for (uint32_t i = 0; i + 1 < depth; ++i)
            out.u32(0).u8(1).u32(1).u32(i + 1);
        out.u32(0).u8(0).u8(0);
        out.u32(1).u32(0).u8(5);
        return out.data();
    };
    // kMaxSavedTypeDepth passes, and one level more fails.
    EXPECT_EQ(load(nested(kMaxSavedTypeDepth), nullptr).objects.size(), 1u);
    EXPECT_EQ(vmError([&] { load(nested(kMaxSavedTypeDepth + 1), nullptr); }), "Type nesting too deep.");

    // The type count limit is checked before anything else is read.
    ByteWriter tooMany;
    // Only the count is written, so getting this message rather than "(format)" shows the count is
    // checked before any entry is read.
    tooMany.u32(kMaxSavedTypeCount + 1);
    EXPECT_EQ(vmError([&] { load(tooMany.data(), nullptr); }), "Type count too long.");
    ByteWriter most;
    most.u32(kMaxSavedTypeCount);
    // Exactly kMaxSavedTypeCount entries followed by an object count of zero load with no objects.
    for (uint32_t i = 0; i < kMaxSavedTypeCount; ++i)
        most.u32(0).u8(0).u8(2);
    most.u32(0);
    EXPECT_EQ(load(most.data(), nullptr).objects.size(), 0u);
}

TEST(ObjectGraphTest, MalformedBlocksFailWithoutCrashOrHugeAllocation)
{
    // Builds raw blocks from a callback for cases that no valid save would produce.
    auto block = [](std::function<void(ByteWriter&)> body) {
        ByteWriter out;
        body(out);
        return out.data();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    // One-entry type tables for cases that need a valid table before the failing part.
    auto int32Type = [](ByteWriter& out) { out.u32(1).u32(0).u8(0).u8(2); };
    auto objectType = [](ByteWriter& out) { out.u32(1).u32(0).u8(0).u8(6); };
    // Each case breaks a different stage: the type table, the object count, the object type, the
    // object index, the values, or a reference path. "" expects a VMException with an empty
    // message, and "(format)" expects an IO format error.
    std::vector<Case> cases = {
        { "empty", {}, "(format)" },
        { "form 4", block([](ByteWriter& out) { out.u32(1).u32(0).u8(4); }), "Invalid type form." },
        { "kind 9", block([](ByteWriter& out) { out.u32(1).u32(0).u8(0).u8(9); }), "Invalid primitive type id." },
        { "name too long", block([](ByteWriter& out) { out.u32(1).u32(kMaxSavedNameLength + 1); }), "(format)" },
        { "object count", block([&](ByteWriter& out) { int32Type(out); out.u32(kMaxSavedObjectCount + 1); }), "Object count too long." },
        { "object type", block([&](ByteWriter& out) { int32Type(out); out.u32(1).u32(1); }), "Invalid type id loaded." },
        { "object index", block([&](ByteWriter& out) { objectType(out); out.u32(1).u32(0).u32(1); }), "Invalid object index." },
        { "value cut", block([&](ByteWriter& out) { int32Type(out); out.u32(1).u32(0).u8(1).u8(2); }), "(format)" },
        // An unnamed array claiming almost 4 GiB with a few bytes behind it.
        { "huge array", block([](ByteWriter& out) {
              // The reader must fail when the 100 bytes run out, instead of first allocating the
              // claimed size.
              out.u32(2).u32(0).u8(1).u32(0xFFFFFFFF).u32(1).u32(0).u8(0).u8(0);
              out.u32(1).u32(0).bytes(std::string(100, 'x'));
          }), "(format)" },
        { "huge object count", block([&](ByteWriter& out) { int32Type(out); out.u32(kMaxSavedObjectCount).u32(0).u32(5); }), "(format)" },
        { "path step of another form", block([](ByteWriter& out) {
              out.u32(2).u32(0).u8(3).u32(1).string("r").u32(1).u32(0).u8(0).u8(7);
              out.u32(1).u32(0).u8(1).u32(0).u32(0).u8(1).u32(0).u8(255);
          }), "" },
        { "path member missing", block([](ByteWriter& out) {
              out.u32(2).u32(0).u8(3).u32(1).string("r").u32(1).u32(0).u8(0).u8(7);
              out.u32(1).u32(0).u8(1).u32(0).u32(0).u8(3).string("nope").u8(255);
          }), "" },
        { "path through a primitive", block([](ByteWriter& out) {
              out.u32(2).u32(0).u8(3).u32(1).string("r").u32(1).u32(0).u8(0).u8(7);
              out.u32(1).u32(0).u8(1).u32(0).u32(0).u8(3).string("r").u8(3).string("r").u8(255);
          }), "" },
        { "path type is not the object's", block([](ByteWriter& out) {
              out.u32(2).u32(0).u8(3).u32(1).string("r").u32(1).u32(0).u8(0).u8(7);
              out.u32(1).u32(0).u8(1).u32(0).u32(1).u8(255);
          }), "" },
        { "path to an object read later with a wrong type", block([](ByteWriter& out) {
              out.u32(2).u32(0).u8(3).u32(1).string("r").u32(1).u32(0).u8(0).u8(7);
              out.u32(2).u32(0).u8(1).u32(1).u32(1).u8(255).u32(0).u8(0);
          }), "" },
        { "present byte 2", block([](ByteWriter& out) { out.u32(1).u32(0).u8(0).u8(7).u32(1).u32(0).u8(2); }), "" },
    };
    // Every case is loaded without a TypeManager.
    for (const Case& test : cases)
        EXPECT_EQ(vmError([&] { load(test.bytes, nullptr); }), test.error) << test.name;

    // Every cut of a valid block fails cleanly.
    TypePtr node = nodeType();
    ObjectRef a = make(node), b = make(node);
    member(a, 1).asObject().set(b.get());
    member(b, 0).asInt32().set(-5);
    auto bytes = save({ a.get() }, nullptr);
    // Every prefix shorter than the whole save, the empty one included, must end in an IO format
    // error, never a VMException or a crash.
    for (size_t length = 0; length < bytes.size(); ++length) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_EQ(vmError([&] { load(cut, nullptr); }), "(format)") << length;
    }
}

TEST(ObjectGraphTest, EmptyValuesSharedAcrossATableCostNoTime)
{
    // Entry k is a tuple of two entries k-1, entry 0 the empty tuple: 2^200 empty leaves, size 0.
    ByteWriter out;
    const uint32_t levels = 200;
    // Entries 0 to levels form the tuple tower, and entry levels + 1 sits on top, hence levels +
    // 2.
    out.u32(levels + 2);
    out.u32(0).u8(2).u32(0);
    for (uint32_t k = 1; k <= levels; ++k)
        out.u32(0).u8(2).u32(2).u32(k - 1).u32(k - 1);
    // The top entry wraps entry levels in an array of 0xFFFFFFFF elements; since its elements are
    // empty, its size is still 0.
    out.u32(0).u8(1).u32(0xFFFFFFFF).u32(levels);
    // One object of the top type, with no value bytes because its size is 0.
    out.u32(1).u32(levels + 1);
    Loaded loaded = load(out.data(), nullptr);
    ASSERT_EQ(loaded.objects.size(), 1u);
    // Finishing quickly needs each shared entry's size to be worked out once, not once per leaf.
    EXPECT_EQ(loaded.objects[0]->size(), 0u);
}

TEST(ObjectGraphTest, WriterErrors)
{
    TypePtr holder = record({ { "r", prim(PrimitiveKind::StorageRef) } });
    ObjectRef object = make(holder);
    ObjectRef target = make(nodeType());
    // A reference whose type does not occur in its object.
    TypePtr stray = prim(PrimitiveKind::Int64);
    // Offset 0 of target, paired with an int64 type that none of node's members has.
    member(object, 0).asReference().set(Reference(target, 0, stray.get()));
    // The writer rejects it with a VMException that has an empty message.
    EXPECT_EQ(vmError([&] { save({ object.get() }, nullptr); }), "");

    ruvo::io::ByteArrayOutputStream out;
    tyr::ObjectWriterTYR5Stream binding(out, emptyScenario());
    ObjectWriter writer(binding, nullptr);
    // addObject returns -1 for null, numbers new objects from 0, and returns the existing index
    // when an object is added again.
    EXPECT_EQ(writer.addObject(nullptr), -1);
    EXPECT_EQ(writer.addObject(target.get()), 0);
    EXPECT_EQ(writer.addObject(object.get()), 1);
    EXPECT_EQ(writer.addObject(target.get()), 0);
    ObjectRef unlisted = make(holder);
    // Asking for the index of an object that was never added is a fatal VMException.
    EXPECT_EQ(vmError([&] { writer.objectIndex(unlisted.get()); }), "Fatal: Failed to find object index.");
}
