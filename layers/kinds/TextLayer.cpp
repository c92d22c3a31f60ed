/*
 * Builds the text layer. Setters write into a text box and its rasterizer, and relayout renders
 * the box and hands its output image to the image-layer base. save and load carry every setting in
 * one record. The face is stored as given and passed through the virtual font table on each
 * setFont and each table change. Attribute IMAGE is intercepted: it stays pending until
 * applyValues floors it, loads the resource drawn behind the text and re-lays out. TextLayerType
 * makes the layers, and its createFromStream turns a record format error into null.
 */
#include "layers/kinds/TextLayer.h"

#include "app/settings/VirtualFontNameTable.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "image/ImageBARGB.h"
#include "image/FontDescription.h"
#include "image/GlyphCache.h"
#include "image/ImageLimits.h"
#include "image/TextRasterizer.h"
#include "layers/kinds/LayerFilters.h"
#include "platform/GlyphSource.h"
#include "scenario/ImageResource.h"
#include "ui/TextBoxImage.h"

#include <algorithm>
#include <string>

namespace tyr {

namespace {

constexpr uint32_t kTag = 0x794C7854; // "TxLy"
constexpr uint32_t kVersion = 256;
// The limit given to readWString for both the text and the face that a record holds.
constexpr uint32_t kMaxTextUnits = 1048576;
// opaque and transparent change only the alpha byte and keep the RGB, so hiding and showing a
// decoration keep its colour.
constexpr uint32_t opaque(uint32_t argb) { return argb | 0xFF000000u; }
constexpr uint32_t transparent(uint32_t argb) { return argb & 0x00FFFFFFu; }

// Writes a pass in the order readPass reads it: colour, blur width, blur height and blur scale,
// then shift x and shift y.
void writePass(ruvo::io::OutputStream& out, uint32_t color, int32_t blurW, int32_t blurH, int32_t blurScale,
    int32_t shiftX, int32_t shiftY)
{
    for (int32_t v : { int32_t(color), blurW, blurH, blurScale, shiftX, shiftY })
        ruvo::io::writeInt32(out, v);
}

struct Pass {
    uint32_t color { 0 };
    int32_t blur[3] {};
    int32_t shift[2] {};
};

// The widest blur a saved pass may ask for, in pixels each way: every glyph image grows by twice
// the blur, so a damaged record could otherwise ask for glyphs of gigabytes. The layer's own
// commands set 0 or 2.
constexpr int32_t kMaxPassBlur = 64;

Pass readPass(ruvo::io::InputStream& in)
{
    Pass p;
    p.color = ruvo::io::readUInt32(in);
    for (int32_t& v : p.blur)
        v = ruvo::io::readInt32(in);
    // A blur outside 0 to 64 throws IOFormatException before the shift is read, and
    // createFromStream turns that into a null layer.
    if (p.blur[0] < 0 || p.blur[0] > kMaxPassBlur || p.blur[1] < 0 || p.blur[1] > kMaxPassBlur)
        throw ruvo::io::IOFormatException("text layer record with a blur of " + std::to_string(p.blur[0]) + " x "
            + std::to_string(p.blur[1]) + " pixels");
    for (int32_t& v : p.shift)
        v = ruvo::io::readInt32(in);
    return p;
}

// A text box whose rasterizer draws with the services' glyphs, set up as the text box's own default.
std::unique_ptr<ruvo::imagecompo::TextBoxImage> makeTextBox(const TextLayerServices& services)
{
    // Without both a glyph source and a glyph cache, the text box keeps its default rasterizer.
    if (!services.glyphSource || !services.glyphCache)
        return std::make_unique<ruvo::imagecompo::TextBoxImage>();
    auto rasterizer = std::make_shared<ruvo::image::TextRasterizer>(*services.glyphSource, *services.glyphCache);
    rasterizer->setFontParams(u"sans-serif", 16, 0, 400, false, false, false);
    rasterizer->setBodyColor(0xFFFFFFFF);
    rasterizer->setDecorColor(0);
    return std::make_unique<ruvo::imagecompo::TextBoxImage>(std::move(rasterizer));
}

}

// m_face is read from the rasterizer, which exists at this point only because m_textBox is
// declared, and so initialized, before m_face.
TextLayer::TextLayer(VyrReader* reader, Camera3DManager* cameras, TextLayerServices services)
    : ImageLayerBase(reader, cameras)
    , m_textBox(makeTextBox(services))
    , m_virtualFonts(std::move(services.virtualFonts))
    , m_face(rasterizer().face())
{
    // Paired with removeListener in the destructor, so the table stops reaching this layer once it
    // is gone.
    if (m_virtualFonts)
        m_virtualFonts->addListener(this);
}

TextLayer::~TextLayer()
{
    if (m_virtualFonts)
        m_virtualFonts->removeListener(this);
}

ruvo::image::TextRasterizer& TextLayer::rasterizer() const { return *m_textBox->getRasterizer(); }

std::u16string TextLayer::mapFace(const std::u16string& face) const
{
    return m_virtualFonts ? m_virtualFonts->getFontName(face) : face;
}

double TextLayer::getValue(int id)
{
    // A pending IMAGE reads back before it is applied; otherwise the applied id is returned.
    if (id == LayerAttr::Image)
        return m_pendingImageSet ? m_pendingImage : m_backgroundImageId;
    return ImageLayerBase::getValue(id);
}

void TextLayer::setValue(int id, double value)
{
    if (id == LayerAttr::Image) {
        m_pendingImage = value;
        m_pendingImageSet = true;
        return;
    }
    ImageLayerBase::setValue(id, value);
}

void TextLayer::applyValues()
{
    // The flag is cleared first. The pending value is floored, so 3.7 selects resource 3.
    if (m_pendingImageSet) {
        m_pendingImageSet = false;
        m_backgroundImageId = floorValue(m_pendingImage);
        m_textBox->setBackgroundImage(getImageResource(getScenarioReader(), m_backgroundImageId));
        relayout();
    }
    // The base's pending values are applied after the background, whether or not IMAGE was set.
    applyPendingValues();
}

void TextLayer::setText(std::u16string text) { m_textBox->setText(std::move(text)); }

bool TextLayer::isAllowedTextArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Worked example: x -10, y 5, width 100, height 50 give a span of 100 (from -10 to 90,
    // covering the origin) by 55 (from 0 to 55). Negative sizes count as 0, and the sums use 64
    // bits, so x + width cannot overflow.
    const int64_t w = std::max(width, 0), h = std::max(height, 0);
    const int64_t spanW = std::max<int64_t>(x + w, 0) - std::min<int64_t>(x, 0);
    const int64_t spanH = std::max<int64_t>(y + h, 0) - std::min<int64_t>(y, 0);
    return ruvo::image::isAllowedImageSize(spanW, spanH);
}

bool TextLayer::setTextArea(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A refused area logs a warning and returns false instead of throwing; load checks the area
    // first and throws, so a damaged record fails as a whole.
    if (!isAllowedTextArea(x, y, width, height)) {
        ruvo::core::log(ruvo::core::LogLevelWarning,
            ruvo::core::translate("A text layer's text area of %d x %d pixels at %d, %d is too large; the area is left as it was."),
            width, height, x, y);
        return false;
    }
    m_textBox->setTextArea(x, y, width, height);
    return true;
}

void TextLayer::setFont(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
    bool monospace, bool vertical)
{
    m_face = face;
    // The text box gets the mapped face while m_face keeps the given one, which onFontNamesChanged
    // maps again later.
    m_textBox->setFont(mapFace(face), height, width, weight, italic, monospace, vertical);
}

void TextLayer::setUnderline(bool on)
{
    rasterizer().setUnderline(on);
    // markContentDirty makes the next relayout render this change.
    m_textBox->markContentDirty();
}

void TextLayer::setStrikeout(bool on)
{
    rasterizer().setStrikeout(on);
    m_textBox->markContentDirty();
}

void TextLayer::setShadow(bool on)
{
    ruvo::image::TextRasterizer& r = rasterizer();
    // Shadow and outline share the decoration pass, so each call resets the blur and shift, and
    // the last call wins.
    r.setDecorBlur(0, 0, 1);
    r.setDecorShift(on ? 2 : 0, on ? 2 : 0);
    r.setDecorColor(on ? opaque(r.getDecorColor()) : transparent(r.getDecorColor()));
    m_textBox->markContentDirty();
}

void TextLayer::setOutline(bool on)
{
    ruvo::image::TextRasterizer& r = rasterizer();
    if (on)
        r.setDecorBlur(2, 2, 2);
    else
        r.setDecorBlur(0, 0, 1);
    r.setDecorShift(0, 0);
    r.setDecorColor(on ? opaque(r.getDecorColor()) : transparent(r.getDecorColor()));
    m_textBox->markContentDirty();
}

void TextLayer::setBodyColor(uint32_t argb) { m_textBox->setTextColor(argb); }

void TextLayer::setDecorationRgb(uint32_t rgb)
{
    ruvo::image::TextRasterizer& r = rasterizer();
    // Example: a decoration of 0x00FF0000 given 0x123456 becomes 0x00123456. It stays transparent
    // until a shadow or outline makes it opaque.
    r.setDecorColor((r.getDecorColor() & 0xFF000000u) | (rgb & 0x00FFFFFFu));
    m_textBox->markContentDirty();
}

void TextLayer::setVerticalAlign(int32_t align)
{
    // The stored value is compared, not the text box's, so a value such as 3 is kept for save
    // while the box draws at the start.
    if (align == m_verticalAlign)
        return;
    m_verticalAlign = align;
    m_textBox->setBlockAlign(align >= AlignStart && align <= AlignEnd ? align : AlignStart);
}

void TextLayer::setHorizontalAlign(int32_t align)
{
    if (align == m_horizontalAlign)
        return;
    m_horizontalAlign = align;
    // The text box knows start, centre and end only; any other alignment draws at the start.
    m_textBox->setTextAlign(align >= AlignStart && align <= AlignEnd ? align : AlignStart);
}

void TextLayer::setLineSpacing(int32_t pixels)
{
    // The rasterizer's current value is compared, so an unchanged spacing skips marking the
    // content dirty.
    if (pixels == rasterizer().getLineSpacing())
        return;
    rasterizer().setLineSpacing(pixels);
    m_textBox->markContentDirty();
}

void TextLayer::setLetterSpacing(int32_t pixels)
{
    if (pixels == rasterizer().getLetterSpacing())
        return;
    rasterizer().setLetterSpacing(pixels);
    m_textBox->markContentDirty();
}

void TextLayer::relayout()
{
    bool rendered = m_textBox->updateGeometry();
    // render is called on the left of ||, so it runs even when the geometry already changed.
    rendered = m_textBox->render() || rendered;
    std::shared_ptr<ruvo::image::Image> output = m_textBox->getOutputImage();
    // A new image object replaces the source; the same object, re-rendered, is only marked as
    // changed.
    if (output != getSourceImage())
        setSourceImage(std::move(output));
    else if (rendered)
        markSourceChanged();
    if (isSourceChanged())
        refreshImage();
}

void TextLayer::onFontNamesChanged()
{
    std::u16string mapped = mapFace(m_face);
    ruvo::image::TextRasterizer& r = rasterizer();
    // An unchanged mapping does nothing. Otherwise size, weight and every flag, monospace
    // included, are taken from the rasterizer.
    if (mapped == r.face())
        return;
    uint32_t flags = r.flags();
    m_textBox->setFont(mapped, r.height(), r.width(), r.weight(), (flags & ruvo::image::FontItalic) != 0,
        (flags & ruvo::image::FontMonospace) != 0, (flags & ruvo::image::FontVertical) != 0);
    relayout();
}

void TextLayer::stateChanged(const ruvo::core::ChangeEvent&) { onFontNamesChanged(); }

// The "TxLy" record: tag, version, text, text area, face, font (height, width, weight, italic,
// monospace, vertical, underline, strike-out), body and decoration passes (colour, blur width, height
// and scale, shift x and y), line and letter spacing, horizontal and vertical alignment, insets, the
// 72 attribute values and the filter list.
void TextLayer::save(ruvo::io::OutputStream& stream)
{
    ruvo::image::TextRasterizer& r = rasterizer();
    ruvo::io::writeUInt32(stream, kTag);
    ruvo::io::writeUInt32(stream, kVersion);
    ruvo::io::writeWString(stream, m_textBox->getText());
    const ruvo::imagecompo::TextBoxRect& area = m_textBox->getTextArea();
    for (int32_t v : { area.x, area.y, area.width, area.height })
        ruvo::io::writeInt32(stream, v);
    ruvo::io::writeWString(stream, m_face);
    uint32_t flags = r.flags();
    // The font flags and the underline and strike-out settings are each written as a 32-bit 0 or
    // 1.
    for (int32_t v : { r.height(), r.width(), r.weight(), int32_t((flags & ruvo::image::FontItalic) != 0),
             int32_t((flags & ruvo::image::FontMonospace) != 0), int32_t((flags & ruvo::image::FontVertical) != 0),
             int32_t(r.isUnderline()), int32_t(r.isStrikeout()) })
        ruvo::io::writeInt32(stream, v);
    int32_t bw, bh, bs, sx, sy;
    r.getBodyBlur(bw, bh, bs);
    r.getBodyShift(sx, sy);
    writePass(stream, r.getBodyColor(), bw, bh, bs, sx, sy);
    r.getDecorBlur(bw, bh, bs);
    r.getDecorShift(sx, sy);
    writePass(stream, r.getDecorColor(), bw, bh, bs, sx, sy);
    const ruvo::imagecompo::TextInsets& insets = m_textBox->insets();
    for (int32_t v : { r.getLineSpacing(), r.getLetterSpacing(), m_horizontalAlign, m_verticalAlign, insets.left,
             insets.top, insets.right, insets.bottom })
        ruvo::io::writeInt32(stream, v);
    imagefilter::writeValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount);
}

void TextLayer::load(ruvo::io::InputStream& stream)
{
    // The tag and version are checked before anything is set. A later throw leaves this layer
    // partly loaded, and createFromStream discards it.
    if (ruvo::io::readUInt32(stream) != kTag)
        throw ruvo::io::IOFormatException("text layer record without its tag");
    if (ruvo::io::readUInt32(stream) != kVersion)
        throw ruvo::io::IOFormatException("text layer record of an unknown version");
    setText(ruvo::io::readWString(stream, kMaxTextUnits));
    int32_t area[4];
    for (int32_t& v : area)
        v = ruvo::io::readInt32(stream);
    // An area that setTextArea would refuse throws here instead of leaving the default area in
    // place.
    if (!isAllowedTextArea(area[0], area[1], area[2], area[3]))
        throw ruvo::io::IOFormatException("text layer record with a text area of " + std::to_string(area[2]) + " x "
            + std::to_string(area[3]) + " pixels at " + std::to_string(area[0]) + ", " + std::to_string(area[1]));
    setTextArea(area[0], area[1], area[2], area[3]);
    std::u16string face = ruvo::io::readWString(stream, kMaxTextUnits);
    int32_t font[8];
    for (int32_t& v : font)
        v = ruvo::io::readInt32(stream);
    setFont(face, font[0], font[1], font[2], font[3] != 0, font[4] != 0, font[5] != 0);
    setUnderline(font[6] != 0);
    setStrikeout(font[7] != 0);
    Pass body = readPass(stream);
    Pass decoration = readPass(stream);
    ruvo::image::TextRasterizer& r = rasterizer();
    // The body colour goes through the text box; the body blur and shift and the whole decoration
    // pass go straight to the rasterizer.
    setBodyColor(body.color);
    r.setBodyBlur(body.blur[0], body.blur[1], body.blur[2]);
    r.setBodyShift(body.shift[0], body.shift[1]);
    r.setDecorColor(decoration.color);
    r.setDecorBlur(decoration.blur[0], decoration.blur[1], decoration.blur[2]);
    r.setDecorShift(decoration.shift[0], decoration.shift[1]);
    int32_t layout[8];
    for (int32_t& v : layout)
        v = ruvo::io::readInt32(stream);
    setLineSpacing(layout[0]);
    setLetterSpacing(layout[1]);
    setHorizontalAlign(layout[2]);
    setVerticalAlign(layout[3]);
    // The insets are assigned in place with no setter, so the content is marked dirty by hand.
    ruvo::imagecompo::TextInsets& insets = m_textBox->insets();
    insets = { layout[4], layout[5], layout[6], layout[7] };
    m_textBox->markContentDirty();
    imagefilter::readValuesAndFilters(stream, *this, LayerAttr::ImageLayerCount,
        "text layer record names an unknown filter");
    // relayout renders the loaded text first; applyValues then applies any pending attribute
    // values.
    relayout();
    applyValues();
}

std::shared_ptr<ManagedLayer> TextLayerType::create()
{
    return makeComponentLayer<TextLayer>(m_reader, m_cameras, m_services);
}

std::shared_ptr<ManagedLayer> TextLayerType::createFromStream(ruvo::io::InputStream& stream)
{
    std::shared_ptr<TextLayer> layer = makeComponentLayer<TextLayer>(m_reader, m_cameras, m_services);
    try {
        layer->load(stream);
    } catch (const ruvo::io::IOFormatException&) {
        return nullptr;
    }
    return layer;
}

}
