#pragma once

#include "core/AnimationTargetElement.h"
#include "core/Rect.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "ui/InputableComponent.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace tyr {

// The values of a layer drawn into a rectangle of its own (the colour and adjustment layers): blend
// mode, opacity, and WIDTH (24) x HEIGHT (25) scaled by SX and SY about the scale origin (SOX, SOY).
struct ScaledRectValues {
    static constexpr int Width = 24;
    static constexpr int Height = 25;

    // What apply changed: something drawn (blend mode, opacity) or the rectangle.
    struct Changes {
        bool repaint { false };
        bool geometry { false };
    };

    // IMAGE and HITIMAGE (-1), BLEND_MODE, OPACITY (0 to 1), SX, SY, SOX, SOY, WIDTH and HEIGHT;
    // false for any other id.
    bool get(int id, double& value) const;
    // Takes the pending values of those ids (a set blend mode or opacity always repaints; the
    // geometry changes only with a different value).
    Changes apply(const std::function<bool(int)>& pending, const std::function<double(int)>& value);
    // The rectangle scaled about the scale origin; a negative size (from a negative or huge WIDTH)
    // gives an empty one that draws nothing.
    ruvo::imagecompo::Rect rect() const;

    int32_t blendMode { 0 };
    int32_t opacity { 255 };
    double scaleX { 1.0 };
    double scaleY { 1.0 };
    int32_t scaleOriginX { 0 };
    int32_t scaleOriginY { 0 };
    uint32_t width { 0 };
    uint32_t height { 0 };
};

// The base of the layer kinds drawn into a rectangle of their own, the colour and adjustment layers:
// a component that takes no mouse input and lets the mouse through (hidden until VISIBLE is applied),
// with the values above, its own attributes from WIDTH (24) to attributeCount - 1 described by a
// table, and saved as an attribute record under its kind's tag (version 0). The kind's attributes
// after HEIGHT (26 to attributeCount - 1) are whole numbers kept by the base ("own" values).
class ScaledRectLayer : public ruvo::imagecompo::InputableComponent,
                        public ruvo::animation::AnimationTargetElement,
                        public ManagedLayer {
public:
    static constexpr int FirstOwn = ScaledRectValues::Height + 1;

    ~ScaledRectLayer() override;

    // Attributes: get sees pending values, then the component's live values, the rectangle's values
    // and the own values (0 for any other id below the count, and for ids outside it); set only
    // records (ids below the count); apply applies them all.
    double get(int id) override;
    void set(int id, double value) override;
    void apply() override;

    ruvo::imagecompo::Component* getComponent() override { return this; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    void save(ruvo::io::OutputStream& stream) override;
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // Reads the kind's record into the layer and applies it. False for another tag or version;
    // ruvo::io::IOFormatException for a short record.
    bool loadRecord(ruvo::io::InputStream& stream);

    int32_t getBlendMode() const { return m_values.blendMode; }
    int32_t getOpacity() const { return m_values.opacity; }

protected:
    // ownDescriptors: the descriptors of ids 24 to attributeCount - 1, kept; ownValues: the initial
    // values of ids 26 to attributeCount - 1.
    ScaledRectLayer(const char (&tag)[4], int attributeCount, const LayerAttributeDescriptor* ownDescriptors,
        std::initializer_list<int32_t> ownValues);

    // The value of an own attribute (26 to attributeCount - 1).
    int32_t own(int id) const { return m_own[id - FirstOwn]; }
    // An applied own value (floored) as the kind keeps it.
    virtual int32_t keptOwnValue(int /*id*/, int32_t value) const { return value; }
    // Called by apply once the values are taken, before the changes are shown.
    virtual void valuesApplied() {}

    ScaledRectValues m_values;

private:
    const char (*m_tag)[4];
    int m_attributeCount;
    const LayerAttributeDescriptor* m_ownDescriptors;
    LayerAttributeSet m_pending;
    std::vector<int32_t> m_own;
};

}
