#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "scenario/ContextHolder.h"
#include "ui/InputableComponent.h"

#include <cstdint>

namespace tyr {

class ImageEffector;

// The graph area is both a context holder and a managed layer, whose saves share one signature:
// these two bases route each to its own function.
class GraphAreaHolderBase : public ContextHolder {
public:
    void save(ruvo::io::OutputStream& stream) final { saveRecord(stream); }
    virtual void saveRecord(ruvo::io::OutputStream& stream) = 0;
};

class GraphAreaLayerBase : public ManagedLayer {
public:
    // Global layers are not part of the layer manager's record.
    void save(ruvo::io::OutputStream&) final { }
};

// The default parent of the script's layers (global layer -3), a child of the screen area and the
// target of the script's layer transitions. It paints nothing of its own: while the effector holds
// it frozen it shows the effector's picture, otherwise its children, drawn regardless of its own
// size. Of its attributes only X and Y take effect (moving every script layer, a screen shake).
//
// Its record: "Grph"; int32 x, y, width, height; one byte, 1 when a transition was set up but not
// run (the area then loads frozen on black).
class GraphArea final : public ruvo::imagecompo::InputableComponent,
                        public GraphAreaHolderBase,
                        public ruvo::animation::AnimationTargetElement,
                        public GraphAreaLayerBase {
public:
    static constexpr int32_t kZOrder = 1000;

    // The effector is not owned and must outlive the area.
    explicit GraphArea(ImageEffector* effector);
    ~GraphArea() override;

    void paintContent(ruvo::screen2d::Canvas& canvas) override;

    // Attributes 0 to 23: pending values read back until applied; apply moves the area.
    double get(int id) override;
    void set(int id, double value) override;
    void apply() override;

    const char* getTypeName() const override { return "GraphArea"; }
    ruvo::imagecompo::Component* getComponent() override { return this; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }

    // ContextHolder: the "Grph" record.
    bool reset() override;
    void saveRecord(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

    // A transition has been set up on the area (from picture captured, frozen) and not run yet.
    bool isSetUpPending() const;
    ImageEffector* getEffector() const { return m_effector; }

private:
    void abandonTransition();

    ImageEffector* m_effector;
    BasicLayerAttributeSet<LayerAttr::CommonCount> m_pending;
};

}
