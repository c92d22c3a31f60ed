#pragma once

#include "scenario/ContextHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ruvo::animation {
class AnimationTargetElement;
}
namespace ruvo::imagecompo {
class Component;
}

namespace tyr {

class ManagedLayer;
class ManagedLayerDeleteListener;
class ManagedLayerType;

// Owns every layer the script can address, keyed by a signed 32-bit id: creates layers through the
// factories registered by type name, tells delete listeners before a layer goes, remembers the layer
// with the keyboard focus, and saves and restores the layer population with the parent/child
// arrangement of the layers' components (the "LayM" record). Global layers (the screen area -1 and
// the graph area -3) are never saved and never removed. The manager never draws.
class LayerManager final : public ContextHolder {
public:
    struct LayerInfo {
        int32_t id { 0 };
        std::shared_ptr<ManagedLayer> layer;
        bool global { false };
    };
    using LayerTable = std::map<int32_t, std::shared_ptr<LayerInfo>>;

    struct FoundId {
        bool found { false };
        int32_t id { 0 };
    };

    LayerManager();
    ~LayerManager() override;
    LayerManager(const LayerManager&) = delete;
    LayerManager& operator=(const LayerManager&) = delete;

    // Registers a factory under its type name; null is ignored and a name already taken keeps its
    // first factory.
    void addLayerType(std::shared_ptr<ManagedLayerType> type);
    ManagedLayerType* findLayerType(const std::string& typeName) const;
    // A new layer from the factory of exactly that name, not registered under any id; empty when no
    // factory has the name.
    std::shared_ptr<ManagedLayer> createLayer(const std::string& typeName);

    // False for an empty layer or an id already present (the table is then unchanged).
    bool addLayer(int32_t id, std::shared_ptr<ManagedLayer> layer) { return insertLayer(id, std::move(layer), false); }
    bool addGlobalLayer(int32_t id, std::shared_ptr<ManagedLayer> layer) { return insertLayer(id, std::move(layer), true); }
    bool insertLayer(int32_t id, std::shared_ptr<ManagedLayer> layer, bool global);

    std::shared_ptr<ManagedLayer> findLayer(int32_t id) const;
    std::shared_ptr<LayerInfo> findLayerInfo(int32_t id) const;
    ruvo::imagecompo::Component* findLayerComponent(int32_t id) const;
    ruvo::animation::AnimationTargetElement* findLayerAnimationTarget(int32_t id) const;
    FoundId findLayerIdByLayer(const ManagedLayer* layer) const;
    FoundId findLayerIdByComponent(const ruvo::imagecompo::Component* component) const;
    FoundId findLayerIdByAnimationTarget(const ruvo::animation::AnimationTargetElement* target) const;
    // The ids (ascending) of every layer, globals included, whose type name equals typeName byte for
    // byte; empty for null.
    std::vector<int32_t> findLayersByType(const char* typeName) const;

    // Removes the entry of the id, global or not: clears the focus when it is this layer's, tells every
    // delete listener, forgets the reverse lookups, then drops the manager's reference. False when the
    // id is absent.
    bool eraseLayer(int32_t id);
    // Erases the layer unless it is absent, global, or of another type than typeName (when not null).
    void removeLayer(int32_t id, const char* typeName = nullptr);
    // Erases every non-global layer with first <= id <= last (of typeName when not null), ascending.
    void removeLayerRange(int32_t first, int32_t last, const char* typeName = nullptr);
    // Erases every non-global layer of typeName, or every non-global layer for null.
    void removeLayers(const char* typeName = nullptr);

    // Moves the component under the parent layer's component. False for a null component, and when the
    // parent layer is absent or has no component (the component is then left detached).
    bool attachToLayer(ruvo::imagecompo::Component* component, int32_t parentId);

    // Gives the keyboard focus to the layer; a layer that cannot take input leaves no layer focused.
    void setFocusLayer(int32_t id);
    void clearFocusLayer();
    bool hasFocusLayer() const { return m_hasFocus; }
    int32_t getFocusLayerId() const { return m_focusId; }

    // Listeners are not owned and must live as long as the manager; a second add is ignored.
    void addDeleteListener(ManagedLayerDeleteListener* listener);
    // Forgets a listener, for one that goes before the manager.
    void removeDeleteListener(ManagedLayerDeleteListener* listener);

    size_t countLocalLayers() const;
    const LayerTable& getLayers() const { return m_layers; }

    // ContextHolder: reset removes every non-global layer and the focus; save and load the "LayM" record.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    void releaseFocus();
    template<typename Match>
    void removeMatching(int32_t first, int32_t last, Match match);

    LayerTable m_layers;
    std::unordered_map<const ManagedLayer*, int32_t> m_idByLayer;
    std::unordered_map<const ruvo::imagecompo::Component*, int32_t> m_idByComponent;
    std::unordered_map<const ruvo::animation::AnimationTargetElement*, int32_t> m_idByTarget;
    std::map<std::string, std::shared_ptr<ManagedLayerType>> m_types;
    std::vector<ManagedLayerDeleteListener*> m_deleteListeners;
    bool m_hasFocus { false };
    int32_t m_focusId { 0 };
};

}
