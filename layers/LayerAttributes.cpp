/*
 * Describes the attribute ids of layers through one table indexed by id, and provides the creation
 * defaults, live reads from a component, and the application of pending common attributes. The
 * common lookup and the image-like lookup share that table but bound it differently. Reads and
 * applies go through the component and, for the mouse and key flags, through its input-capable
 * form.
 */
#include "layers/LayerAttributes.h"

#include "ui/Component.h"
#include "ui/InputableComponent.h"

namespace tyr {

namespace {

// Fixed-point factors of script integers.
constexpr int32_t kPosition = 2048;
constexpr int32_t kAngle = 10;
constexpr int32_t kLevel = 255;

// The array position is the attribute id, so entries must stay in id order. The nameless rows hold
// the slots of the unused ids. Columns: name, integer flag, resource flag, scale.
const LayerAttributeDescriptor kImageLayerDescriptors[LayerAttr::ImageLayerCount] = {
    { "IMAGE", true, 1, 1 },
    { "X", false, 0, 1 },
    { "Y", false, 0, 1 },
    { "Z", false, 0, 1 },
    { "VISIBLE", true, 0, 1 },
    { "MOUSE_ENABLED", true, 0, 1 },
    { "MOUSE_TRANSPARENT", true, 0, 1 },
    { "MOUSE_TRANSPARENT_SPECS", true, 0, 1 },
    { "KEY_ENABLED", true, 0, 1 },
    { "BLEND_MODE", true, 0, 1 },
    { "OPACITY", false, 0, kLevel },
    { "SX", false, 0, kPosition },
    { "SY", false, 0, kPosition },
    { "SOX", false, 0, 1 },
    { "SOY", false, 0, 1 },
    { "ANGLE", false, 0, kAngle },
    { "HITOPACITY", false, 0, kLevel },
    { "HITIMAGE", true, 1, 1 },
    { nullptr, false, 0, 0 }, // 18 to 23: no attribute
    { nullptr, false, 0, 0 },
    { nullptr, false, 0, 0 },
    { nullptr, false, 0, 0 },
    { nullptr, false, 0, 0 },
    { nullptr, false, 0, 0 },
    { "SRC_CLIP_ENABLED", true, 0, 1 },
    { "SRC_CLIP_X", false, 0, 1 },
    { "SRC_CLIP_Y", false, 0, 1 },
    { "SRC_CLIP_W", false, 0, 1 },
    { "SRC_CLIP_H", false, 0, 1 },
    { "INTERPOLATION_MODE", true, 0, 1 },
    { "MOVE_X", false, 0, kPosition },
    { "MOVE_Y", false, 0, kPosition },
    { "LOCAL_X", false, 0, kPosition },
    { "LOCAL_Y", false, 0, kPosition },
    { "TFORM", true, 0, 1 },
    { "SKX", false, 0, kAngle },
    { "SKY", false, 0, kAngle },
    { "P0X", false, 0, kPosition },
    { "P0Y", false, 0, kPosition },
    { "P1X", false, 0, kPosition },
    { "P1Y", false, 0, kPosition },
    { "P2X", false, 0, kPosition },
    { "P2Y", false, 0, kPosition },
    { "P3X", false, 0, kPosition },
    { "P3Y", false, 0, kPosition },
    { "3D_CAMERA_ID", true, 0, 1 },
    { "X3D", false, 0, kPosition },
    { "Y3D", false, 0, kPosition },
    { "Z3D", false, 0, kPosition },
    { "MX3D", false, 0, kPosition },
    { "MY3D", false, 0, kPosition },
    { "MZ3D", false, 0, kPosition },
    { "LX3D", false, 0, kPosition },
    { "LY3D", false, 0, kPosition },
    { "LZ3D", false, 0, kPosition },
    { "SOX3D", false, 0, kPosition },
    { "SOY3D", false, 0, kPosition },
    { "SOZ3D", false, 0, kPosition },
    { "SX3D", false, 0, kPosition },
    { "SY3D", false, 0, kPosition },
    { "SZ3D", false, 0, kPosition },
    { "RX3D", false, 0, kAngle },
    { "RY3D", false, 0, kAngle },
    { "RZ3D", false, 0, kAngle },
    { "ORX3D", false, 0, kAngle },
    { "ORY3D", false, 0, kAngle },
    { "ORZ3D", false, 0, kAngle },
    { "3D_AUTO_ORIENT", true, 0, 1 },
    { "3D_AUTO_Z_ENABLED", true, 0, 1 },
    { "3D_AUTO_Z_MIN", false, 0, 1 },
    { "3D_AUTO_Z_MAX", false, 0, 1 },
    { "DEPTH_TEST_ENABLED", true, 0, 1 },
};

}

const LayerAttributeDescriptor* getLayerAttributeDescriptor(int id)
{
    // The bound is HitImage (17), not the name, so ids 18 to 23 and every image-only id give null
    // here.
    if (id < 0 || id > LayerAttr::HitImage)
        return nullptr;
    return &kImageLayerDescriptors[id];
}

const LayerAttributeDescriptor* getImageLayerAttributeDescriptor(int id)
{
    // The name check turns the placeholder slots 18 to 23 into null.
    if (id < 0 || id >= LayerAttr::ImageLayerCount || !kImageLayerDescriptors[id].name)
        return nullptr;
    return &kImageLayerDescriptors[id];
}

LayerAttributeDefault getDefaultLayerAttribute(int id, double z)
{
    // Any id not listed, including every id from 18 up, gives present false, and setDefaults then
    // stores nothing for it.
    switch (id) {
    case LayerAttr::Image:
    case LayerAttr::HitImage:
        return { -1, true };
    case LayerAttr::X:
    case LayerAttr::Y:
    case LayerAttr::BlendMode:
    case LayerAttr::SOX:
    case LayerAttr::SOY:
    case LayerAttr::Angle:
    case LayerAttr::HitOpacity:
        return { 0, true };
    case LayerAttr::Z:
        return { z, true };
    case LayerAttr::Visible:
    case LayerAttr::Opacity:
    case LayerAttr::SX:
    case LayerAttr::SY:
        return { 1, true };
    default:
        return {};
    }
}

ComponentAttribute getComponentAttribute(int id, ruvo::imagecompo::Component* component)
{
    // A null component makes every id not found.
    if (!component)
        return {};
    switch (id) {
    case LayerAttr::X:
        return { true, double(component->getX()) };
    case LayerAttr::Y:
        return { true, double(component->getY()) };
    case LayerAttr::Z:
        return { true, double(component->getZOrder()) };
    case LayerAttr::Visible:
        return { true, component->isVisible() ? 1.0 : 0.0 };
    default:
        break;
    }
    // Ids 1 to 4 work with any component. Ids 5 to 8 need the input-capable form, and every other
    // id ends as not found on either path.
    ruvo::imagecompo::InputableComponent* input = component->asInputable();
    if (!input)
        return {};
    switch (id) {
    case LayerAttr::MouseEnabled:
        return { true, input->isInputEnabled() ? 1.0 : 0.0 };
    case LayerAttr::MouseTransparent:
        return { true, input->isMouseTransparent() ? 1.0 : 0.0 };
    case LayerAttr::MouseTransparentSpecs:
        // The mask goes through int32_t before becoming a double, the reverse of the int32 →
        // uint32 path in applyCommonAttributes.
        return { true, double(static_cast<int32_t>(input->getIgnoredMouseMask())) };
    case LayerAttr::KeyEnabled:
        return { true, input->isFocusable() ? 1.0 : 0.0 };
    default:
        return {};
    }
}

void applyCommonAttributes(ruvo::imagecompo::InputableComponent& component, const std::function<bool(int)>& pending,
    const std::function<double(int)>& value)
{
    namespace A = LayerAttr;
    // pending says whether an id is set in the batch, and value gives its number. Both come from
    // the caller.
    if (pending(A::Visible))
        component.setPendingVisible(value(A::Visible) != 0);
    // X and Y are written as a pair. When only one is pending, the other is rewritten with the
    // component's current value. Example: X pending at 12.7 and Y not gives setPendingX(12) and
    // setPendingY(getY()).
    if (pending(A::X) || pending(A::Y)) {
        component.setPendingX(pending(A::X) ? floorValue(value(A::X)) : component.getX());
        component.setPendingY(pending(A::Y) ? floorValue(value(A::Y)) : component.getY());
    }
    if (pending(A::MouseEnabled))
        component.setInputEnabled(value(A::MouseEnabled) != 0);
    if (pending(A::MouseTransparent))
        component.setMouseTransparent(value(A::MouseTransparent) != 0);
    if (pending(A::KeyEnabled))
        component.setFocusable(value(A::KeyEnabled) != 0);
    if (pending(A::MouseTransparentSpecs))
        component.setIgnoredMouseMask(static_cast<uint32_t>(floorValue(value(A::MouseTransparentSpecs))));
    if (pending(A::Z)) {
        // Flooring rounds toward negative infinity, so -0.5 gives -1, not 0.
        int32_t z = floorValue(value(A::Z));
        if (z != component.getZOrder())
            component.setZOrder(z); // the parent re-sorts it among its siblings
    }
}

}
