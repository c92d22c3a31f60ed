#pragma once

#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "tests/support/ui/ScreenFakes.h"
#include "ui/ComponentHandle.h"
#include "ui/ScreenInputComponent.h"

#include <memory>

namespace tyr::test {

// A layer that is one plain coloured box: an input-taking component, or (inputable false) a
// component that takes no input. It saves nothing.
class BoxLayer final : public ManagedLayer {
public:
    explicit BoxLayer(bool inputable = true);
    ~BoxLayer() override;

    const char* getTypeName() const override { return "BoxLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return m_component.get(); }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return nullptr; }
    void save(ruvo::io::OutputStream&) override {}

private:
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::Component> m_component;
};

// A 200x150 screen whose input root is the global layer -3, with box layers placed on it; raw
// input goes in through the root as the window would deliver it.
struct LayerWorld {
    LayerWorld();
    ~LayerWorld();

    // A box layer under the parent layer at (x, y) of the parent, w x h.
    std::shared_ptr<BoxLayer> addBox(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t parent = -3,
        bool inputable = true);

    std::shared_ptr<ruvo::test::FakeScreen2D> screen;
    ruvo::imagecompo::ComponentPtr<ruvo::imagecompo::ScreenInputComponent> root;
    std::shared_ptr<LayerManager> layers = std::make_shared<LayerManager>();
};

}
