#pragma once

#include "core/AnimationTargetElement.h"
#include "core/FloatToInt.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>

namespace ruvo::imagecompo {
class Component;
class InputableComponent;
}

namespace tyr {

// The static description of one attribute id (or filter parameter).
struct LayerAttributeDescriptor {
    const char* name;  // upper-case attribute name
    bool integer;      // a whole number or a flag (animations of it are discrete)
    int32_t resource;  // 1: the value is a scenario resource id, saved by resource name
    int32_t scale;     // fixed-point factor of script integers
};

// Attribute ids. 0 to 23 are common to every layer kind (18 to 23 unused); 24 to 71 belong to the
// image-like layers; ids above 71 address filter parameters.
namespace LayerAttr {
enum : int {
    Image = 0,
    X = 1,
    Y = 2,
    Z = 3,
    Visible = 4,
    MouseEnabled = 5,
    MouseTransparent = 6,
    MouseTransparentSpecs = 7,
    KeyEnabled = 8,
    BlendMode = 9,
    Opacity = 10,
    SX = 11,
    SY = 12,
    SOX = 13,
    SOY = 14,
    Angle = 15,
    HitOpacity = 16,
    HitImage = 17,
    CommonCount = 24,
    SrcClipEnabled = 24,
    SrcClipX = 25,
    SrcClipY = 26,
    SrcClipW = 27,
    SrcClipH = 28,
    InterpolationMode = 29,
    MoveX = 30,
    MoveY = 31,
    LocalX = 32,
    LocalY = 33,
    TForm = 34,
    SKX = 35,
    SKY = 36,
    P0X = 37,
    P0Y = 38,
    P1X = 39,
    P1Y = 40,
    P2X = 41,
    P2Y = 42,
    P3X = 43,
    P3Y = 44,
    Camera3DId = 45,
    X3D = 46,
    Y3D = 47,
    Z3D = 48,
    MX3D = 49,
    MY3D = 50,
    MZ3D = 51,
    LX3D = 52,
    LY3D = 53,
    LZ3D = 54,
    SOX3D = 55,
    SOY3D = 56,
    SOZ3D = 57,
    SX3D = 58,
    SY3D = 59,
    SZ3D = 60,
    RX3D = 61,
    RY3D = 62,
    RZ3D = 63,
    ORX3D = 64,
    ORY3D = 65,
    ORZ3D = 66,
    AutoOrient3D = 67,
    AutoZEnabled3D = 68,
    AutoZMin3D = 69,
    AutoZMax3D = 70,
    DepthTestEnabled = 71,
    ImageLayerCount = 72,
};
}

// The descriptor of a common attribute id 0 to 17; null for every other id.
const LayerAttributeDescriptor* getLayerAttributeDescriptor(int id);
// The descriptor of an image-like layer's attribute id 0 to 71 (the common ones included); null for
// 18 to 23 and for ids outside 0 to 71.
const LayerAttributeDescriptor* getImageLayerAttributeDescriptor(int id);

struct LayerAttributeDefault {
    double value { 0 };
    bool present { false };
};
// The value layer creation stores when a command gives none: IMAGE and HITIMAGE -1; X, Y, BLEND_MODE,
// SOX, SOY, ANGLE, HITOPACITY 0; Z the given z; VISIBLE, OPACITY, SX, SY 1; no default otherwise.
LayerAttributeDefault getDefaultLayerAttribute(int id, double z);

struct ComponentAttribute {
    bool found { false };
    double value { 0 };
};
// Ids 1 to 8 read from the component's live values (flags as 0 or 1; 5 to 8 need an input-capable
// component); not found for any other id or a null component.
ComponentAttribute getComponentAttribute(int id, ruvo::imagecompo::Component* component);

// Applies the common attributes of a batch (visible, X and Y, the mouse and key flags, Z) that are
// pending to a layer's component; each layer kind applies its own attributes besides.
void applyCommonAttributes(ruvo::imagecompo::InputableComponent& component, const std::function<bool(int)>& pending,
    const std::function<double(int)>& value);

// Script values become integers through these: floor and truncation with the engine's one conversion
// (NaN and out-of-range values give INT32_MIN).
inline int32_t floorValue(double value) { return ruvo::core::truncateToInt(std::floor(value)); }
inline int32_t truncateValue(double value) { return ruvo::core::truncateToInt(value); }
// A script real as a float; values beyond the float range become infinities (NaN stays NaN).
inline float floatValue(double value)
{
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}
// A 0-to-1 fraction as a 0-to-255 level, rounded: (int)(v x 255 + 0.5).
inline int32_t fractionTo255(double value) { return ruvo::core::truncateToInt(value * 255.0 + 0.5); }

// Pending attribute values of ids 0 to Count - 1 and a mask of the ids that are set. Layer kinds with
// their own attribute count derive their set from it.
template<int Count>
class BasicLayerAttributeSet {
public:
    static constexpr int size = Count;

    // Stores the value and marks the id; ids outside 0 to Count - 1 are ignored.
    void set(int id, double value)
    {
        if (id < 0 || id >= Count)
            return;
        m_values[id] = value;
        m_mask[id / 64] |= uint64_t(1) << (id % 64);
    }
    bool isSet(int id) const { return id >= 0 && id < Count && (m_mask[id / 64] >> (id % 64) & 1) != 0; }
    double get(int id) const { return id >= 0 && id < Count ? m_values[id] : 0.0; }
    void reset(int id)
    {
        if (id >= 0 && id < Count)
            m_mask[id / 64] &= ~(uint64_t(1) << (id % 64));
    }
    bool empty() const
    {
        for (uint64_t word : m_mask)
            if (word != 0)
                return false;
        return true;
    }
    void clear()
    {
        for (uint64_t& word : m_mask)
            word = 0;
    }
    // Stores the default of every common id (0 to 23) that is not set and has one; Z gets z.
    void setDefaults(double z)
    {
        for (int id = 0; id < LayerAttr::CommonCount && id < Count; ++id) {
            if (isSet(id))
                continue;
            LayerAttributeDefault d = getDefaultLayerAttribute(id, z);
            if (d.present)
                set(id, d.value);
        }
    }
    // Writes every set value to the target, ascending id order.
    void applyTo(ruvo::animation::AnimationTargetElement& target) const
    {
        for (int id = 0; id < Count; ++id)
            if (isSet(id))
                target.set(id, m_values[id]);
    }

private:
    double m_values[Count] {};
    uint64_t m_mask[(Count + 63) / 64] {};
};

// The pending values of an image-like layer, and the operand set of a layer command (ids 0 to 71).
class LayerAttributeSet : public BasicLayerAttributeSet<LayerAttr::ImageLayerCount> { };
// The same for the kinds with 29 attributes (ids 0 to 28).
class SmallLayerAttributeSet : public BasicLayerAttributeSet<29> { };

}
