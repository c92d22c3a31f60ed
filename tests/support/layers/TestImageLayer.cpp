/*
 * Saves and restores a test image layer as a record with a tag and a version, followed by its
 * image-layer attribute values, and tracks which image resource the IMAGE attribute names.
 * applyValues loads a resource from a pending IMAGE value only when the id changes, then applies
 * the rest. Loading calls applyValues, so a loaded layer shows its image at once. The factory
 * builds layers with its reader and cameras, and it returns null when a record fails to load.
 */
#include "tests/support/layers/TestImageLayer.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "scenario/ImageResource.h"

#include <cstring>

namespace tyr::test {

namespace {
constexpr char kTag[4] = { 'T', 's', 't', 'L' };
constexpr uint32_t kVersion = 1;
}

void TestImageLayer::save(ruvo::io::OutputStream& stream)
{
    stream.write(kTag, sizeof kTag);
    ruvo::io::writeUInt32(stream, kVersion);
    saveValues(stream, LayerAttr::ImageLayerCount);
}

bool TestImageLayer::loadRecord(ruvo::io::InputStream& stream)
{
    char tag[4];
    ruvo::io::readFully(stream, tag, sizeof tag);
    if (std::memcmp(tag, kTag, sizeof tag) != 0 || ruvo::io::readUInt32(stream) != kVersion)
        return false;
    loadValues(stream, LayerAttr::ImageLayerCount);
    applyValues();
    return true;
}

void TestImageLayer::show(std::shared_ptr<ruvo::image::Image> image)
{
    setSourceImage(std::move(image));
    applyValues();
}

double TestImageLayer::getValue(int id)
{
    if (id == LayerAttr::Image)
        return pendingValues().isSet(id) ? pendingValues().get(id) : m_imageId;
    return ImageLayerBase::getValue(id);
}

void TestImageLayer::applyValues()
{
    if (pendingValues().isSet(LayerAttr::Image)) {
        int32_t id = floorValue(pendingValues().get(LayerAttr::Image));
        if (id != m_imageId) {
            m_imageId = id;
            setSourceImage(getImageResource(getScenarioReader(), id));
        }
    }
    applyPendingValues();
}

std::shared_ptr<ManagedLayer> TestImageLayerType::create() { return make(); }

std::shared_ptr<ManagedLayer> TestImageLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    std::shared_ptr<TestImageLayer> layer = make();
    if (!layer->loadRecord(stream))
        return nullptr;
    return layer;
}

}
