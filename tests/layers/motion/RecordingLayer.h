#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/ManagedLayer.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tyr::test {

// A layer kind without a picture that records every attribute write: set() keeps a pending value,
// apply() makes the pending values current and logs them. Its attributes are the common ones.
class RecordingLayer final : public ManagedLayer, public ruvo::animation::AnimationTargetElement {
public:
    static constexpr const char* kTypeName = "RecordingLayer";

    explicit RecordingLayer(bool animatable = true) : m_animatable(animatable) {}

    const char* getTypeName() const override { return kTypeName; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return m_animatable ? this : nullptr; }
    void save(ruvo::io::OutputStream&) override { }

    double get(int id) override
    {
        auto p = pending.find(id);
        return p != pending.end() ? p->second : value(id);
    }
    void set(int id, double v) override { pending[id] = v; }
    void apply() override
    {
        ++applies;
        for (const auto& [id, v] : pending) {
            values[id] = v;
            writes.emplace_back(id, v);
        }
        pending.clear();
    }

    // The applied value (0 when never written).
    double value(int id) const
    {
        auto it = values.find(id);
        return it == values.end() ? 0.0 : it->second;
    }

    std::map<int, double> pending;
    std::map<int, double> values;
    std::vector<std::pair<int, double>> writes;
    int applies { 0 };

private:
    bool m_animatable;
};

class RecordingLayerType final : public ManagedLayerType {
public:
    std::shared_ptr<ManagedLayer> create() override { return std::make_shared<RecordingLayer>(); }
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream&) override { return create(); }
    const char* getTypeName() const override { return RecordingLayer::kTypeName; }
};

}
