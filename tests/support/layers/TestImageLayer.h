#pragma once

#include "layers/ImageLayerBase.h"
#include "layers/ManagedLayer.h"

#include <memory>

namespace tyr::test {

// A layer kind that shows whatever image the test gives it, or the image resource its IMAGE attribute
// names; its record is the tag "TstL", version 1 and the 72 attribute values.
class TestImageLayer : public ImageLayerBase {
public:
    static constexpr const char* kTypeName = "TestImageLayer";

    TestImageLayer(VyrReader* reader, Camera3DManager* cameras)
        : ImageLayerBase(reader, cameras)
    {
    }

    const char* getTypeName() const override { return kTypeName; }
    void save(ruvo::io::OutputStream& stream) override;
    // Reads the record save wrote; false for another tag or version.
    bool loadRecord(ruvo::io::InputStream& stream);

    // Sets the source image and applies it at once.
    void show(std::shared_ptr<ruvo::image::Image> image);

    // IMAGE (id 0) is the kind's own: the resource id of the shown image.
    double getValue(int id) override;
    void applyValues() override;
    int32_t getImageId() const { return m_imageId; }

private:
    int32_t m_imageId { -1 };
};

// Its factory. createFromStream gives null for a foreign tag.
class TestImageLayerType : public ManagedLayerType {
public:
    TestImageLayerType(VyrReader* reader, Camera3DManager* cameras)
        : m_reader(reader)
        , m_cameras(cameras)
    {
    }

    std::shared_ptr<ManagedLayer> create() override;
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return TestImageLayer::kTypeName; }

    std::shared_ptr<TestImageLayer> make() { return makeComponentLayer<TestImageLayer>(m_reader, m_cameras); }

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
};

}
