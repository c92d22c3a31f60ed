/*
 * Runs the message window as an image layer: the text area's canvas becomes the layer's source
 * image, and canvas callbacks turn into invalidations of the layer. Attribute reads and writes go
 * to the background parameters first and fall back to the image layer. Saving writes one record
 * and loading reads it back. A load that throws or returns false restores the filters and layer
 * values taken before it, then resets the window with the history silenced. A font change runs
 * save and load in memory with rebuild set.
 */
#include "message/TextAreaLayer.h"

#include "app/settings/VirtualFontNameTable.h"

#include "core/ByteArrayOutputStream.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/MemoryInputStream.h"
#include "core/OutputStream.h"
#include "image/Font.h"
#include "image/ImageBARGB.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerFilterChain.h"
#include "layers/kinds/FilterSequence.h"
#include "layers/kinds/LayerFilters.h"
#include "message/CharAtr.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tyr::textarealayer {

TextAreaResources scenarioResources(VyrReader* reader)
{
    // A null reader gives an empty name and an index of -1; the image lookup passes the reader on
    // as it is.
    TextAreaResources r;
    r.image = [reader](int32_t id) { return getImageResource(reader, id); };
    r.name = [reader](int32_t id) { return reader ? reader->getResourceName(id) : std::string(); };
    r.find = [reader](const std::string& name) { return reader ? reader->findResourceIndex(name) : -1; };
    return r;
}

TextAreaLayer::TextAreaLayer(VyrReader* reader, Camera3DManager* cameras, TextAreaServices services)
    : ImageLayerBase(reader, cameras)
    , TextArea(std::move(services))
{
    // The window takes the pointer from the start (hover and clicks over choices); the reset of a
    // new window writes nothing into the history.
    setRecordHistory(false);
    reset();
    // The window listens to the virtual fonts only when that service is present; the destructor
    // removes it under the same test before stopping the display.
    if (const auto& fonts = this->services().virtualFonts)
        fonts->addListener(this);
}

TextAreaLayer::~TextAreaLayer()
{
    if (const auto& fonts = services().virtualFonts)
        fonts->removeListener(this);
    stopDisplay();
}

double TextAreaLayer::getValue(int id)
{
    bool found = false;
    double value = backgrounds().getValue(id, found);
    // Background parameters are looked up first, so an id they share with a layer attribute reads
    // the background value.
    return found ? value : ImageLayerBase::getValue(id);
}

void TextAreaLayer::setValue(int id, double value)
{
    if (backgrounds().findParameter(id)) {
        changeWithinCanvas([&] { setBackgroundValue(id, value); });
        return;
    }
    ImageLayerBase::setValue(id, value);
}

void TextAreaLayer::applyPendingValues()
{
    // Layout comes first because the canvas spans the laid-out text rectangle; the layer
    // attributes are applied last.
    relayout();
    updateCanvas();
    redraw();
    ImageLayerBase::applyPendingValues();
}

const LayerAttributeDescriptor* TextAreaLayer::getAttributeDescriptor(int id) const
{
    if (const LayerAttributeDescriptor* d = const_cast<TextAreaLayer*>(this)->backgrounds().getDescriptor(id))
        return d;
    return ImageLayerBase::getAttributeDescriptor(id);
}

bool TextAreaLayer::isPlainDraw() const
{
    const auto& chain = getFilterChain();
    // Plain means no transform and a filter chain that is absent or whose nextFilterId is 0.
    return isIdentityTransform() && (!chain || chain->nextFilterId() == 0);
}

void TextAreaLayer::canvasReplaced(const std::shared_ptr<ruvo::image::ImageBARGB>& canvas)
{
    setSourceImage(canvas);
}

void TextAreaLayer::canvasMoved()
{
    markSourceChanged();
}

void TextAreaLayer::canvasRepainted(const Rect& rect)
{
    // With plain drawing only the repainted rectangle is invalidated; otherwise a transform or
    // filter can spread it, so the whole layer is invalidated and its source marked changed.
    if (isPlainDraw()) {
        invalidateRect(&rect);
    } else {
        invalidateRect();
        markSourceChanged();
    }
}

bool TextAreaLayer::mapToLayer(int x, int y, int& layerX, int& layerY) const
{
    auto mapped = mapToImage(x, y);
    // A point outside the image returns false and leaves layerX and layerY untouched.
    if (!mapped.valid)
        return false;
    layerX = mapped.x;
    layerY = mapped.y;
    return true;
}

void TextAreaLayer::stateChanged(const ruvo::core::ChangeEvent&)
{
    rebuildForFontChange();
}

bool TextAreaLayer::reset()
{
    LayerAttributeSet attributes;
    attributes.set(LayerAttr::MouseEnabled, 1);
    attributes.set(LayerAttr::MouseTransparent, 0);
    attributes.set(LayerAttr::MouseTransparentSpecs, 0);
    attributes.set(LayerAttr::KeyEnabled, 0);
    attributes.setDefaults(0);
    attributes.applyTo(*this);
    applyPendingValues();
    // A new page twice: with the history recording, two page ends go into it.
    clearText();
    clearRanges();
    clearText();
    clearRanges();
    resetTextArea();
    applyPendingValues();
    return true;
}

void TextAreaLayer::save(ruvo::io::OutputStream& stream)
{
    ruvo::io::writeUInt32(stream, RecordTag);
    ruvo::io::writeUInt32(stream, 0);
    saveValues(stream, LayerAttr::ImageLayerCount);
    imagefilter::FilterSequence* sequence = imagefilter::filterSequenceOf(*this);
    // A layer without a filter sequence writes an empty list.
    imagefilter::writeFilterSequence(stream, sequence ? sequence->entries() : std::vector<imagefilter::FilterEntry> {},
        getScenarioReader());
    backgrounds().write(stream, services().resources);
    writeState(stream);
}

bool TextAreaLayer::load(ruvo::io::InputStream& stream)
{
    return load(stream, false);
}

bool TextAreaLayer::load(ruvo::io::InputStream& stream, bool rebuild)
{
    // Taken before anything is read, so a failed load can put back the values and filters the
    // window had.
    const KeptByReset before = keptByReset();
    bool loaded = false;
    try {
        loaded = readRecord(stream, rebuild);
    } catch (...) {
        // The window is reset before the exception goes on to the caller; a false return gets the
        // same reset below.
        resetAfterFailedLoad(before);
        throw;
    }
    if (!loaded)
        resetAfterFailedLoad(before);
    return loaded;
}

TextAreaLayer::KeptByReset TextAreaLayer::keptByReset()
{
    // The layer's own values: a background's parameters may share their ids.
    KeptByReset kept;
    // ImageLayerBase::getValue is called directly, so the background lookup in getValue cannot
    // answer for these ids; entry i holds id CommonCount + i.
    for (int id = LayerAttr::CommonCount; id < LayerAttr::ImageLayerCount; ++id)
        kept.values.push_back(ImageLayerBase::getValue(id));
    kept.filters = getFilterChain();
    return kept;
}

void TextAreaLayer::resetAfterFailedLoad(const KeptByReset& before)
{
    // The page, geometry and backgrounds read so far go first: laid out, a damaged record's sizes
    // could ask for a canvas far beyond what any window may have. What the reset keeps comes back
    // from before the load, so that no value and no filter of the record stays. The history hears
    // nothing, as from the load itself.
    resetTextArea();
    setFilterChain(before.filters);
    for (int id = LayerAttr::CommonCount; id < LayerAttr::ImageLayerCount; ++id)
        ImageLayerBase::setValue(id, before.values[size_t(id - LayerAttr::CommonCount)]);
    // Suppressed around reset, so its cleared pages reach no history.
    setHistorySuppressed(true);
    reset();
    setHistorySuppressed(false);
}

bool TextAreaLayer::readRecord(ruvo::io::InputStream& stream, bool rebuild)
{
    if (ruvo::io::readUInt32(stream) != RecordTag)
        ruvo::io::throwIOFormatException("message window record without its tag");
    if (ruvo::io::readUInt32(stream) != 0)
        ruvo::io::throwIOFormatException("message window record of an unknown version");
    // The bounds before the record are marked dirty so the old window area is repainted; the
    // second call, after the backgrounds are applied, marks the new area.
    addDirty(getDrawBounds());
    backgrounds().map.clear(); // the values below must not reach the old backgrounds' parameters
    loadValues(stream, LayerAttr::ImageLayerCount);
    std::shared_ptr<imagefilter::FilterSequence> sequence = imagefilter::readFilterSequence(stream, getScenarioReader());
    if (!sequence)
        ruvo::io::throwIOFormatException("message window record names an unknown filter");
    setFilterChain(sequence);
    backgrounds().read(stream, services().resources);
    backgrounds().applyAll(services().resources);
    addDirty(getDrawBounds());
    bool wasDisplaying = false;
    if (!readState(stream, rebuild, wasDisplaying))
        return false;
    relayout(); // places the text rectangle that the canvas spans
    const Rect bounds = getDrawBounds();
    // Checked after layout, since only then do the draw bounds reflect the record's sizes; a
    // canvas that is not allowed throws before any pending value is applied.
    if (!isAllowedCanvas(bounds))
        throw ruvo::io::IOFormatException("message window record: a canvas of " + std::to_string(bounds.width) + " x "
            + std::to_string(bounds.height) + " pixels");
    applyPendingValues();
    // The display starts only after the values are applied.
    if (wasDisplaying)
        startDisplay();
    return true;
}

void TextAreaLayer::rebuildForFontChange()
{
    try {
        ruvo::io::ByteArrayOutputStream out;
        save(out);
        ruvo::io::MemoryInputStream in(out.data(), out.data() + out.length());
        // The load reads the bytes just saved; if it fails, load has already reset the window
        // before the exception reaches the catch.
        load(in, true);
    } catch (const ruvo::io::IOException&) {
        // The window is left as reset leaves it; a font change is no reason to stop the game.
    }
}

TextAreaLayerType::TextAreaLayerType(VyrReader* reader, Camera3DManager* cameras, TextAreaServices services)
    : m_reader(reader)
    , m_cameras(cameras)
    , m_services(std::move(services))
{
}

std::shared_ptr<TextAreaLayer> TextAreaLayerType::createTextAreaLayer()
{
    return makeComponentLayer<TextAreaLayer>(m_reader, m_cameras, m_services);
}

std::shared_ptr<ManagedLayer> TextAreaLayerType::create()
{
    return createTextAreaLayer();
}

std::shared_ptr<ManagedLayer> TextAreaLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    auto layer = createTextAreaLayer();
    // A false load gives null; an exception from the load passes on to the caller.
    if (!layer->load(stream))
        return nullptr;
    return layer;
}

}
