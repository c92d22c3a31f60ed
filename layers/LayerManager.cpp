/*
 * Keeps the managed layers by integer id in an ordered table, with reverse maps from layer,
 * component and animation target back to the id. It also holds a registry of layer factories by
 * type name, at most one focused layer, and delete listeners told before a layer goes. Global
 * layers are skipped by the remove calls and by saving. load needs every saved type registered
 * first, since each layer record is read by its own factory; parent links and focus are restored
 * only after all layers exist.
 */
#include "layers/LayerManager.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/ManagedLayer.h"
#include "ui/Component.h"
#include "ui/InputableComponent.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tyr {

using ruvo::imagecompo::Component;

namespace {

// The stream header is the tag followed by the version, and load rejects any other pair.
constexpr char kTag[4] = { 'L', 'a', 'y', 'M' };
constexpr uint32_t kVersion = 0;
// Upper bound on the type name length that load will read.
constexpr uint32_t kMaxTypeNameLength = 1048576;

bool sameTypeName(ManagedLayer& layer, const char* typeName)
{
    // A layer with a null type name never matches.
    const char* name = layer.getTypeName();
    return name && std::strcmp(name, typeName) == 0;
}

template<typename Map, typename Key>
void eraseReverse(Map& map, Key key, int32_t id)
{
    // A reverse entry is removed only while it still names this id, so a mapping since taken over
    // by another id survives.
    auto it = map.find(key);
    if (it != map.end() && it->second == id)
        map.erase(it);
}

// A loaded layer waiting to be put back under its parent.
struct LayerOrderEntry {
    // Not owned: the entry only points at the component of a layer already in the table.
    Component* component;
    int32_t parentId;
    uint32_t childIndex;
};

}

LayerManager::LayerManager() = default;
LayerManager::~LayerManager() = default;

void LayerManager::addLayerType(std::shared_ptr<ManagedLayerType> type)
{
    // A null type or nameless type is ignored. emplace keeps an existing entry, so the first type
    // registered under a name stays.
    if (!type || !type->getTypeName())
        return;
    m_types.emplace(type->getTypeName(), std::move(type));
}

ManagedLayerType* LayerManager::findLayerType(const std::string& typeName) const
{
    auto it = m_types.find(typeName);
    return it == m_types.end() ? nullptr : it->second.get();
}

std::shared_ptr<ManagedLayer> LayerManager::createLayer(const std::string& typeName)
{
    ManagedLayerType* type = findLayerType(typeName);
    return type ? type->create() : nullptr;
}

bool LayerManager::insertLayer(int32_t id, std::shared_ptr<ManagedLayer> layer, bool global)
{
    // A null layer or an id already in use is refused, and no map changes.
    if (!layer || m_layers.count(id) != 0)
        return false;
    auto info = std::make_shared<LayerInfo>();
    info->id = id;
    info->layer = layer;
    info->global = global;
    m_layers.emplace(id, std::move(info));
    // The layer map is overwritten, so one layer object inserted under two ids maps to the later
    // id.
    m_idByLayer[layer.get()] = id;
    if (Component* component = layer->getComponent())
        m_idByComponent[component] = id;
    if (ruvo::animation::AnimationTargetElement* target = layer->getAnimationTarget())
        m_idByTarget[target] = id;
    return true;
}

std::shared_ptr<ManagedLayer> LayerManager::findLayer(int32_t id) const
{
    auto it = m_layers.find(id);
    return it == m_layers.end() ? nullptr : it->second->layer;
}

std::shared_ptr<LayerManager::LayerInfo> LayerManager::findLayerInfo(int32_t id) const
{
    auto it = m_layers.find(id);
    return it == m_layers.end() ? nullptr : it->second;
}

Component* LayerManager::findLayerComponent(int32_t id) const
{
    auto it = m_layers.find(id);
    // The layer pointer is never null here because insertLayer refuses null layers.
    return it == m_layers.end() ? nullptr : it->second->layer->getComponent();
}

ruvo::animation::AnimationTargetElement* LayerManager::findLayerAnimationTarget(int32_t id) const
{
    auto it = m_layers.find(id);
    return it == m_layers.end() ? nullptr : it->second->layer->getAnimationTarget();
}

LayerManager::FoundId LayerManager::findLayerIdByLayer(const ManagedLayer* layer) const
{
    auto it = m_idByLayer.find(layer);
    return it == m_idByLayer.end() ? FoundId {} : FoundId { true, it->second };
}

LayerManager::FoundId LayerManager::findLayerIdByComponent(const Component* component) const
{
    auto it = m_idByComponent.find(component);
    return it == m_idByComponent.end() ? FoundId {} : FoundId { true, it->second };
}

LayerManager::FoundId LayerManager::findLayerIdByAnimationTarget(
    const ruvo::animation::AnimationTargetElement* target) const
{
    auto it = m_idByTarget.find(target);
    return it == m_idByTarget.end() ? FoundId {} : FoundId { true, it->second };
}

std::vector<int32_t> LayerManager::findLayersByType(const char* typeName) const
{
    std::vector<int32_t> ids;
    if (!typeName)
        return ids;
    // Ids come out in the table's ascending key order.
    for (const auto& [id, info] : m_layers)
        if (sameTypeName(*info->layer, typeName))
            ids.push_back(id);
    return ids;
}

bool LayerManager::eraseLayer(int32_t id)
{
    auto it = m_layers.find(id);
    if (it == m_layers.end())
        return false;
    // Keeps the layer alive while the listeners look at it.
    std::shared_ptr<LayerInfo> info = it->second;
    // Focus is released before listeners run, so the component can hand focus back to its parent
    // while the layer still exists.
    if (m_hasFocus && m_focusId == id)
        clearFocusLayer();
    // Indexed: a listener may add another listener while it is told.
    for (size_t i = 0; i < m_deleteListeners.size(); ++i)
        m_deleteListeners[i]->layerDeleted(id, *info->layer);

    // The reverse maps are cleaned after the listeners, which can still look the layer up by
    // component or target.
    if (ruvo::animation::AnimationTargetElement* target = info->layer->getAnimationTarget())
        eraseReverse(m_idByTarget, target, id);
    if (Component* component = info->layer->getComponent())
        eraseReverse(m_idByComponent, component, id);
    eraseReverse(m_idByLayer, info->layer.get(), id);
    // A listener may have erased or replaced the entry itself; only this entry goes.
    it = m_layers.find(id);
    if (it != m_layers.end() && it->second == info)
        m_layers.erase(it);
    return true;
}

void LayerManager::removeLayer(int32_t id, const char* typeName)
{
    auto it = m_layers.find(id);
    // A global layer, or a layer of another type when one is named, is left in place.
    if (it == m_layers.end() || it->second->global)
        return;
    if (typeName && !sameTypeName(*it->second->layer, typeName))
        return;
    eraseLayer(id);
}

template<typename Match>
void LayerManager::removeMatching(int32_t first, int32_t last, Match match)
{
    // An inverted range removes nothing.
    if (last < first)
        return;
    // Looks the next entry up again after each erase: listeners may change the table.
    for (auto it = m_layers.lower_bound(first); it != m_layers.end() && it->first <= last;) {
        int32_t id = it->first;
        if (!it->second->global && match(*it->second->layer))
            eraseLayer(id);
        // Stopping at last avoids one more lookup past the range.
        if (id == last)
            break;
        // upper_bound from the id works whether or not that id was just erased.
        it = m_layers.upper_bound(id);
    }
}

void LayerManager::removeLayerRange(int32_t first, int32_t last, const char* typeName)
{
    // A null type name matches every non-global layer in the range.
    removeMatching(first, last, [typeName](ManagedLayer& layer) { return !typeName || sameTypeName(layer, typeName); });
}

void LayerManager::removeLayers(const char* typeName)
{
    // The full int32 range covers every id.
    removeLayerRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), typeName);
}

bool LayerManager::attachToLayer(Component* component, int32_t parentId)
{
    if (!component)
        return false;
    // Holds the component while it is between parents (the old parent's reference may be the last).
    component->addRef();
    // The component leaves its old parent even when the new parent is missing. In that case it
    // ends without a parent and the result is false.
    if (Component* oldParent = component->getParent())
        oldParent->removeChild(component);
    Component* parent = findLayerComponent(parentId);
    if (parent)
        parent->addChild(component);
    component->release();
    return parent != nullptr;
}

void LayerManager::releaseFocus()
{
    // If the focused layer still exists and can take input, its parent gets focus back. The state
    // is cleared either way.
    if (Component* component = findLayerComponent(m_focusId)) {
        if (ruvo::imagecompo::InputableComponent* input = component->asInputable())
            input->refocusParent();
    }
    m_hasFocus = false;
    m_focusId = 0;
}

void LayerManager::setFocusLayer(int32_t id)
{
    // The old focus is released even when the new id has no input-capable component; the manager
    // then has no focus.
    if (m_hasFocus)
        releaseFocus();
    Component* component = findLayerComponent(id);
    ruvo::imagecompo::InputableComponent* input = component ? component->asInputable() : nullptr;
    if (!input)
        return;
    m_hasFocus = true;
    m_focusId = id;
    input->requestFocus();
}

void LayerManager::clearFocusLayer()
{
    if (m_hasFocus)
        releaseFocus();
}

void LayerManager::addDeleteListener(ManagedLayerDeleteListener* listener)
{
    // Null and duplicate listeners are ignored, so each listener is told once.
    if (listener && std::find(m_deleteListeners.begin(), m_deleteListeners.end(), listener) == m_deleteListeners.end())
        m_deleteListeners.push_back(listener);
}

void LayerManager::removeDeleteListener(ManagedLayerDeleteListener* listener)
{
    // Every occurrence is removed, and an unknown listener is a no-op.
    m_deleteListeners.erase(std::remove(m_deleteListeners.begin(), m_deleteListeners.end(), listener),
        m_deleteListeners.end());
}

size_t LayerManager::countLocalLayers() const
{
    size_t count = 0;
    for (const auto& entry : m_layers)
        if (!entry.second->global)
            ++count;
    return count;
}

bool LayerManager::reset()
{
    // Every non-global layer is erased, each with listener notification; the result is always
    // true.
    clearFocusLayer();
    removeLayers(nullptr);
    return true;
}

void LayerManager::save(ruvo::io::OutputStream& stream)
{
    // Layout: tag, version, local layer count, then for each local layer its id, type name (empty
    // when null), hasParent, parentId, child index and the layer's own data, then the focus flag
    // and id.
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeUInt32(stream, kVersion);
    ruvo::io::writeSize32(stream, countLocalLayers());
    for (const auto& [id, info] : m_layers) {
        if (info->global)
            continue;
        ManagedLayer& layer = *info->layer;
        const char* typeName = layer.getTypeName();
        ruvo::io::writeInt32(stream, id);
        ruvo::io::writeString(stream, typeName ? typeName : "");

        uint32_t hasParent = 0;
        int32_t parentId = 0;
        uint32_t childIndex = 0;
        Component* component = layer.getComponent();
        Component* parent = component ? component->getParent() : nullptr;
        // A parent is recorded only when it is itself a managed layer. Otherwise the zeros are
        // written and load leaves the layer unparented.
        if (parent) {
            FoundId found = findLayerIdByComponent(parent);
            if (found.found) {
                const auto& siblings = parent->getChildren();
                hasParent = 1;
                parentId = found.id;
                childIndex = uint32_t(std::find(siblings.begin(), siblings.end(), component) - siblings.begin());
            }
        }
        ruvo::io::writeUInt32(stream, hasParent);
        ruvo::io::writeInt32(stream, parentId);
        ruvo::io::writeUInt32(stream, childIndex);
        layer.save(stream);
    }
    ruvo::io::writeBool(stream, m_hasFocus);
    // Without focus the id field is written as 0.
    ruvo::io::writeInt32(stream, m_hasFocus ? m_focusId : 0);
}

bool LayerManager::load(ruvo::io::InputStream& stream)
{
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    uint32_t version = ruvo::io::readUInt32(stream);
    // A wrong tag or version returns false before any layer is read.
    if (std::memcmp(tag, kTag, sizeof tag) != 0 || version != kVersion)
        return false;

    uint32_t count = ruvo::io::readUInt32(stream);
    std::vector<LayerOrderEntry> order;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = ruvo::io::readInt32(stream);
        std::string typeName = ruvo::io::readString(stream, kMaxTypeNameLength);
        uint32_t hasParent = ruvo::io::readUInt32(stream);
        int32_t parentId = ruvo::io::readInt32(stream);
        uint32_t childIndex = ruvo::io::readUInt32(stream);
        ManagedLayerType* type = findLayerType(typeName);
        // The layer record carries no length: without its factory the rest cannot be read in step.
        if (!type)
            return false;
        // A failure partway returns false, but the layers inserted before it remain in the table.
        std::shared_ptr<ManagedLayer> layer = type->createFromStream(stream);
        if (!layer)
            return false;
        Component* component = layer->getComponent();
        // A duplicate id is dropped after its data is read, which keeps the stream in step, and it
        // is not reparented.
        if (insertLayer(id, layer, false) && component && hasParent != 0)
            order.push_back({ component, parentId, childIndex });
    }

    // Parents in id order, siblings by saved index: addChild places a child after its equal-z siblings,
    // so this reproduces the saved order among layers of equal z.
    std::stable_sort(order.begin(), order.end(), [](const LayerOrderEntry& a, const LayerOrderEntry& b) {
        if (a.parentId != b.parentId)
            return a.parentId < b.parentId;
        return a.childIndex < b.childIndex;
    });
    // Parents are looked up only after every layer is inserted, so a parent saved after its child
    // still resolves. A missing parent leaves the child unattached.
    for (const LayerOrderEntry& entry : order) {
        if (Component* parent = findLayerComponent(entry.parentId))
            parent->addChild(entry.component);
    }

    bool focus = ruvo::io::readBool(stream);
    int32_t focusId = ruvo::io::readInt32(stream);
    // Focus is restored through setFocusLayer, which ignores an id without an input-capable
    // component.
    if (focus)
        setFocusLayer(focusId);
    return true;
}

}
