/*
 * Tests the layer manager's script commands 0x170 to 0x174 and its natives, using a
 * LayerCommandFixture that provides the layer manager, the screen and graph areas and the
 * assembler c. Most tests assemble commands, call run() and then inspect layers through ids(),
 * which skips global layers, and image(). image() yields null for an absent id or for a layer that
 * is not an ImageLayer. The native tests fill an ExecutionContext by hand, pushing arguments in
 * order. AttributeList produces attribute arrays shaped as scripts build them, and vmError turns a
 * thrown VMException into its message.
 */
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/ImageLayer.h"
#include "scenario/ArrayType.h"
#include "scenario/ExecutionContext.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/VMException.h"
#include "tests/layers/kinds/LayerCommandFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tyr;
using namespace tyr::test;
using Op = CommandAssembler;

namespace {

// Keys that callNative uses to pick each native under test; the tests treat them only as opaque
// names.
constexpr char CreateNative[] = "613c7ae3e309df4ebb193907e40c71b0";
constexpr char RemoveNative[] = "8e40ddea2b670147b44f9d3d31983822";
constexpr char RemoveRangeNative[] = "f52afdaa92124f4db04d566815d31835";
constexpr char RemoveAllNative[] = "06f8ea662f815745922ae6075a888e31";
constexpr char SetAttributesNative[] = "59d6c78d37995e4bb1677e484d79b2c8";
constexpr char SetParentNative[] = "51653ddfea8a91409a4b2a79576cb449";
constexpr char SetFocusNative[] = "591b8ba0a7a2b64baf97bd8c25f1ba2f";
constexpr char ClearFocusNative[] = "292170ec4a4931428e933db05b204259";
constexpr char GetRealNative[] = "f78c367e71b9ba41a7e17c57a1e090af";
constexpr char GetIntNative[] = "723850a5b6599a47b17fdcf5a2a518fe";

// A layer kind without a component or attributes.
class PlainLayer final : public ManagedLayer {
public:
    // Type filters in the remove command compare against this name, which matches the factory's,
    // so created layers pass a "PlainLayer" filter.
    const char* getTypeName() const override { return "PlainLayer"; }
    // Null component and animation target: the tests only create, filter and remove this kind.
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return nullptr; }
    void save(ruvo::io::OutputStream&) override {}
};

class PlainLayerType final : public ManagedLayerType {
public:
    std::shared_ptr<ManagedLayer> create() override { return std::make_shared<PlainLayer>(); }
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream&) override { return create(); }
    // Registered under this name, so command 0x170 with the type operand "PlainLayer" creates this
    // kind.
    const char* getTypeName() const override { return "PlainLayer"; }
};

ketvm::TypePtr primitive(ketvm::PrimitiveKind kind)
{
    return ketvm::makePrimitiveType(kind);
}

// Attribute lists as scripts build them: an array of records {_, attribute id, {_, value}}.
struct AttributeList {
    // Member 1 of both value records carries the value; member 0, the tag, is left as
    // Object::create made it.
    ketvm::TypePtr valueInt = std::make_shared<ketvm::RecordType>(std::vector<ketvm::RecordType::Member> {
        { "tag", primitive(ketvm::PrimitiveKind::Int32) }, { "value", primitive(ketvm::PrimitiveKind::Int32) } });
    ketvm::TypePtr valueReal = std::make_shared<ketvm::RecordType>(std::vector<ketvm::RecordType::Member> {
        { "tag", primitive(ketvm::PrimitiveKind::Int32) }, { "value", primitive(ketvm::PrimitiveKind::Double) } });
    // Entry member 1 is the attribute id and member 2 refers to a value record.
    ketvm::TypePtr entry = std::make_shared<ketvm::RecordType>(std::vector<ketvm::RecordType::Member> {
        { "tag", primitive(ketvm::PrimitiveKind::Int32) }, { "id", primitive(ketvm::PrimitiveKind::Int32) },
        { "value", primitive(ketvm::PrimitiveKind::ObjectRef) } });
    std::vector<ketvm::ObjectRef> entries;

    ketvm::Reference member(const ketvm::ObjectRef& object, uint32_t index)
    {
        ketvm::Reference r = ketvm::Reference::toObject(object);
        r.selectRecordMember(index);
        return r;
    }
    // asInt picks the Int32 holder and truncates through static_cast, so add(SX, 2048, true)
    // stores the whole number 2048, while add(X, 7.9) keeps 7.9 as a Double.
    AttributeList& add(int32_t id, double value, bool asInt = false)
    {
        ketvm::ObjectRef holder = ketvm::ObjectRef::adopt(ketvm::Object::create(asInt ? valueInt : valueReal));
        if (asInt)
            member(holder, 1).asInt32().set(static_cast<int32_t>(value));
        else
            member(holder, 1).asDouble().set(value);
        ketvm::ObjectRef e = ketvm::ObjectRef::adopt(ketvm::Object::create(entry));
        member(e, 1).asInt32().set(id);
        member(e, 2).asObject().set(holder.get());
        entries.push_back(e);
        return *this;
    }
    // A null element in the middle of a list; the natives test expects the entries on both sides
    // of it still to apply.
    AttributeList& addNull()
    {
        entries.push_back(ketvm::ObjectRef());
        return *this;
    }
    // A new array object (count 1, owned by the caller).
    ketvm::Object* build()
    {
        // The array length is fixed to the current entry count, so entries added after build() are
        // not in it.
        auto type = ketvm::makeArrayType(primitive(ketvm::PrimitiveKind::ObjectRef), static_cast<uint32_t>(entries.size()));
        ketvm::Object* array = ketvm::Object::create(type);
        ketvm::Reference r = ketvm::Reference::toObject(ketvm::ObjectRef(array));
        for (uint32_t i = 0; i < entries.size(); ++i) {
            ketvm::Reference element = r;
            element.selectArrayElement(i);
            element.asObject().set(entries[i].get());
        }
        return array;
    }
};

// Returns the VMException message, or an empty string when the call returns normally; any other
// exception passes through.
std::string vmError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ketvm::VMException& e) {
        return e.what();
    }
    return "";
}

}

class LayerManagerCommands : public LayerCommandFixture {
protected:
    // Adds PlainLayer so tests can mix it with ImageLayer layers and filter removals by type.
    LayerManagerCommands() { layers.addLayerType(std::make_shared<PlainLayerType>()); }

    ImageLayer* image(int32_t id) { return dynamic_cast<ImageLayer*>(layers.findLayer(id).get()); }
    // Ids in getLayers order, leaving out every entry flagged global.
    std::vector<int32_t> ids()
    {
        std::vector<int32_t> out;
        for (const auto& [id, info] : layers.getLayers())
            if (!info->global)
                out.push_back(id);
        return out;
    }
    void pushString(ketvm::ExecutionContext& context, const std::string& text)
    {
        // An Int8 array exactly as long as the text, with no terminator; the create native accepts
        // this as its type name.
        auto type = ketvm::makeArrayType(primitive(ketvm::PrimitiveKind::Int8), static_cast<uint32_t>(text.size()));
        ketvm::Object* object = ketvm::Object::create(type);
        std::memcpy(object->data(), text.data(), text.size());
        context.pushAdoptedObject(object);
    }
};

TEST_F(LayerManagerCommands, CreateNeedsTypeIdAndParentAndAppliesNoDefaults)
{
    // Operand 0 is the type name, 1 the id and 2 the parent id: layer 4 goes under the graph area
    // -3, and layer 5 goes under layer 4.
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 4), Op::intValue(2, -3) });
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 5), Op::intValue(2, 4) });
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 6) }); // no parent
    // An unregistered type name and an empty one both create nothing, as the absence of ids 7 and
    // 8 shows below.
    c.command(0x170, { str(0, "NoSuchLayer"), Op::intValue(1, 7), Op::intValue(2, -3) });
    c.command(0x170, { str(0, ""), Op::intValue(1, 8), Op::intValue(2, -3) });
    c.command(0x170, { str(0, "PlainLayer"), Op::intValue(1, -3), Op::intValue(2, -1) }); // global id kept
    c.command(0x170, { str(0, "PlainLayer"), Op::intValue(1, 9), Op::intValue(2, -3) });
    run();
    // Of the requested ids only 4, 5 and 9 exist: 6 lacked a parent, and 7 and 8 lacked a known
    // type.
    EXPECT_EQ(ids(), (std::vector<int32_t> { 4, 5, 9 }));
    EXPECT_EQ(image(4)->getParent(), graphArea.get());
    EXPECT_EQ(image(5)->getParent(), image(4));
    EXPECT_EQ(image(4)->getZOrder(), 0); // the kind's initial state, not minus the id
    EXPECT_STREQ(layers.findLayer(-3)->getTypeName(), "ManagedGlobalLayer");
}

TEST_F(LayerManagerCommands, RemoveWorksInOperandOrder)
{
    // Operand 1 removes one id, operand 0 sets a type filter for the operands after it, operands 2
    // and 3 give the first and last id of a range, and operand 4 is a flag.
    for (int id : { 1, 2, 3, 4, 10, 11 })
        c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, id), Op::intValue(2, -3) });
    for (int id : { 5, 6, 7 })
        c.command(0x170, { str(0, "PlainLayer"), Op::intValue(1, id), Op::intValue(2, -3) });
    // 5 whatever its type; then only image layers: 6 stays, 1 goes.
    c.command(0x171, { Op::intValue(1, 5), str(0, "ImageLayer"), Op::intValue(1, 6), Op::intValue(1, 1) });
    c.command(0x171, { Op::intValue(3, 3) }); // a last id without a first: nothing
    c.command(0x171, { Op::intValue(2, 2), Op::intValue(3, 3), Op::intValue(3, 4) }); // 2..3, then nothing
    // After the PlainLayer filter, false removes nothing and true removes every layer of that
    // type, so 6 and 7 go and the image layers 4, 10 and 11 remain.
    c.command(0x171, { str(0, "PlainLayer"), Op::boolValue(4, false), Op::boolValue(4, true) });
    run();
    EXPECT_EQ(ids(), (std::vector<int32_t> { 4, 10, 11 }));
}

TEST_F(LayerManagerCommands, RemoveAllKeepsTheGlobalLayers)
{
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 1), Op::intValue(2, -3) });
    c.command(0x170, { str(0, "PlainLayer"), Op::intValue(1, 2), Op::intValue(2, -3) });
    // Between id -3, the range -5 to 5 and the true flag, layers 1 and 2 go, while the globals -3
    // and -1 remain.
    c.command(0x171, { Op::intValue(1, -3), Op::intValue(2, -5), Op::intValue(3, 5), Op::boolValue(4, true) });
    run();
    EXPECT_TRUE(ids().empty());
    EXPECT_NE(layers.findLayer(-3), nullptr);
    EXPECT_NE(layers.findLayer(-1), nullptr);
}

TEST_F(LayerManagerCommands, ModifyScalesIntegersAndSkipsFlaggedPairs)
{
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 1), Op::intValue(2, -3) });
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 2), Op::intValue(2, -3) });
    // SX from 4096 / 2048; SY has no value.
    c.command(0x172, { Op::intValue(0, 1), Op::intValue(2, LayerAttr::SX), Op::intValue(2, LayerAttr::SY), Op::intValue(3, 4096) });
    // X skipped by its false flag, Y applied beyond the flags; OPACITY 51 / 255 as an int, ANGLE as a real.
    c.command(0x172, { Op::intValue(0, 2), Op::intValue(2, LayerAttr::X), Op::intValue(2, LayerAttr::Y),
                         Op::intValue(2, LayerAttr::Opacity), Op::intValue(2, LayerAttr::Angle), Op::intValue(3, 10),
                         Op::intValue(3, 20), Op::intValue(3, 51), Op::doubleValue(4, 450), Op::boolValue(5, false),
                         Op::boolValue(5, true), Op::intValue(1, 1) });
    run();
    // Values pair with the attributes in order, so 4096 lands on SX and SY keeps the kind's 1.0.
    EXPECT_DOUBLE_EQ(image(1)->getValue(LayerAttr::SX), 2.0);
    EXPECT_DOUBLE_EQ(image(1)->getValue(LayerAttr::SY), 1.0);
    // The ImageLayer starts at 0, so X shows that the value 10 paired with it never reached the
    // layer.
    EXPECT_EQ(image(2)->getX(), 0);
    EXPECT_EQ(image(2)->getY(), 20);
    EXPECT_EQ(image(2)->getOpacity(), 51);
    EXPECT_DOUBLE_EQ(image(2)->getValue(LayerAttr::Angle), 450.0);
    // Operand 1 reparents layer 2 under layer 1 in the same command as its attribute changes.
    EXPECT_EQ(image(2)->getParent(), image(1));
}

TEST_F(LayerManagerCommands, ReadMultipliesByTheScaleAndTruncates)
{
    // OPACITY 0.5 reads as (int)(255 x 0.5) = 127 while it is the value given (pending); once
    // applied the layer draws it as 128 and reads back 128 / 255.
    c.command(0x173, { Op::intValue(0, 1), var(1, B0), Op::intValue(2, LayerAttr::Opacity), Op::intValue(2, LayerAttr::Opacity),
                         Op::intValue(2, LayerAttr::SX), Op::intValue(2, 20), Op::intValue(2, LayerAttr::X), var(3, I0),
                         var(5, R0), var(4, I1), var(3, I2), var(3, I3) });
    // Layer 2 gets OPACITY 0.5 through the modify command, so the read that follows sees an
    // applied value rather than a pending one.
    c.command(0x172, { Op::intValue(0, 2), Op::intValue(2, LayerAttr::Opacity), Op::doubleValue(4, 0.5) });
    c.command(0x173, { Op::intValue(0, 2), Op::intValue(2, LayerAttr::Opacity), var(3, I4), Op::intValue(2, LayerAttr::Opacity),
                         var(5, R1) });
    // load() assembles without executing, so layers 1 and 2 can exist, and layer 1 can hold
    // pending values, before execute() runs the three commands.
    load();
    for (int32_t id : { 1, 2 })
        ASSERT_TRUE(layers.addLayer(id, layers.createLayer("ImageLayer")));
    auto* pending = layers.findLayerAnimationTarget(1);
    pending->set(LayerAttr::Opacity, 0.5);
    pending->set(LayerAttr::SX, 1.5);
    execute();
    EXPECT_EQ(flagAt(B0), 1);
    EXPECT_EQ(intAt(I0), 127);
    EXPECT_DOUBLE_EQ(realAt(R0), 0.5);
    // SX reads with a scale of 2048: 1.5 x 2048 = 3072, stored in the operand 4 variable.
    EXPECT_EQ(intAt(I1), 3072);
    EXPECT_EQ(intAt(I2), 0); // no descriptor for id 20: scale 0
    EXPECT_EQ(image(2)->getOpacity(), 128);
    EXPECT_EQ(intAt(I4), 128);
    // The real read divides the stored 128 by 255 rather than returning the 0.5 that was set.
    EXPECT_DOUBLE_EQ(realAt(R1), 128 / 255.0);
}

TEST_F(LayerManagerCommands, ReadOfAMissingLayerClearsTheFlag)
{
    // Layer 3 was never created, so the flag variable and the int target both read 0.
    c.command(0x173, { Op::intValue(0, 3), var(1, B0), Op::intValue(2, 1), var(3, I0) });
    run();
    EXPECT_EQ(flagAt(B0), 0);
    EXPECT_EQ(intAt(I0), 0);
}

TEST_F(LayerManagerCommands, FocusMovesAndClears)
{
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 1), Op::intValue(2, -3) });
    c.command(0x174, { Op::intValue(0, 1) });
    run();
    EXPECT_TRUE(layers.hasFocusLayer());
    EXPECT_EQ(layers.getFocusLayerId(), 1);
}

TEST_F(LayerManagerCommands, FocusWithoutAnIdClears)
{
    c.command(0x170, { str(0, "ImageLayer"), Op::intValue(1, 1), Op::intValue(2, -3) });
    c.command(0x174, { Op::intValue(0, 1) });
    // 0x174 with no operand clears the focus set just before.
    c.command(0x174);
    run();
    EXPECT_FALSE(layers.hasFocusLayer());
}

TEST_F(LayerManagerCommands, NativesCreateModifyAndRead)
{
    run();
    ketvm::ExecutionContext context(nullptr, nullptr);
    AttributeList list;
    // X 7.9 truncates to 7, the null entry is skipped, OPACITY 0.25 gives 0.25 x 255 = 63.75 and
    // reads as 64, and SX is stored as the plain integer 2048.
    list.add(LayerAttr::X, 7.9).addNull().add(LayerAttr::Opacity, 0.25).add(LayerAttr::SX, 2048, true);
    // Create takes the id, the type name string, the parent id, the attribute list and a trailing
    // 0, pushed in that order.
    context.pushInt32(12);
    pushString(context, "ImageLayer");
    context.pushInt32(-3);
    context.pushAdoptedObject(list.build());
    context.pushInt32(0);
    callNative(CreateNative, context);
    ImageLayer* layer = image(12);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getX(), 7);
    // Unlike command 0x170, the create native sets z to minus the id.
    EXPECT_EQ(layer->getZOrder(), -12);
    EXPECT_EQ(layer->getOpacity(), 64);
    EXPECT_DOUBLE_EQ(layer->getValue(LayerAttr::SX), 2048.0); // list values are not scaled
    EXPECT_EQ(layer->getParent(), graphArea.get());

    context.clear();
    AttributeList change;
    change.add(LayerAttr::Y, 3);
    context.pushInt32(12);
    context.pushAdoptedObject(change.build());
    context.pushInt32(0);
    callNative(SetAttributesNative, context);
    EXPECT_EQ(layer->getY(), 3);

    // The result cell goes in first, under the arguments, and the native writes its answer into
    // cell 0; the placeholder 99 is replaced in each checked call.
    auto get = [&](const char (&native)[33], int32_t id, int32_t attribute) {
        context.clear();
        context.pushInt32(99); // the result cell
        context.pushInt32(id);
        context.pushInt32(attribute);
        context.pushInt32(0);
        callNative(native, context);
        return context.cellAt(0);
    };
    ketvm::Value real = get(GetRealNative, 12, LayerAttr::Opacity);
    EXPECT_EQ(real.tag, ketvm::ValueTag::Double);
    // Read as a real, OPACITY is the stored 64 over 255, not the 0.25 given.
    EXPECT_DOUBLE_EQ(real.f64, 64 / 255.0);
    ketvm::Value whole = get(GetIntNative, 12, LayerAttr::X);
    EXPECT_EQ(whole.tag, ketvm::ValueTag::Int32);
    EXPECT_EQ(whole.i32, 7);
    // For the missing layer 50, the int read gives -1 and the real read gives 0.0.
    EXPECT_EQ(get(GetIntNative, 50, LayerAttr::X).i32, -1);
    EXPECT_EQ(get(GetRealNative, 50, LayerAttr::X).f64, 0.0);

    context.clear();
    context.pushInt32(13);
    pushString(context, "ImageLayer");
    context.pushInt32(12);
    // A null list is accepted; parent 12 makes layer 13 a child of layer 12.
    context.pushObject(nullptr); // no list
    context.pushInt32(0);
    callNative(CreateNative, context);
    EXPECT_EQ(image(13)->getParent(), layer);
    context.clear();
    context.pushInt32(13);
    context.pushInt32(-1);
    context.pushInt32(0);
    callNative(SetParentNative, context);
    EXPECT_EQ(image(13)->getParent(), screenArea.get());

    context.clear();
    context.pushInt32(13);
    context.pushInt32(0);
    callNative(SetFocusNative, context);
    EXPECT_EQ(layers.getFocusLayerId(), 13);
    context.clear();
    context.pushInt32(0);
    callNative(ClearFocusNative, context);
    EXPECT_FALSE(layers.hasFocusLayer());

    context.clear();
    context.pushInt32(13);
    context.pushInt32(0);
    callNative(RemoveNative, context);
    EXPECT_EQ(ids(), std::vector<int32_t> { 12 });
    context.clear();
    // The range 10 to 20 covers layer 12, the last local one.
    context.pushInt32(10);
    context.pushInt32(20);
    context.pushInt32(0);
    callNative(RemoveRangeNative, context);
    EXPECT_TRUE(ids().empty());
    context.clear();
    context.pushInt32(0);
    // RemoveAll takes only the trailing 0 and leaves the global -3 in place.
    callNative(RemoveAllNative, context);
    EXPECT_NE(layers.findLayer(-3), nullptr);
}

TEST_F(LayerManagerCommands, NativeArgumentChecks)
{
    run();
    ketvm::ExecutionContext context(nullptr, nullptr);
    // With nothing pushed, even ClearFocus, which needs only the trailing 0, reports a short
    // stack.
    EXPECT_EQ(vmError([&] { callNative(ClearFocusNative, context); }), "Short stack size.");
    context.pushInt32(1);
    EXPECT_EQ(vmError([&] { callNative(RemoveNative, context); }), "Short stack size.");
    // An id plus the trailing 0 is enough for Remove; layer 1 need not exist, as the empty message
    // shows.
    context.pushInt32(0);
    EXPECT_EQ(vmError([&] { callNative(RemoveNative, context); }), "");
    context.clear();
    context.pushInt32(1);
    context.pushInt32(2);
    context.pushInt32(0);
    EXPECT_EQ(vmError([&] { callNative(GetIntNative, context); }), "Short stack size."); // no result cell
    context.clear();
    // A double where Remove expects its int id gives a type mismatch.
    context.pushDouble(1);
    context.pushInt32(0);
    EXPECT_EQ(vmError([&] { callNative(RemoveNative, context); }), "Type mismatch.");
    context.clear();
    context.pushInt32(1);
    context.pushInt32(2); // a number where the type name goes
    context.pushInt32(-3);
    context.pushObject(nullptr);
    context.pushInt32(0);
    EXPECT_EQ(vmError([&] { callNative(CreateNative, context); }), "Type mismatch.");

    // A list that is not an array, and elements that are not records.
    context.clear();
    context.pushInt32(1);
    pushString(context, "ImageLayer");
    context.pushInt32(-3);
    AttributeList notAnArray;
    notAnArray.add(1, 1);
    // Passing a single entry record where the array belongs yields "Not composition type.".
    context.pushObject(notAnArray.entries[0].get());
    context.pushInt32(0);
    EXPECT_EQ(vmError([&] { callNative(CreateNative, context); }), "Not composition type.");
    context.clear();
}
