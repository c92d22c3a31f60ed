#pragma once

#include "core/Rect.h"
#include "image/Matrix3.h"
#include "raster3d/Matrix4.h"
#include "ui/Component.h"

#include <cstdint>
#include <memory>

namespace ruvo::image {
class Image;
}

namespace ruvo::imagecompo {

// A component pixel mapped to an image pixel or back; valid is false when the mapping has no result.
using MappedPoint = PointMapping;

// The drawing state of an image draw component: every setting as a current and a pending value with a
// change bit, and the data derived from the current values (draw matrix, inverse mapping, bounds). Setters
// only write pending values; applyDeferredChanges commits a batch, recomputes what the changed settings
// need and invalidates the owner once.
class ImageDrawComponentImpl {
public:
    enum ChangeBit : uint32_t {
        ChangeImage = 1u << 0,
        ChangeBlendMode = 1u << 1,
        ChangeOpacity = 1u << 2,
        ChangeTransform = 1u << 3,
        ChangeClipEnabled = 1u << 4,
        ChangeClipX = 1u << 5,
        ChangeClipY = 1u << 6,
        ChangeClipWidth = 1u << 7,
        ChangeClipHeight = 1u << 8,
        ChangeInterpolation = 1u << 9,
        ChangeDepthTest = 1u << 10,
    };

    ImageDrawComponentImpl();
    virtual ~ImageDrawComponentImpl();
    ImageDrawComponentImpl(const ImageDrawComponentImpl&) = delete;
    ImageDrawComponentImpl& operator=(const ImageDrawComponentImpl&) = delete;

    // Called at every paint, before drawing, with the part of the image (image coordinates) the paint
    // will read; a subclass brings that part up to date here. Nothing in the base.
    virtual void prepareRegion(const Rect& region);

    void setOwner(InputableComponent* owner) { m_owner = owner; }
    InputableComponent* getOwner() const { return m_owner; }

    // Pending values. Setting the image again, even the same one, repaints it (its pixels changed).
    void setImage(std::shared_ptr<image::Image> image);
    void setBlendMode(int32_t mode);
    void setOpacity(int32_t opacity);
    // Image coordinates (x, y, 0, 1) to component coordinates, row vector times matrix.
    void setTransform(const gl::Matrix4& transform);
    void setClipEnabled(bool enabled);
    void setClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // 1 = bilinear filtering, anything else = nearest texel.
    void setInterpolation(int32_t interpolation);
    void setDepthTest(bool on);
    // Immediate: the alpha a point needs to hit (0: every point hits), and the image whose alpha decides
    // (none: the drawn image).
    void setHitThreshold(int32_t threshold) { m_hitThreshold = threshold; }
    void setHitTestImage(std::shared_ptr<image::Image> image) { m_hitTestImage = std::move(image); }

    // Commits the pending values, recomputes the derived data, applies the owner's own deferred changes and
    // invalidates the owner when something visible changed. True when a repaint was requested.
    bool applyDeferredChanges();

    // Draws the image into the canvas, whose target origin and clip are set for the owner's coordinates.
    void paint(screen2d::Canvas& canvas);

    MappedPoint mapToImage(int32_t x, int32_t y) const;
    MappedPoint mapFromImage(int32_t x, int32_t y) const;
    bool isIdentityTransform() const;
    // The drawn part of the image, image coordinates; empty without an image.
    Rect getSourceRect() const;
    // The alpha of the hit-test image (else the drawn image) under a component point; 0 when none.
    int32_t getHitAlpha(int32_t x, int32_t y) const;
    // The image-space region a paint into target will read (16 pixels of margin for filtering).
    Rect getPaintRegion(const image::Image& target) const;
    // The hit test of the owner: true when the threshold is 0 or there is no image, else the hit alpha
    // reaches the threshold.
    bool hitTestAt(int32_t x, int32_t y) const;

    const std::shared_ptr<image::Image>& getImage() const { return m_image; }
    int32_t getBlendMode() const { return m_blendMode; }
    int32_t getOpacity() const { return m_opacity; }
    const gl::Matrix4& getTransform() const { return m_transform; }
    bool isClipEnabled() const { return m_clipEnabled; }
    Rect getClipRect() const { return { m_clipX, m_clipY, m_clipWidth, m_clipHeight }; }
    int32_t getInterpolation() const { return m_interpolation; }
    bool isDepthTest() const { return m_depthTest; }
    int32_t getHitThreshold() const { return m_hitThreshold; }
    const gl::Matrix4& getDrawMatrix() const { return m_drawMatrix; }
    const Matrix3Inverse& getInverse() const { return m_inverse; }
    const Rect& getBounds() const { return m_bounds; }
    bool isExactRect() const { return m_exactRect; }
    uint32_t getChangeBits() const { return m_changeBits; }

private:
    void updateDrawMatrix();
    void updateBounds();
    void updateOpaque();

    InputableComponent* m_owner { nullptr };
    uint32_t m_changeBits { 0 };
    std::shared_ptr<image::Image> m_image;
    std::shared_ptr<image::Image> m_pendingImage;
    int32_t m_blendMode { 0 };
    int32_t m_pendingBlendMode { 0 };
    int32_t m_opacity { 255 };
    int32_t m_pendingOpacity { 255 };
    gl::Matrix4 m_transform;
    gl::Matrix4 m_pendingTransform;
    bool m_clipEnabled { false };
    bool m_pendingClipEnabled { false };
    int32_t m_clipX { 0 };
    int32_t m_pendingClipX { 0 };
    int32_t m_clipY { 0 };
    int32_t m_pendingClipY { 0 };
    int32_t m_clipWidth { 0 };
    int32_t m_pendingClipWidth { 0 };
    int32_t m_clipHeight { 0 };
    int32_t m_pendingClipHeight { 0 };
    int32_t m_interpolation { 0 };
    int32_t m_pendingInterpolation { 0 };
    bool m_depthTest { false };
    bool m_pendingDepthTest { false };
    int32_t m_hitThreshold { 0 };
    std::shared_ptr<image::Image> m_hitTestImage;
    gl::Matrix4 m_drawMatrix;
    Matrix3Inverse m_inverse;
    Rect m_bounds;
    bool m_exactRect { false };
};

}
