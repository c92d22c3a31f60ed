#pragma once

#include "core/AnimationTargetElement.h"
#include "layers/ImageTransform.h"
#include "layers/ImageTransform3D.h"
#include "layers/LayerAttributes.h"
#include "layers/ManagedLayer.h"
#include "ui/ImageDrawComponent.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::image {
class Image;
}
namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class Camera3DManager;
class LayerFilterChain;
class VyrReader;

// A point mapped through a 4x4 matrix.
struct MappedPoint3D {
    float x { 0 };
    float y { 0 };
    float z { 0 };
};

// The row vector (x, y, z, 1) times the matrix gives X, Y, Z, W; unless W is exactly 1 each of X, Y
// and Z is divided by W, a coordinate of exactly 0 staying 0. All in single precision.
MappedPoint3D mapPoint3D(const ruvo::gl::Matrix4& m, float x, float y, float z);

// The common base of the layers that draw one image (image, text, message-window, composite and
// button layers). It is its own drawing component and animation target: attributes 0 to 71 are
// written as pending values and applied in one step, which turns them into the component's position,
// visibility, input flags, opacity, blend mode, clip, hit test and placement matrix (one of three
// transforms, chosen by TFORM); ids above 71 are the parameters of the filter chain, whose output
// is the image drawn. Layer kinds set the source image and provide the type name and the record.
//
// Create instances with makeComponentLayer, so the last owner takes the layer off the screen.
class ImageLayerBase : public ruvo::imagecompo::ImageDrawComponent,
                       public ruvo::animation::AnimationTargetElement,
                       public ManagedLayer {
public:
    enum TransformKind : int32_t { TransformNone = -1, TransformAffine = 0, TransformFree = 1, Transform3D = 2 };

    // The reader gives resource names and images, the manager the cameras of the 3D transform; either
    // may be null (no resources, no cameras). Both must outlive the layer.
    ImageLayerBase(VyrReader* reader, Camera3DManager* cameras);
    ~ImageLayerBase() override;

    // Attribute access. getValue sees pending values; setValue only records; applyValues applies.
    virtual double getValue(int id);
    virtual void setValue(int id, double value);
    virtual void applyValues() { applyPendingValues(); }
    // Applies every pending attribute in the fixed order and costs one component update.
    void applyPendingValues();

    double get(int id) final { return getValue(id); }
    void set(int id, double value) final { setValue(id, value); }
    void apply() final { applyValues(); }

    ruvo::imagecompo::Component* getComponent() override { return this; }
    ruvo::animation::AnimationTargetElement* getAnimationTarget() override { return this; }
    // Ids 0 to 71 from the image-layer table (null for 18 to 23); filter parameters above.
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // Brings the region of the filtered image up to date before it is painted.
    void prepareRegion(const ruvo::imagecompo::Rect& region) override;

    // The first count attribute values: resource attributes as the resource's name (u32 length and
    // bytes), the others as 8-byte doubles. loadValues reads them back through setValue (the caller
    // applies); short data or an unknown resource name throws ruvo::io::IOFormatException.
    void saveValues(ruvo::io::OutputStream& stream, int count);
    void loadValues(ruvo::io::InputStream& stream, int count);

    // Re-filters the source, gives the result and the current matrix to the component and applies.
    void refreshImage();
    std::shared_ptr<ruvo::image::Image> getFilteredImage();
    // The source image in layer coordinates: {-origin x, -origin y, width, height}, scaled by the
    // image's display ratio when it has one; all zero without an image.
    ruvo::imagecompo::Rect getSourceRect() const;

    // Detaches the current transform and attaches the one of the kind (-1 none, 1 free, 2 3D, any other
    // value affine).
    void setTransformKind(int32_t kind);
    int32_t getTransformKind() const { return m_transformKind; }
    ImageTransformBase* getCurrentTransform() const { return m_currentTransform; }
    // The current kind's matrix; for 3D the placement without the camera; identity for none.
    ruvo::gl::Matrix4 getTransformMatrix();
    // The length in parent pixels of one image pixel at the centre of the source rectangle under the
    // draw matrix (the transform with the image's display ratio): the longer of a step in x and a
    // step in y from the centre, mapped with mapPoint3D. 1 when the matrix cannot be inverted.
    float getScreenScale() const;
    // Gives the current transform's matrix (identity for none) to the component and applies it now.
    void updateTransformMatrix();

    ImageTransformAffine& getAffineTransform() { return m_affine; }
    ImageTransformFree& getFreeTransform() { return m_free; }
    ImageTransform3D& get3DTransform() { return m_transform3D; }

    // The image the layer kind shows, before filtering; setting it marks the source changed.
    void setSourceImage(std::shared_ptr<ruvo::image::Image> image);
    const std::shared_ptr<ruvo::image::Image>& getSourceImage() const { return m_sourceImage; }
    void markSourceChanged() { m_sourceChanged = true; }
    bool isSourceChanged() const { return m_sourceChanged; }

    void setFilterChain(std::shared_ptr<LayerFilterChain> chain);
    const std::shared_ptr<LayerFilterChain>& getFilterChain() const { return m_filterChain; }
    // Creates a filter of the type name and adds it to the filter sequence under the key, replacing
    // the entry of that key. False, with nothing changed, for a type name no filter kind has.
    bool addFilter(const std::string& typeName, int32_t key, int32_t order, int32_t firstParameter);
    // One more than the largest filter id, 0 without filters.
    int32_t nextFilterId() const;

    VyrReader* getScenarioReader() const { return m_reader; }
    Camera3DManager* getCameraManager() const { return m_cameras; }
    int32_t getHitImageId() const { return m_hitImageId; }

protected:
    LayerAttributeSet& pendingValues() { return m_pending; }
    const LayerAttributeSet& pendingValues() const { return m_pending; }

private:
    // The float storage of an attribute of one of the transforms, and the kind it belongs to.
    float* transformFloat(int id, int32_t& kind);
    int32_t* transformInt(int id);
    ruvo::gl::Matrix4 currentMatrix();

    VyrReader* m_reader;
    Camera3DManager* m_cameras;
    LayerAttributeSet m_pending;
    int32_t m_transformKind { TransformAffine };
    ImageTransformBase* m_currentTransform { nullptr };
    ImageTransformAffine m_affine;
    ImageTransformFree m_free;
    ImageTransform3D m_transform3D;
    std::shared_ptr<ruvo::image::Image> m_sourceImage;
    bool m_sourceChanged { false };
    std::shared_ptr<LayerFilterChain> m_filterChain;
    int32_t m_hitImageId { -1 };
};

}
