#pragma once

#include "app/settings/SettingItem.h"
#include "layers/ManagedLayer.h"
#include "scenario/CodeCmdExecutorImpl.h"
#include "scenario/ContextHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::animation {
class AnimationTargetElement;
}

namespace tyr {

class LayerManager;
class UserSettingManager;

// A layer attribute that follows a user setting: attribute = the setting's index x factor.
struct UserLayerAttributeBinding {
    std::u16string key;
    int32_t layerId { 0 };
    int32_t attributeId { 0 };
    double factor { 1 };
    // The layer's target, valid while the binding lives: a binding goes with its layer.
    ruvo::animation::AnimationTargetElement* target { nullptr };
};

// The bindings of layer attributes to user settings. A bound attribute is set when the binding is
// made, whenever the setting changes (the manager observes exactly the items whose keys some binding
// uses) and after a saved game is loaded. Bindings go with their layer. The bindings are saved with
// the game: u32 count, then per binding the key (u32 length, UTF-16LE units), the layer id and the
// attribute id (int32) and the factor (f64). Main thread only.
class UserLayerAttributeManager final : public ContextHolder, public SettingItemObserver, public ManagedLayerDeleteListener {
public:
    static constexpr uint32_t kMaxKeyLength = 1048576;

    UserLayerAttributeManager(std::shared_ptr<LayerManager> layers, std::shared_ptr<UserSettingManager> settings);
    ~UserLayerAttributeManager() override;
    UserLayerAttributeManager(const UserLayerAttributeManager&) = delete;
    UserLayerAttributeManager& operator=(const UserLayerAttributeManager&) = delete;

    // Binds and sets the attribute at once. Nothing happens when the layer already has a binding of
    // that attribute, when the layer or its animation target is missing, when no observable item
    // has the key, or when the factor is not a finite number.
    void bind(const std::u16string& key, int32_t layerId, int32_t attributeId, double factor);
    void unbindLayer(int32_t layerId);
    void clear();
    // Sets every bound attribute from its setting again.
    void refreshAll();

    const std::vector<UserLayerAttributeBinding>& bindings() const { return m_bindings; }
    // How many bindings use the key (0 when none).
    int32_t keyUses(const std::u16string& key) const;

    void settingChanged(SettingItemObservable& observable) override;
    void layerDeleted(int32_t id, ManagedLayer& layer) override;

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    // Binds every saved entry (those whose layer or setting is gone are dropped); a short record
    // throws ruvo::io::IOFormatException.
    bool load(ruvo::io::InputStream& stream) override;
    bool postLoad() override;

private:
    SettingItemObservable* observableItem(const std::u16string& key) const;
    void releaseKeyUse(const std::u16string& key);

    std::shared_ptr<LayerManager> m_layers;
    std::shared_ptr<UserSettingManager> m_settings;
    std::vector<UserLayerAttributeBinding> m_bindings;
    std::map<std::u16string, int32_t> m_keyUses;
};

// Commands 0xbc (bind a setting to a layer attribute: key, layer, attribute, numerator, denominator)
// and 0xbd (drop a layer's bindings). Both complete at once.
class UserLayerAttributeCmdExecutor final : public NoBlockCodeCmdExecutorImpl<UserLayerAttributeCmdExecutor> {
public:
    enum Code : uint32_t {
        Bind = 0xbc,
        Unbind = 0xbd,
    };

    explicit UserLayerAttributeCmdExecutor(std::shared_ptr<UserLayerAttributeManager> manager);
    static const CodeCmdTableRow<UserLayerAttributeCmdExecutor>* commandTable();

private:
    void bindCommand();
    void unbindCommand();

    std::shared_ptr<UserLayerAttributeManager> m_manager;
};

}
