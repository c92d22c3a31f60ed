#include "message/TextAreaLayer.h"

#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Font.h"
#include "image/ImageBARGB.h"
#include "layers/LayerAttributes.h"
#include "layers/LayerFilterChain.h"
#include "message/CharAtr.h"
#include "scenario/ImageResource.h"
#include "scenario/VyrReader.h"

namespace tyr::textarealayer {

TextAreaResources scenarioResources(VyrReader* reader)
{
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
    resetTextArea();
}

TextAreaLayer::~TextAreaLayer()
{
    stopDisplay();
}

double TextAreaLayer::getValue(int id)
{
    bool found = false;
    double value = backgrounds().getValue(id, found);
    return found ? value : ImageLayerBase::getValue(id);
}

void TextAreaLayer::setValue(int id, double value)
{
    if (setBackgroundValue(id, value))
        return;
    ImageLayerBase::setValue(id, value);
}

void TextAreaLayer::applyPendingValues()
{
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
    if (!mapped.valid)
        return false;
    layerX = mapped.x;
    layerY = mapped.y;
    return true;
}

void TextAreaLayer::stateChanged(const ruvo::core::ChangeEvent&)
{
    applyCharAtrToFont(mainFont(), charAtr());
    applyCharAtrToFont(rubyFont(), rubyCharAtr());
}

bool TextAreaLayer::reset()
{
    resetTextArea();
    applyPendingValues();
    return true;
}

void TextAreaLayer::save(ruvo::io::OutputStream& stream)
{
    saveValues(stream, LayerAttr::ImageLayerCount);
    backgrounds().write(stream, services().resources);
    ruvo::io::writeInt32(stream, originX());
    ruvo::io::writeInt32(stream, originY());
    ruvo::io::writeInt32(stream, areaWidth());
    ruvo::io::writeInt32(stream, areaHeight());
    stream.writeByte(isVertical() ? 1 : 0);
}

bool TextAreaLayer::load(ruvo::io::InputStream& stream)
{
    loadValues(stream, LayerAttr::ImageLayerCount);
    backgrounds().read(stream, services().resources);
    int32_t x = ruvo::io::readInt32(stream);
    int32_t y = ruvo::io::readInt32(stream);
    int32_t w = ruvo::io::readInt32(stream);
    int32_t h = ruvo::io::readInt32(stream);
    bool vertical = ruvo::io::readBool(stream);
    backgrounds().applyAll(services().resources);
    setVertical(vertical);
    setTextArea(x, y, w, h);
    addDirty(getDrawBounds());
    applyPendingValues();
    return true;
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
    if (!layer->load(stream))
        return nullptr;
    return layer;
}

}
