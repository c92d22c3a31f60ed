#pragma once

#include "core/Rect.h"
#include "raster3d/Matrix4.h"

namespace tyr {

class ImageLayerBase;

// How an image-like layer places its image: a 4x4 matrix from image coordinates (x, y, 0, 1) to the
// parent's coordinates, row vector times matrix. Only the layer's current transform is attached.
class ImageTransformBase {
public:
    virtual ~ImageTransformBase() = default;
    virtual ruvo::gl::Matrix4 getMatrix(ImageLayerBase& owner) = 0;
    // Start and end the transform's subscriptions while it is the owner's current one.
    virtual void attach(ImageLayerBase&) { }
    virtual void detach() { }
};

// Scale, skew and rotation about the pivot (SOX, SOY), with a translation before (LOCAL) and one
// after (MOVE) everything. Angles in degrees.
class ImageTransformAffine final : public ImageTransformBase {
public:
    ruvo::gl::Matrix4 getMatrix(ImageLayerBase&) override { return computeMatrix(); }
    ruvo::gl::Matrix4 computeMatrix() const;

    float sox { 0 };
    float soy { 0 };
    float sx { 1 };
    float sy { 1 };
    float skx { 0 };
    float sky { 0 };
    float angle { 0 };
    float moveX { 0 };
    float moveY { 0 };
    float localX { 0 };
    float localY { 0 };
};

// Maps the owner's source rectangle onto the quadrilateral P0 (top-left), P1 (top-right), P2
// (bottom-right), P3 (bottom-left) by a projective mapping. A quadrilateral that is not strictly
// convex gives the zero matrix.
class ImageTransformFree final : public ImageTransformBase {
public:
    ruvo::gl::Matrix4 getMatrix(ImageLayerBase& owner) override;
    // The mapping of rect (x, y, w, h) onto the corners {P0X, P0Y, P1X, P1Y, P2X, P2Y, P3X, P3Y}.
    static ruvo::gl::Matrix4 computeMatrix(const float corners[8], const ruvo::imagecompo::Rect& rect);

    float corners[8] {};
};

// Degrees to radians as the transforms compute it: degrees / 360 x 6.2831855, in float.
inline float transformRadians(float degrees) { return degrees / 360.0f * 6.2831855f; }

}
