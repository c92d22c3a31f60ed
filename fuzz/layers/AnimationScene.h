#pragma once

// The layers of the animation-record fuzz target, shared with the program that writes its seeds:
// ids 0 to 3 are layers whose attributes take any value, id 4 is a camera layer.

#include "core/AnimationTargetElement.h"
#include "layers/LayerManager.h"
#include "layers/ManagedLayer.h"
#include "layers/kinds/Camera3DLayer.h"

#include <cstdint>
#include <memory>

namespace tyr::fuzz {

// A layer whose attributes take any value.
class FuzzLayer final : public tyr::ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    const char* getTypeName() const override { return "FuzzLayer"; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream&) override { }
    double get(int) override { return m_value; }
    void set(int, double value) override { m_value = value; }
    void apply() override { }

private:
    double m_value { 0 };
};

inline void addAnimationLayers(tyr::LayerManager& layers, tyr::Camera3DManager& cameras)
{
    for (int32_t id = 0; id < 4; ++id)
        layers.addLayer(id, std::make_shared<FuzzLayer>());
    layers.addLayer(4, std::make_shared<tyr::Camera3DLayer>(cameras));
}

}
