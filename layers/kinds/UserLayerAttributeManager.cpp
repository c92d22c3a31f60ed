/*
 * Keeps layer attributes in step with user settings. bind looks up a layer's animation target and
 * an observable setting item, writes index × factor into the attribute at once and stores the
 * binding. m_keyUses counts the bindings on each key, so the manager observes a key only once and
 * stops when that key's last binding goes. A setting change pushes the new index into every
 * binding on that key, and a layer deletion drops that layer's bindings. Saving writes the
 * bindings, loading rebinds each entry through bind, and postLoad refreshes them; two script
 * commands feed bind and unbindLayer.
 */
#include "layers/kinds/UserLayerAttributeManager.h"

#include "app/settings/UserSettingManager.h"
#include "core/AnimationTargetElement.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerManager.h"
#include "scenario/OperandTable.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tyr {

namespace {

void setAttribute(const UserLayerAttributeBinding& binding, int32_t index)
{
    binding.target->set(binding.attributeId, index * binding.factor);
    binding.target->apply();
}

}

UserLayerAttributeManager::UserLayerAttributeManager(std::shared_ptr<LayerManager> layers,
    std::shared_ptr<UserSettingManager> settings)
    : m_layers(std::move(layers))
    , m_settings(std::move(settings))
{
    // Registering lets layerDeleted drop a layer's bindings, whose stored target pointers belong
    // to that layer.
    if (m_layers)
        m_layers->addDeleteListener(this);
}

UserLayerAttributeManager::~UserLayerAttributeManager()
{
    // Releases every key's observer registration before leaving the layer manager's listener list.
    clear();
    if (m_layers)
        m_layers->removeDeleteListener(this);
}

SettingItemObservable* UserLayerAttributeManager::observableItem(const std::u16string& key) const
{
    // Null when there is no settings manager, no item with the key, or an item that is not
    // observable.
    SettingItemPtr item = m_settings ? m_settings->findItem(key) : nullptr;
    return dynamic_cast<SettingItemObservable*>(item.get());
}

void UserLayerAttributeManager::bind(const std::u16string& key, int32_t layerId, int32_t attributeId, double factor)
{
    // A factor that is not finite would put infinities or NaN into the attribute.
    if (!std::isfinite(factor))
        return;
    // Duplicates are judged by layer and attribute only, not by key, so binding the same attribute
    // to another key is refused until unbindLayer.
    for (const UserLayerAttributeBinding& binding : m_bindings) {
        if (binding.layerId == layerId && binding.attributeId == attributeId)
            return;
    }
    std::shared_ptr<ManagedLayer> layer = m_layers ? m_layers->findLayer(layerId) : nullptr;
    ruvo::animation::AnimationTargetElement* target = layer ? layer->getAnimationTarget() : nullptr;
    SettingItemPtr item = m_settings ? m_settings->findItem(key) : nullptr;
    auto* observable = dynamic_cast<SettingItemObservable*>(item.get());
    if (!target || !observable)
        return;
    // Only a key's first binding adds the observer; later ones just raise the count, so three
    // bindings on one key give a count of 3 and one registration.
    auto uses = m_keyUses.find(key);
    if (uses != m_keyUses.end()) {
        ++uses->second;
    } else {
        m_keyUses.emplace(key, 1);
        observable->addObserver(this);
    }
    UserLayerAttributeBinding binding { key, layerId, attributeId, factor, target };
    // The attribute takes the setting's current index before the binding is stored.
    setAttribute(binding, item->getIndex());
    m_bindings.push_back(std::move(binding));
}

void UserLayerAttributeManager::releaseKeyUse(const std::u16string& key)
{
    auto uses = m_keyUses.find(key);
    // Each call drops one use; the observer is removed only when the count reaches 0.
    if (uses == m_keyUses.end() || --uses->second > 0)
        return;
    // An item that is gone keeps its key in the map.
    if (SettingItemObservable* observable = observableItem(key)) {
        observable->removeObserver(this);
        m_keyUses.erase(uses);
    }
}

void UserLayerAttributeManager::unbindLayer(int32_t layerId)
{
    // Key uses are released while the bindings still exist, then one remove_if pass erases the
    // matches and keeps the others in order.
    for (const UserLayerAttributeBinding& binding : m_bindings) {
        if (binding.layerId == layerId)
            releaseKeyUse(binding.key);
    }
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                         [layerId](const UserLayerAttributeBinding& binding) { return binding.layerId == layerId; }),
        m_bindings.end());
}

void UserLayerAttributeManager::clear()
{
    // One release per binding brings every key's count to zero, then all bindings are dropped.
    for (const UserLayerAttributeBinding& binding : m_bindings)
        releaseKeyUse(binding.key);
    m_bindings.clear();
}

void UserLayerAttributeManager::refreshAll()
{
    for (const UserLayerAttributeBinding& binding : m_bindings) {
        // A binding whose key no longer finds an item keeps its attribute unchanged.
        if (SettingItemPtr item = m_settings ? m_settings->findItem(binding.key) : nullptr)
            setAttribute(binding, item->getIndex());
    }
}

int32_t UserLayerAttributeManager::keyUses(const std::u16string& key) const
{
    auto uses = m_keyUses.find(key);
    return uses == m_keyUses.end() ? 0 : uses->second;
}

void UserLayerAttributeManager::settingChanged(SettingItemObservable& observable)
{
    // Observables that are not SettingItems are ignored; the key and index are read once and
    // applied to every binding on that key.
    auto* item = dynamic_cast<SettingItem*>(&observable);
    if (!item)
        return;
    std::u16string key = item->getKey();
    int32_t index = item->getIndex();
    for (const UserLayerAttributeBinding& binding : m_bindings) {
        if (binding.key == key)
            setAttribute(binding, index);
    }
}

void UserLayerAttributeManager::layerDeleted(int32_t id, ManagedLayer&)
{
    unbindLayer(id);
}

bool UserLayerAttributeManager::reset()
{
    clear();
    return true;
}

void UserLayerAttributeManager::save(ruvo::io::OutputStream& stream)
{
    // Same field order that load reads back.
    ruvo::io::writeUInt32(stream, static_cast<uint32_t>(m_bindings.size()));
    for (const UserLayerAttributeBinding& binding : m_bindings) {
        ruvo::io::writeWString(stream, binding.key);
        ruvo::io::writeInt32(stream, binding.layerId);
        ruvo::io::writeInt32(stream, binding.attributeId);
        ruvo::io::writeDouble(stream, binding.factor);
    }
}

bool UserLayerAttributeManager::load(ruvo::io::InputStream& stream)
{
    uint32_t count = ruvo::io::readUInt32(stream);
    for (uint32_t i = 0; i < count; ++i) {
        std::u16string key = ruvo::io::readWString(stream, kMaxKeyLength);
        int32_t layerId = ruvo::io::readInt32(stream);
        int32_t attributeId = ruvo::io::readInt32(stream);
        double factor = ruvo::io::readDouble(stream);
        // Going through bind drops entries whose layer or observable item is missing, whose factor
        // is not finite, or that repeat a layer and attribute; each kept entry is set at once.
        bind(key, layerId, attributeId, factor);
    }
    return true;
}

bool UserLayerAttributeManager::postLoad()
{
    refreshAll();
    return true;
}

UserLayerAttributeCmdExecutor::UserLayerAttributeCmdExecutor(std::shared_ptr<UserLayerAttributeManager> manager)
    : m_manager(std::move(manager))
{
}

const CodeCmdTableRow<UserLayerAttributeCmdExecutor>* UserLayerAttributeCmdExecutor::commandTable()
{
    // Each row pairs a command code with its handler, followed by a row with a null handler.
    static const CodeCmdTableRow<UserLayerAttributeCmdExecutor> rows[] = {
        { Bind, 0, &UserLayerAttributeCmdExecutor::bindCommand },
        { Unbind, 0, &UserLayerAttributeCmdExecutor::unbindCommand },
        { 0, 0, nullptr },
    };
    return rows;
}

void UserLayerAttributeCmdExecutor::bindCommand()
{
    std::u16string key;
    std::optional<int32_t> layerId;
    std::optional<int32_t> attributeId;
    double numerator = 1;
    double denominator = 1;
    // Operands 0 to 4 are key, layer id, attribute id, numerator and denominator; the last two
    // stay 1 when absent.
    readOperandBlock(*reader(), { { 0, key }, { 1, layerId }, { 2, attributeId }, { 3, numerator }, { 4, denominator } });
    // Key, layer and attribute are required. Numerator 1 and denominator 4 give a factor of 0.25,
    // while a zero denominator gives NaN, which bind rejects.
    if (!key.empty() && layerId && attributeId && m_manager)
        m_manager->bind(key, *layerId, *attributeId, denominator != 0 ? numerator / denominator : NAN);
}

void UserLayerAttributeCmdExecutor::unbindCommand()
{
    std::optional<int32_t> layerId;
    readOperandBlock(*reader(), { { 0, layerId } });
    // An absent layer operand does nothing.
    if (layerId && m_manager)
        m_manager->unbindLayer(*layerId);
}

}
