/*
 * Carries out the layer commands and natives on the layer manager. Each command reads its operand
 * block through the reader, then calls the manager. Create and the create native build a layer
 * from a registered factory, drop any non-global layer at the id, then register the new layer and
 * attach it to its parent. Modify, read and the attribute natives go through the layer's animation
 * target; the commands convert integer script values with the attribute descriptor's scale, the
 * natives do not. The natives capture the manager and reader by pointer, so both must outlive the
 * registered natives.
 */
#include "layers/LayerManagerCmdExecutor.h"

#include "core/AnimationTargetElement.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerManager.h"
#include "layers/LayerNatives.h"
#include "layers/ManagedLayer.h"
#include "scenario/CodeReader.h"
#include "scenario/NativeArguments.h"
#include "scenario/NativeFunctionManager.h"
#include "scenario/OperandTable.h"
#include "scenario/Object.h"
#include "scenario/PrimitiveType.h"
#include "scenario/Reference.h"
#include "scenario/VariableManager.h"
#include "scenario/VmString.h"
#include "scenario/VyrReader.h"

#include <optional>
#include <string>
#include <vector>

namespace tyr {

namespace {

// Erases the non-global layer of the id, if there is one.
void eraseLocal(LayerManager& layers, int32_t id)
{
    // Global layers are kept, so a create at a global id fails in addLayer instead of replacing
    // that layer.
    std::shared_ptr<LayerManager::LayerInfo> info = layers.findLayerInfo(id);
    if (info && !info->global)
        layers.eraseLayer(id);
}

// The type of the object's whole value, checked to be a record ("Not composition type.").
ketvm::Reference recordOf(ketvm::Object* object, uint32_t& members)
{
    ketvm::Reference reference = ketvm::Reference::toObject(ketvm::ObjectRef(object));
    const ketvm::Type* type = reference.type();
    // A null type or any form but a record throws, which aborts the rest of the list in
    // applyAttributeList rather than skipping one entry.
    if (!type || type->form() != ketvm::TypeForm::Record)
        throw ketvm::VMException("Not composition type.");
    // The member count lets callers skip records too short to hold the members they read.
    members = static_cast<const ketvm::CompositionType*>(type)->memberCount();
    return reference;
}

// Writes the attribute list (an array of records {_, attribute id, {_, value}}) to the target.
// A null list writes nothing; see the list rules of the natives.
void applyAttributeList(ketvm::Object* list, ruvo::animation::AnimationTargetElement& target)
{
    if (!list)
        return;
    ketvm::Reference array = ketvm::Reference::toObject(ketvm::ObjectRef(list));
    uint32_t count = VmArrayRef(array).getLength();
    for (uint32_t i = 0; i < count; ++i) {
        // selectArrayElement narrows the reference it is called on, so each element starts from a
        // fresh copy of the array reference; the record members below are selected the same way.
        ketvm::Reference element = array;
        element.selectArrayElement(i);
        ketvm::Object* entry = element.asObject().get();
        if (!entry)
            continue;
        uint32_t members = 0;
        ketvm::Reference record = recordOf(entry, members);
        // Member 0 is never read; a record shorter than three members is skipped like a null
        // entry, without error.
        if (members < 3)
            continue;
        ketvm::Reference idMember = record;
        idMember.selectRecordMember(1);
        int32_t id = idMember.asInt32().get();
        ketvm::Reference valueMember = record;
        valueMember.selectRecordMember(2);
        ketvm::Object* holder = valueMember.asObject().get();
        if (!holder)
            continue;
        uint32_t holderMembers = 0;
        ketvm::Reference valueRecord = recordOf(holder, holderMembers);
        // The value holder needs at least two members, the value being member 1.
        if (holderMembers < 2)
            continue;
        valueRecord.selectRecordMember(1);
        const ketvm::Type* valueType = valueRecord.type();
        if (!valueType || !valueType->isPrimitive())
            continue;
        double value = 0;
        // An Int32 or a Double is converted to double; any other primitive kind leaves value at 0,
        // which is still written.
        switch (static_cast<const ketvm::PrimitiveType*>(valueType)->kind()) {
        case ketvm::PrimitiveKind::Int32: value = valueRecord.asInt32().get(); break;
        case ketvm::PrimitiveKind::Double: value = valueRecord.asDouble().get(); break;
        default: break;
        }
        // List values go to the target unscaled, and nothing is applied here; both callers apply
        // the target afterwards.
        target.set(id, value);
    }
}

}

// Only references are stored; the natives registered later capture pointers to the manager and
// reader.
LayerManagerCmdExecutor::LayerManagerCmdExecutor(LayerManager& layers, VyrReader& reader, NativeFunctionManager& natives)
    : m_layers(layers)
    , m_reader(reader)
    , m_natives(natives)
{
}

const CodeCmdTableRow<LayerManagerCmdExecutor>* LayerManagerCmdExecutor::commandTable()
{
    // Each code maps to the private method that handles it; the table ends at the row with a null
    // method.
    static const CodeCmdTableRow<LayerManagerCmdExecutor> rows[] = {
        { Create, 0, &LayerManagerCmdExecutor::create },
        { Remove, 0, &LayerManagerCmdExecutor::remove },
        { Modify, 0, &LayerManagerCmdExecutor::modify },
        { Read, 0, &LayerManagerCmdExecutor::read },
        { Focus, 0, &LayerManagerCmdExecutor::focus },
        { 0, 0, nullptr },
    };
    return rows;
}

void LayerManagerCmdExecutor::create()
{
    std::string typeName;
    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    readOperandBlock(*reader(), { { 0, typeName }, { 1, id }, { 2, parent } });
    // Without a type name, an id and a parent operand the command does nothing.
    if (typeName.empty() || !id || !parent)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.createLayer(typeName);
    // An unregistered type name leaves the table untouched, including any layer already at the id.
    if (!layer)
        return;
    // A non-global layer at the id is replaced; at a global id addLayer returns false and the new
    // layer, held only here, is destroyed at the end of the call.
    eraseLocal(m_layers, *id);
    if (m_layers.addLayer(*id, layer))
        m_layers.attachToLayer(layer->getComponent(), *parent);
}

void LayerManagerCmdExecutor::remove()
{
    // The operands act in order: tag 0 sets the type filter of the removals after it, and a range
    // is removed when its last id (tag 3) follows its first (tag 2).
    std::string filter;
    std::optional<int32_t> first;
    // An empty filter string means no type filter and is passed as null.
    auto type = [&filter] { return filter.empty() ? nullptr : filter.c_str(); };
    readOperandBlock(*reader(), {
        { 0, filter },
        Operand::onInt(1, [this, &type](int32_t id) { m_layers.removeLayer(id, type()); }),
        { 2, first },
        Operand::onInt(3, [this, &type, &first](int32_t last) {
            // A last id without a preceding first id is ignored, and the first id is cleared after
            // each range, so every range needs its own tag 2. Example: tags 0 "X", 2 5, 3 9 remove
            // the non-global X layers 5 to 9.
            if (first)
                m_layers.removeLayerRange(*first, last, type());
            first.reset();
        }),
        Operand::onBool(4, [this, &type](bool all) {
            // A false flag removes nothing.
            if (all)
                m_layers.removeLayers(type());
        }),
    });
}

void LayerManagerCmdExecutor::modify()
{
    // Records whether a value came as an integer (tag 3); only those are divided by the
    // attribute's scale.
    struct Value {
        double value;
        bool integer;
    };
    std::optional<int32_t> id;
    std::optional<int32_t> parent;
    std::vector<int32_t> attributes;
    std::vector<Value> values;
    std::vector<bool> applies;
    // Values from tags 3 and 4 go into one list in operand order, so the n-th value of either kind
    // pairs with the n-th attribute id and the n-th apply flag.
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, parent },
        Operand::list(2, attributes),
        Operand::onInt(3, [&values](int32_t value) { values.push_back({ static_cast<double>(value), true }); }),
        Operand::onReal(4, [&values](double value) { values.push_back({ value, false }); }),
        Operand::onBool(5, [&applies](bool apply) { applies.push_back(apply); }),
    });
    if (!id)
        return;
    std::shared_ptr<ManagedLayer> layer = m_layers.findLayer(*id);
    if (!layer)
        return;
    // The parent changes even when no attributes follow; without a parent operand the layer stays
    // where it is.
    if (parent && layer->getComponent())
        m_layers.attachToLayer(layer->getComponent(), *parent);
    ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget();
    if (attributes.empty() || values.empty() || !target)
        return;
    // Pairs run to the shorter of the attribute and value lists; extra entries on either side are
    // ignored.
    for (size_t i = 0; i < attributes.size() && i < values.size(); ++i) {
        // A missing apply flag counts as true; only an explicit false skips the pair.
        if (i < applies.size() && !applies[i])
            continue;
        double value = values[i].value;
        if (values[i].integer) {
            const LayerAttributeDescriptor* descriptor = layer->getAttributeDescriptor(attributes[i]);
            // Example: an integer 150 for an attribute of scale 100 becomes 1.5; an attribute
            // without a descriptor takes the integer unchanged.
            if (descriptor)
                value /= descriptor->scale;
        }
        target->set(attributes[i], value);
    }
    // Apply runs once after all the writes, even when every pair was skipped.
    target->apply();
}

void LayerManagerCmdExecutor::read()
{
    struct Target {
        VariableRef variable;
        bool integer;
    };
    std::optional<int32_t> id;
    VariableRef exists;
    std::vector<int32_t> attributes;
    std::vector<Target> targets;
    // Tags 3 and 4 give integer targets, tag 5 a real one; as with modify, targets pair with
    // attribute ids by position across tags.
    auto addTarget = [&targets](uint8_t tag, VariableRef variable) { targets.push_back({ variable, tag != 5 }); };
    readOperandBlock(*reader(), {
        { 0, id },
        { 1, exists },
        Operand::list(2, attributes),
        Operand::onReference(3, addTarget), // an int, scaled
        Operand::onReference(4, addTarget),
        Operand::onReference(5, addTarget), // a real
    });
    // The exists flag is set false first and turns true only after the layer was found and every
    // target written, so a missing id or layer leaves it false.
    if (!exists.isNull())
        setVariableBool(exists, false);
    std::shared_ptr<ManagedLayer> layer = id ? m_layers.findLayer(*id) : nullptr;
    if (!layer)
        return;
    ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget();
    for (size_t i = 0; i < attributes.size() && i < targets.size(); ++i) {
        // A layer without an animation target reads every attribute as 0.
        double value = target ? target->get(attributes[i]) : 0.0;
        if (targets[i].integer) {
            const LayerAttributeDescriptor* descriptor = layer->getAttributeDescriptor(attributes[i]);
            double scale = descriptor ? descriptor->scale : 0;
            // Integers are scaled up, the inverse of modify: 1.5 with scale 100 gives 150 before
            // truncateValue.
            setVariableInt(targets[i].variable, truncateValue(scale * value));
        } else {
            setVariableReal(targets[i].variable, value);
        }
    }
    if (!exists.isNull())
        setVariableBool(exists, true);
}

void LayerManagerCmdExecutor::focus()
{
    std::optional<int32_t> id;
    readOperandBlock(*reader(), { { 0, id } });
    // A focus command without an id operand clears the focus.
    if (id)
        m_layers.setFocusLayer(*id);
    else
        m_layers.clearFocusLayer();
}

void LayerManagerCmdExecutor::initNativeFunction()
{
    LayerManager* layers = &m_layers;
    VyrReader* reader = &m_reader;

    // create layer: layer id, type name, parent id, attribute list
    m_natives.registerFunction(nativeIdFromHex("613c7ae3e309df4ebb193907e40c71b0"), [layers, reader](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 4);
        int32_t id = args.int32At(0);
        ketvm::Object* name = args.objectAt(1);
        int32_t parent = args.int32At(2);
        ketvm::Object* list = args.objectAt(3);
        // The type name comes from the VM string in the reader's code page; an unknown type makes
        // the call do nothing.
        std::shared_ptr<ManagedLayer> layer = layers->createLayer(getVmStringBytes(name, reader->vmStringCodePage()));
        if (!layer)
            return;
        // Attributes are set before the layer is registered: the common defaults first, computed
        // with the negated id, then the list, which overrides them, then one apply.
        if (ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget()) {
            for (int attribute = 0; attribute < LayerAttr::CommonCount; ++attribute) {
                LayerAttributeDefault d = getDefaultLayerAttribute(attribute, -static_cast<double>(id));
                if (d.present)
                    target->set(attribute, d.value);
            }
            applyAttributeList(list, *target);
            target->apply();
        }
        // As with the create command, a non-global layer at the id is replaced and a global id
        // keeps its layer.
        eraseLocal(*layers, id);
        if (layers->addLayer(id, layer))
            layers->attachToLayer(layer->getComponent(), parent);
    });
    // remove layer: layer id
    m_natives.registerFunction(nativeIdFromHex("8e40ddea2b670147b44f9d3d31983822"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        // No type filter: any non-global layer at the id goes, a global one stays.
        layers->removeLayer(args.int32At(0));
    });
    // remove layer range: first id, last id
    m_natives.registerFunction(nativeIdFromHex("f52afdaa92124f4db04d566815d31835"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 2);
        int32_t first = args.int32At(0);
        // Both ends are included and global layers are skipped.
        layers->removeLayerRange(first, args.int32At(1));
    });
    // remove all layers
    m_natives.registerFunction(nativeIdFromHex("06f8ea662f815745922ae6075a888e31"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 0);
        // Removes every non-global layer of any type.
        layers->removeLayers();
    });
    // set attributes: layer id, attribute list
    m_natives.registerFunction(nativeIdFromHex("59d6c78d37995e4bb1677e484d79b2c8"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 2);
        int32_t id = args.int32At(0);
        ketvm::Object* list = args.objectAt(1);
        // An absent layer or one without an animation target makes the call do nothing; list
        // values are written unscaled.
        if (ruvo::animation::AnimationTargetElement* target = layers->findLayerAnimationTarget(id)) {
            applyAttributeList(list, *target);
            target->apply();
        }
    });
    // set parent: layer id, parent id
    m_natives.registerFunction(nativeIdFromHex("51653ddfea8a91409a4b2a79576cb449"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 2);
        int32_t id = args.int32At(0);
        int32_t parent = args.int32At(1);
        // A null component, from an absent layer or one that draws nothing, makes attachToLayer
        // return false without any change.
        layers->attachToLayer(layers->findLayerComponent(id), parent);
    });
    // set focus: layer id
    m_natives.registerFunction(nativeIdFromHex("591b8ba0a7a2b64baf97bd8c25f1ba2f"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 1);
        layers->setFocusLayer(args.int32At(0));
    });
    // clear focus
    m_natives.registerFunction(nativeIdFromHex("292170ec4a4931428e933db05b204259"), [layers](ketvm::ExecutionContext& c) {
        NativeArgumentsNoResult args(c, 0);
        layers->clearFocusLayer();
    });
    // get attribute as real: layer id, attribute id -> double
    m_natives.registerFunction(nativeIdFromHex("f78c367e71b9ba41a7e17c57a1e090af"), [layers](ketvm::ExecutionContext& c) {
        NativeArguments args(c, 2);
        int32_t id = args.int32At(0);
        int32_t attribute = args.int32At(1);
        ruvo::animation::AnimationTargetElement* target = layers->findLayerAnimationTarget(id);
        // Returns the stored value without scaling; an absent layer or target gives 0.0.
        args.setDouble(target ? target->get(attribute) : 0.0);
    });
    // get attribute as int: layer id, attribute id -> int32
    m_natives.registerFunction(nativeIdFromHex("723850a5b6599a47b17fdcf5a2a518fe"), [layers](ketvm::ExecutionContext& c) {
        NativeArguments args(c, 2);
        int32_t id = args.int32At(0);
        int32_t attribute = args.int32At(1);
        ruvo::animation::AnimationTargetElement* target = layers->findLayerAnimationTarget(id);
        // Unlike the read command this does not multiply by the scale; an absent layer or target
        // gives -1.
        args.setInt32(target ? truncateValue(target->get(attribute)) : -1);
    });
}

}
