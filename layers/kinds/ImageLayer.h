#pragma once

#include "layers/ImageLayerBase.h"

#include <cstdint>
#include <memory>

namespace tyr {

namespace imagefilter {
class FilterSequence;
}

// The layer that shows one image resource of the scenario, through the attributes, transforms and
// filters of the image layer base. Attribute 0 (IMAGE) is the resource id; it is looked up in the
// image resource cache when the values are applied.
class ImageLayer final : public ImageLayerBase {
public:
    ImageLayer(VyrReader* reader, Camera3DManager* cameras);
    ~ImageLayer() override;

    const char* getTypeName() const override { return "ImageLayer"; }
    // The "ImgL" record: tag, version 0, the 72 attribute values and the filter list.
    void save(ruvo::io::OutputStream& stream) override;
    // Reads an "ImgL" record into this new layer and applies it; malformed data, another tag or
    // version, or a filter list that cannot be read throws ruvo::io::IOFormatException.
    void load(ruvo::io::InputStream& stream);

    double getValue(int id) override;
    void setValue(int id, double value) override;
    void applyValues() override;

    int32_t getImageId() const { return m_imageId; }
    const std::shared_ptr<ruvo::image::Image>& getImage() const { return m_image; }

private:
    double m_pendingImage { 0 };
    bool m_pendingImageSet { false };
    int32_t m_imageId { -1 };
    std::shared_ptr<ruvo::image::Image> m_image;
};

// The factory of image layers, registered with the layer manager as "ImageLayer".
class ImageLayerType final : public ManagedLayerType {
public:
    ImageLayerType(VyrReader* reader, Camera3DManager* cameras) : m_reader(reader), m_cameras(cameras) {}

    std::shared_ptr<ManagedLayer> create() override;
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return "ImageLayer"; }

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
};

}
