#pragma once

#include "layers/ImageTransform.h"
#include "layers/motion/Camera3D.h"

#include <cstdint>

namespace tyr {

class Camera3DManager;

// Places the image in the space of a camera: a placement matrix (local offset, pivot, scale, two sets
// of rotations, optional orientation toward the camera, position and move) times the camera's
// view-projection-viewport matrix. The image's pixel plane is z = 0 of the layer's space. While
// attached it listens to its camera and re-places the owner when the camera changes; with auto z it
// also sets the owner's z order from the depth of the image's centre.
class ImageTransform3D final : public ImageTransformBase, public Camera3DListener {
public:
    // Float values, in attribute order (X3D = 46 ... ORZ3D = 66).
    enum Value { X, Y, Z, MX, MY, MZ, LX, LY, LZ, SOX, SOY, SOZ, SX, SY, SZ, RX, RY, RZ, ORX, ORY, ORZ, ValueCount };
    static constexpr int32_t kDefaultAutoZMax = 1073741823;

    // The manager may be null: every camera is then missing.
    explicit ImageTransform3D(Camera3DManager* cameras);
    ~ImageTransform3D() override;
    ImageTransform3D(const ImageTransform3D&) = delete;
    ImageTransform3D& operator=(const ImageTransform3D&) = delete;

    ruvo::gl::Matrix4 getMatrix(ImageLayerBase& owner) override;
    void attach(ImageLayerBase& owner) override;
    void detach() override;
    void cameraChanged() override;

    // The placement matrix alone, without the camera.
    ruvo::gl::Matrix4 getPlacementMatrix() const;
    // Moves the camera subscription (while attached) and stores the id.
    void setCamera(int32_t id);
    int32_t getCameraId() const { return m_cameraId; }
    bool isAttached() const { return m_attached; }
    // The initial values; the subscription moves back to camera 0.
    void resetValues();

    float values[ValueCount] {};
    int32_t autoOrient { 0 };
    int32_t autoZEnabled { 0 };
    int32_t autoZMin { 0 };
    int32_t autoZMax { kDefaultAutoZMax };

private:
    void updateAutoZ(ImageLayerBase& owner, const ruvo::gl::Matrix4& matrix, bool haveCamera);

    Camera3DManager* m_cameras;
    bool m_attached { false };
    ImageLayerBase* m_owner { nullptr };
    int32_t m_cameraId { 0 };
};

}
