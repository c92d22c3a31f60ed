/*
 * Implements the create and modify commands shared by the layer kinds, with virtual hooks that
 * ScaledRectLayerCmdExecutor overrides for defaults and placement. execute checks the code, runs
 * create or modify inside runCommand, then finishes the command. Create reads the operands, makes
 * the layer through the manager, fills in defaults, applies the values and places the layer.
 * Modify finds an existing layer with the same type name, applies the values and re-attaches it.
 * replaceLayer is the registration step both placements share.
 */
#include "layers/kinds/LayerKindCommands.h"

#include "layers/LayerAttributeOperands.h"
#include "layers/LayerManager.h"
#include "layers/kinds/ScaledRectLayer.h"
#include "scenario/OperandTable.h"

#include <cstring>

namespace tyr {

namespace {

constexpr int32_t kDefaultSize = 100;

}

LayerKindCmdExecutor::LayerKindCmdExecutor(std::shared_ptr<LayerManager> manager, const char* typeName,
    uint32_t createCode, uint32_t modifyCode, int attributeCount, NewLayerValues newLayerValues)
    : m_manager(std::move(manager))
    , m_typeName(typeName)
    , m_codes { createCode, modifyCode, 0 }
    , m_attributeCount(attributeCount)
    , m_newLayerValues(newLayerValues)
{
}

LayerKindCmdExecutor::~LayerKindCmdExecutor() = default;

int LayerKindCmdExecutor::commandCode(int index)
{
    // Only indexes 0 and 1 have codes; any other index gives 0.
    return index >= 0 && index < 2 ? static_cast<int>(m_codes[index]) : 0;
}

void LayerKindCmdExecutor::execute(int code, CodeReader* reader, Decoder* decoder)
{
    // A null reader or a code that belongs to no command of this kind skips the operands and
    // finishes.
    if (!reader || (code != static_cast<int>(m_codes[0]) && code != static_cast<int>(m_codes[1]))) {
        skipAndFinish(reader, decoder);
        return;
    }
    runCommand(reader, decoder, [&] {
        if (code == static_cast<int>(m_codes[0]))
            create(*reader);
        else
            modify(*reader);
    });
    finishCommand();
}

void LayerKindCmdExecutor::create(CodeReader& reader)
{
    LayerKindOperands operands;
    readOperands(reader, operands);
    if (!operands.id || !m_manager)
        return;
    LayerManager& manager = *m_manager;
    std::shared_ptr<ManagedLayer> layer = makeLayer(manager);
    ruvo::animation::AnimationTargetElement* target = layer ? layer->getAnimationTarget() : nullptr;
    if (!target)
        return;
    // Defaults are added before applying so that they only fill attributes the command left out.
    if (m_newLayerValues == NewLayerValues::CommonDefaults)
        addDefaults(manager, operands);
    operands.attributes.applyTo(*target);
    target->apply();
    place(manager, layer, operands);
}

void LayerKindCmdExecutor::modify(CodeReader& reader)
{
    LayerKindOperands operands;
    readOperands(reader, operands);
    if (!operands.id || !m_manager)
        return;
    std::shared_ptr<ManagedLayer> layer = m_manager->findLayer(*operands.id);
    // The type name check keeps a layer of another kind under the same id from being changed.
    if (!layer || std::strcmp(layer->getTypeName(), m_typeName) != 0 || !layer->getAnimationTarget())
        return;
    ruvo::animation::AnimationTargetElement& target = *layer->getAnimationTarget();
    operands.attributes.applyTo(target);
    target.apply();
    reattach(*m_manager, *layer, operands);
}

void LayerKindCmdExecutor::readOperands(CodeReader& reader, LayerKindOperands& operands)
{
    readOperandBlock(reader, {
        { 0, operands.id },
        { 1, operands.parent },
        attributeOperands(operands.attributes, m_attributeCount),
    });
}

std::shared_ptr<ManagedLayer> LayerKindCmdExecutor::makeLayer(LayerManager& manager)
{
    std::shared_ptr<ManagedLayer> layer = manager.createLayer(m_typeName);
    if (!layer || std::strcmp(layer->getTypeName(), m_typeName) != 0)
        return nullptr;
    return layer;
}

void LayerKindCmdExecutor::addDefaults(LayerManager&, LayerKindOperands& operands)
{
    // The default Z is the negated id: layer 5 gets -5.
    operands.attributes.setDefaults(-static_cast<double>(*operands.id));
}

void LayerKindCmdExecutor::place(LayerManager& manager, const std::shared_ptr<ManagedLayer>& layer,
    const LayerKindOperands& operands)
{
    // The layer is attached under tag 1's parent, or -3, only when the manager took it and it has
    // a component.
    if (replaceLayer(manager, *operands.id, layer) && layer->getComponent())
        manager.attachToLayer(layer->getComponent(), operands.parentOrDefault());
}

void LayerKindCmdExecutor::reattach(LayerManager& manager, ManagedLayer& layer, const LayerKindOperands& operands)
{
    // Without tag 1, the layer stays where it is.
    if (operands.parent && layer.getComponent())
        manager.attachToLayer(layer.getComponent(), *operands.parent);
}

ScaledRectLayerCmdExecutor::ScaledRectLayerCmdExecutor(std::shared_ptr<LayerManager> manager, const char* typeName,
    uint32_t createCode, uint32_t modifyCode, int attributeCount, std::initializer_list<int> zeroDefaults)
    : LayerKindCmdExecutor(std::move(manager), typeName, createCode, modifyCode, attributeCount)
    , m_zeroDefaults(zeroDefaults)
{
}

ScaledRectLayerCmdExecutor::~ScaledRectLayerCmdExecutor() = default;

void ScaledRectLayerCmdExecutor::addDefaults(LayerManager& manager, LayerKindOperands& operands)
{
    // The parent is looked up before replaceLayer runs.
    ruvo::imagecompo::Component* parent = manager.findLayerComponent(operands.parentOrDefault());
    LayerAttributeSet& set = operands.attributes;
    set.setDefaults(-static_cast<double>(*operands.id));
    if (!set.isSet(ScaledRectValues::Width))
        set.set(ScaledRectValues::Width, parent ? parent->getRect().width : kDefaultSize);
    if (!set.isSet(ScaledRectValues::Height))
        set.set(ScaledRectValues::Height, parent ? parent->getRect().height : kDefaultSize);
    // Any listed attribute the command left out becomes 0.
    for (int id : m_zeroDefaults)
        if (!set.isSet(id))
            set.set(id, 0);
}

void ScaledRectLayerCmdExecutor::place(LayerManager& manager, const std::shared_ptr<ManagedLayer>& layer,
    const LayerKindOperands& operands)
{
    ruvo::imagecompo::Component* parent = manager.findLayerComponent(operands.parentOrDefault());
    // The layer is added as a child of the parent's component rather than through attachToLayer.
    if (replaceLayer(manager, *operands.id, layer) && parent)
        parent->addChild(layer->getComponent());
}

bool replaceLayer(LayerManager& manager, int32_t id, std::shared_ptr<ManagedLayer> layer)
{
    std::shared_ptr<LayerManager::LayerInfo> existing = manager.findLayerInfo(id);
    // A global layer of the id is not erased; addLayer then decides whether the new layer is
    // taken.
    if (existing && !existing->global)
        manager.eraseLayer(id);
    return manager.addLayer(id, std::move(layer));
}

}
