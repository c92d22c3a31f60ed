/*
 * Gives managed layers the common attribute descriptors and global layers their held component,
 * and takes a component layer off its parent before releasing it.
 */
#include "layers/ManagedLayer.h"

#include "layers/LayerAttributes.h"
#include "ui/Component.h"

namespace tyr {

// Every kind that does not override this shares the common descriptor lookup.
const LayerAttributeDescriptor* ManagedLayer::getAttributeDescriptor(int id) const
{
    return getLayerAttributeDescriptor(id);
}

ManagedGlobalLayer::ManagedGlobalLayer(ruvo::imagecompo::Component* component)
    : m_component(component)
{
}

ManagedGlobalLayer::~ManagedGlobalLayer() = default;

void releaseComponentLayer(ruvo::imagecompo::Component* component)
{
    if (!component)
        return;
    if (ruvo::imagecompo::Component* parent = component->getParent())
        parent->removeChild(component);
    component->release();
}

}
