#pragma once

#include "ui/ComponentHandle.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace ruvo::animation {
class AnimationTargetElement;
}
namespace ruvo::imagecompo {
class Component;
}
namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

struct LayerAttributeDescriptor;

// Every object the script can address by layer id. Layer classes inherit it beside their component
// and animation-target bases; the layer manager holds them by shared pointer.
class ManagedLayer {
public:
    virtual ~ManagedLayer() = default;

    // The kind's type name, a static NUL-terminated string; for a layer made by a factory it is the
    // factory's type name.
    virtual const char* getTypeName() const = 0;
    // The drawing component, or null for a layer that draws nothing.
    virtual ruvo::imagecompo::Component* getComponent() = 0;
    // The object through which the layer's numbered attributes are read and written, or null.
    virtual ruvo::animation::AnimationTargetElement* getAnimationTarget() = 0;
    // Writes the layer's own record (tag, version, kind data); the kind's factory reads it back.
    virtual void save(ruvo::io::OutputStream& stream) = 0;
    // The descriptor of an attribute id, or null. The base answers the common ids 0 to 17.
    virtual const LayerAttributeDescriptor* getAttributeDescriptor(int id) const;
};

// The factory of one layer kind, registered with the layer manager under its type name.
class ManagedLayerType {
public:
    virtual ~ManagedLayerType() = default;

    // A new layer in its initial state.
    virtual std::shared_ptr<ManagedLayer> create() = 0;
    // A layer loaded from the record its save wrote; null when the record is not acceptable. May throw
    // ruvo::io::IOFormatException on malformed data.
    virtual std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) = 0;
    virtual const char* getTypeName() const = 0;
};

// An object that must forget a layer before it goes.
class ManagedLayerDeleteListener {
public:
    virtual ~ManagedLayerDeleteListener() = default;
    // Called while the layer is still alive and still registered under the id.
    virtual void layerDeleted(int32_t id, ManagedLayer& layer) = 0;
};

// Makes an existing component addressable by id (the screen area, say). It keeps a reference on the
// component; it has no attributes and saves nothing.
class ManagedGlobalLayer final : public ManagedLayer {
public:
    explicit ManagedGlobalLayer(ruvo::imagecompo::Component* component);
    ~ManagedGlobalLayer() override;

    const char* getTypeName() const override { return "ManagedGlobalLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return m_component.get(); }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return nullptr; }
    void save(ruvo::io::OutputStream&) override { }

private:
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> m_component;
};

// Ends the life of a layer that is its own component: it leaves its parent (a destroyed layer never
// stays on screen), then the creator's reference is released, so the object goes unless somebody still
// holds a component reference on it.
void releaseComponentLayer(ruvo::imagecompo::Component* component);

// Creates a layer class T that derives from both ManagedLayer and a component, as a shared pointer
// whose last owner takes it off the screen and releases it (releaseComponentLayer).
template<typename T, typename... Args>
std::shared_ptr<T> makeComponentLayer(Args&&... args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...),
        [](T* layer) { releaseComponentLayer(static_cast<ruvo::imagecompo::Component*>(layer)); });
}

}
