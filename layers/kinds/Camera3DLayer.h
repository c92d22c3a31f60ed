#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"

#include <cstdint>
#include <memory>

namespace tyr {

class Camera3DManager;

// Attribute ids of the camera layer beyond the common ones.
namespace CameraLayerAttr {
enum : int {
    CameraId = 24,
    ViewLeft = 25,
    ViewTop = 26,
    ViewWidth = 27,
    ViewHeight = 28,
    FovY = 29,
    EyeX = 30,
    EyeY = 31,
    EyeZ = 32,
    RX = 33,
    RY = 34,
    RZ = 35,
    ORX = 36,
    ORY = 37,
    ORZ = 38,
    TargetX = 39,
    TargetY = 40,
    TargetZ = 41,
    AutoOrientMode = 42,
    Count = 43,
};
}

// The pending values of a camera layer, and the operand set of its commands (ids 0 to 42).
class Camera3DLayerAttributeSet : public BasicLayerAttributeSet<CameraLayerAttr::Count> { };

// A layer without a picture whose attributes are the values of one camera of the camera manager, so
// that layer commands, animations and saved layers reach cameras too. It never creates a camera: the
// camera of its id must exist (camera 0 always does); without it writes change nothing and the camera
// values read 0. Only the camera id is the layer's own; the camera is saved by the camera manager.
class Camera3DLayer final : public ruvo::animation::AnimationTargetElement, public ManagedLayer {
public:
    static constexpr const char* kTypeName = "Camera3DLayer";

    // The manager must outlive the layer.
    explicit Camera3DLayer(Camera3DManager& cameras);
    ~Camera3DLayer() override;

    const char* getTypeName() const override { return kTypeName; }
    ruvo::imagecompo::Component* getComponent() override { return nullptr; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    // "Camr", version 0, then getValue(0) to getValue(24) as doubles.
    void save(ruvo::io::OutputStream& stream) override;
    // The common descriptors for 0 to 23, then CAMERA_ID to AUTO_ORIENT_MODE; null above 42.
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // A pending value as set; otherwise CAMERA_ID the layer's camera id, 25 to 42 the camera's values
    // (0 without the camera), everything else 0.
    double getValue(int id);
    // Records a value for ids 0 to 42.
    void setValue(int id, double value);
    // Takes CAMERA_ID (floored), then hands the pending camera values to the camera manager.
    void update();

    double get(int id) override { return getValue(id); }
    void set(int id, double value) override { setValue(id, value); }
    void apply() override { update(); }

    int32_t getCameraId() const { return m_cameraId; }

private:
    Camera3DLayerAttributeSet m_pending;
    Camera3DManager& m_cameras;
    int32_t m_cameraId { 0 };
};

// The camera layer's factory. createFromStream gives null for another tag or version; a record that
// ends early throws ruvo::io::IOFormatException.
class Camera3DLayerType final : public ManagedLayerType {
public:
    explicit Camera3DLayerType(Camera3DManager& cameras) : m_cameras(cameras) {}

    std::shared_ptr<ManagedLayer> create() override;
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return Camera3DLayer::kTypeName; }

private:
    Camera3DManager& m_cameras;
};

}
