/*
 * Builds a test world for layers: a fake 200x150 screen whose input component is registered in a
 * LayerManager as global layer -3, with box layers of one component each added under a parent
 * layer. The constructor registers the root first, so addBox can attach boxes to -3 by default.
 * The destructor resets the manager, and each box removes its component from its parent when it is
 * destroyed.
 */
#include "tests/support/input/LayerWorld.h"

namespace tyr::test {

using namespace ruvo::imagecompo;

BoxLayer::BoxLayer(bool inputable)
{
    if (inputable) {
        auto box = makeComponent<ruvo::test::ColorComponent>("box", 0xFF808080u);
        box->setFocusable(true);
        m_component = box;
    } else {
        m_component = makeComponent<Component>();
    }
    m_component->setVisible(true);
}

BoxLayer::~BoxLayer()
{
    // Unlinks the component from whatever parent holds it, so the parent no longer lists it once
    // the layer is gone.
    if (Component* parent = m_component->getParent())
        parent->removeChild(m_component.get());
}

LayerWorld::LayerWorld()
    : screen(std::make_shared<ruvo::test::FakeScreen2D>(200, 150))
    , root(makeComponent<ScreenInputComponent>(screen))
{
    root->setVisible(true);
    root->setFocusable(true);
    layers->addGlobalLayer(-3, std::make_shared<ManagedGlobalLayer>(root.get()));
}

LayerWorld::~LayerWorld()
{
    layers->reset();
}

std::shared_ptr<BoxLayer> LayerWorld::addBox(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t parent,
    bool inputable)
{
    auto layer = std::make_shared<BoxLayer>(inputable);
    Component* component = layer->getComponent();
    component->setRect({ 0, 0, w, h });
    component->setPosition(x, y);
    // If the manager refuses the id, the caller gets null and the component is attached nowhere.
    if (!layers->addLayer(id, layer))
        return nullptr;
    layers->attachToLayer(component, parent);
    return layer;
}

}
