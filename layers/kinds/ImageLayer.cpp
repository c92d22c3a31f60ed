/*
 * Provides an image layer whose Image attribute is staged. setValue records the wanted id, and
 * getValue reports it until applyValues resolves it to a resource and installs it as the source
 * image. Other attributes go to ImageLayerBase. Records are a tag-and-version head followed by
 * values and filters, and load checks both before reading.
 */
#include "layers/kinds/ImageLayer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/kinds/LayerFilters.h"
#include "layers/kinds/LayerRecords.h"
#include "scenario/ImageResource.h"

#include <cstring>

namespace tyr {

namespace {

constexpr char Tag[4] = { 'I', 'm', 'g', 'L' };
constexpr uint32_t Version = 0;

}

ImageLayer::ImageLayer(VyrReader* reader, Camera3DManager* cameras) : ImageLayerBase(reader, cameras) {}

ImageLayer::~ImageLayer() = default;

double ImageLayer::getValue(int id)
{
    if (id == LayerAttr::Image)
        return m_pendingImageSet ? m_pendingImage : m_imageId;
    return ImageLayerBase::getValue(id);
}

void ImageLayer::setValue(int id, double value)
{
    if (id == LayerAttr::Image) {
        m_pendingImage = value;
        m_pendingImageSet = true;
        return;
    }
    ImageLayerBase::setValue(id, value);
}

void ImageLayer::applyValues()
{
    if (m_pendingImageSet) {
        m_imageId = floorValue(m_pendingImage);
        m_image = getImageResource(getScenarioReader(), m_imageId);
        // setSourceImage is called only when the resource differs from the current source.
        if (m_image != getSourceImage())
            setSourceImage(m_image);
    }
    m_pendingImageSet = false;
    applyPendingValues();
}

void ImageLayer::save(ruvo::io::OutputStream& stream)
{
    writeLayerRecordHead(stream, Tag, Version);
    imagefilter::writeValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount);
}

void ImageLayer::load(ruvo::io::InputStream& stream)
{
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    // A wrong tag or version throws IOFormatException before any value is read.
    if (std::memcmp(tag, Tag, sizeof Tag) != 0)
        throw ruvo::io::IOFormatException("image layer record without its tag");
    if (ruvo::io::readUInt32(stream) != Version)
        throw ruvo::io::IOFormatException("image layer record of an unknown version");
    imagefilter::readValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount,
        "image layer record names an unknown filter");
    // Applying after reading makes an image id from the stream take effect at once.
    applyValues();
}

std::shared_ptr<ManagedLayer> ImageLayerType::create()
{
    return makeComponentLayer<ImageLayer>(m_reader, m_cameras);
}

std::shared_ptr<ManagedLayer> ImageLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    std::shared_ptr<ImageLayer> layer = makeComponentLayer<ImageLayer>(m_reader, m_cameras);
    layer->load(stream);
    return layer;
}

}
