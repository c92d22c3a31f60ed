#pragma once

#include "raster3d/Matrix4.h"

#include <cstdint>
#include <memory>

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

// One numbered 3D camera: a viewport in window pixels, a field of view, a position, two sets of
// rotations and a look-at target, and the matrices derived from them. Its view-projection-viewport
// matrix maps a world point straight to a window pixel and a depth of 0 (distance 30) to 1 (30000).
class Camera3D {
public:
    static constexpr float kNear = 30.0f;
    static constexpr float kFar = 30000.0f;
    // The size of the saved camera record.
    static constexpr size_t kRecordSize = 72;

    // The defaults for a viewport: the plane z = 0 maps one to one onto window pixels (looking
    // toward +z, +y down the screen). The camera is marked changed; its matrices are not computed yet.
    static std::shared_ptr<Camera3D> createDefault(int32_t left, int32_t top, int32_t width, int32_t height);

    // Recomputes the view and view-projection-viewport matrices from the values.
    void update();
    // The 72-byte record: viewport, the 13 floats, autoOrientMode (little-endian).
    void write(ruvo::io::OutputStream& stream) const;

    bool changed { true };
    int32_t left { 0 };
    int32_t top { 0 };
    int32_t width { 0 };
    int32_t height { 0 };
    float fovY { 0 };
    float eyeX { 0 };
    float eyeY { 0 };
    float eyeZ { 0 };
    float rx { 0 };
    float ry { 0 };
    float rz { 0 };
    float orx { 0 };
    float ory { 0 };
    float orz { 0 };
    float targetX { 0 };
    float targetY { 0 };
    float targetZ { 0 };
    // 1: the camera looks at the target; any other value: no look-at.
    int32_t autoOrientMode { 1 };

    ruvo::gl::Matrix4 viewMatrix;
    ruvo::gl::Matrix4 viewProjectionViewportMatrix;
};

// Reads a camera record; a short read throws ruvo::io::IOFormatException. The camera is marked
// changed and its matrices are computed.
std::shared_ptr<Camera3D> readCamera3D(ruvo::io::InputStream& stream);

// Optional new values for a camera, in record order.
struct Camera3DUpdate {
    template<typename T>
    struct Field {
        bool present { false };
        T value {};
        void set(T v)
        {
            present = true;
            value = v;
        }
    };

    Field<int32_t> left, top, width, height;
    Field<float> fovY, eyeX, eyeY, eyeZ, rx, ry, rz, orx, ory, orz, targetX, targetY, targetZ;
    Field<int32_t> autoOrientMode;
};

// Told when the camera of the id it listens to changes; it asks the manager for the new matrix.
class Camera3DListener {
public:
    virtual ~Camera3DListener() = default;
    virtual void cameraChanged() = 0;
};

}
