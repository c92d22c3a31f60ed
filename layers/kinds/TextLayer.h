#pragma once

#include "core/ChangeListener.h"
#include "layers/ImageLayerBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ruvo::image {
class GlyphCache;
class TextRasterizer;
}
namespace ruvo::imagecompo {
class TextBoxImage;
}
namespace ruvo::platform {
class GlyphSource;
}

namespace tyr {

class VirtualFontNameTable;

// What text layers draw with: the virtual font table their faces are mapped through (none: faces as
// given) and the glyph source and cache of their rasterizers (none: the system's fonts and the
// process-wide cache). The two pointers must outlive the layers.
struct TextLayerServices {
    std::shared_ptr<VirtualFontNameTable> virtualFonts;
    ruvo::platform::GlyphSource* glyphSource { nullptr };
    ruvo::image::GlyphCache* glyphCache { nullptr };
};

// One block of text laid out in a rectangle with a font, colours, a shadow or outline and an
// alignment, drawn into an image that the layer shows like an image layer (attributes, transforms,
// filters). Attribute 0 (IMAGE) is the id of an image resource drawn behind the text (-1: none).
//
// The face is kept as the scenario gave it and selected through the virtual font table; the layer
// listens to the table while it lives, and when a virtual font changes (stateChanged) the face is
// mapped again and the text re-laid out when the result differs.
//
// Saved as "TxLy", version 256 (see save).
class TextLayer final : public ImageLayerBase, public ruvo::core::ChangeListener {
public:
    static constexpr const char* kTypeName = "TextLayer";

    // The alignments: vertical 0 top, 1 middle, 2 bottom; horizontal 0 left, 1 centre, 2 right, and 3
    // for any other value given to the layout command, which draws as left.
    enum { AlignStart = 0, AlignCentre = 1, AlignEnd = 2, AlignOther = 3 };

    // The text box starts with face "sans-serif", height 16, weight 400, a white body and no decoration.
    TextLayer(VyrReader* reader, Camera3DManager* cameras, TextLayerServices services);
    ~TextLayer() override;

    const char* getTypeName() const override { return kTypeName; }
    void save(ruvo::io::OutputStream& stream) override;
    // Reads a "TxLy" record into this new layer and applies it; a wrong tag or version, short data,
    // an over-long string or a filter list that cannot be read throws ruvo::io::IOFormatException.
    void load(ruvo::io::InputStream& stream);

    double getValue(int id) override;
    void setValue(int id, double value) override;
    void applyValues() override;

    // Text and geometry. Each setter only records; relayout renders and shows the result.
    void setText(std::u16string text);
    // Refuses, keeping the current area and logging a warning, an area whose image would pass the
    // limit that a saved record is loaded with (isAllowedTextArea): so every layer the script makes
    // can be saved and loaded again. False when refused.
    bool setTextArea(int32_t x, int32_t y, int32_t width, int32_t height);
    // The text box's image spans the text area and the origin, where a background image sits: it
    // must stay within the largest image (ruvo::image::isAllowedImageSize).
    static bool isAllowedTextArea(int32_t x, int32_t y, int32_t width, int32_t height);
    // Keeps the face as given and selects the face the virtual font table maps it to.
    void setFont(const std::u16string& face, int32_t height, int32_t width, int32_t weight, bool italic,
        bool monospace, bool vertical);
    void setUnderline(bool on);
    void setStrikeout(bool on);
    // Shadow on: decoration shifted (2, 2) and made opaque; off: no shift, transparent decoration.
    // Either way the decoration blur becomes (0, 0, 1).
    void setShadow(bool on);
    // Outline on: decoration blurred (2, 2, 2), not shifted, opaque; off: blur (0, 0, 1), no shift,
    // transparent. Hiding keeps the decoration's RGB for a later show.
    void setOutline(bool on);
    void setBodyColor(uint32_t argb);
    // The decoration's RGB; its alpha is kept.
    void setDecorationRgb(uint32_t rgb);
    // Each applied only when it differs from the current value.
    void setVerticalAlign(int32_t align);
    void setHorizontalAlign(int32_t align);
    void setLineSpacing(int32_t pixels);
    void setLetterSpacing(int32_t pixels);
    // Renders the text box when its geometry or content changed and shows the new image.
    void relayout();

    // Maps the stored face again; sets the font anew, keeping size, weight and flags, and re-lays out
    // when the mapped face differs from the selected one.
    void onFontNamesChanged();
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

    const std::u16string& getFace() const { return m_face; }
    int32_t getBackgroundImageId() const { return m_backgroundImageId; }
    int32_t getVerticalAlign() const { return m_verticalAlign; }
    int32_t getHorizontalAlign() const { return m_horizontalAlign; }
    ruvo::imagecompo::TextBoxImage& textBox() { return *m_textBox; }
    const ruvo::imagecompo::TextBoxImage& textBox() const { return *m_textBox; }

private:
    std::u16string mapFace(const std::u16string& face) const;
    ruvo::image::TextRasterizer& rasterizer() const;

    std::unique_ptr<ruvo::imagecompo::TextBoxImage> m_textBox;
    std::shared_ptr<VirtualFontNameTable> m_virtualFonts;
    std::u16string m_face;
    int32_t m_backgroundImageId { -1 };
    double m_pendingImage { 0 };
    bool m_pendingImageSet { false };
    int32_t m_verticalAlign { AlignStart };
    int32_t m_horizontalAlign { AlignStart };
};

// The factory of text layers, registered with the layer manager as "TextLayer".
class TextLayerType final : public ManagedLayerType {
public:
    TextLayerType(VyrReader* reader, Camera3DManager* cameras, TextLayerServices services)
        : m_reader(reader)
        , m_cameras(cameras)
        , m_services(std::move(services))
    {
    }

    std::shared_ptr<ManagedLayer> create() override;
    // Null when the record cannot be read.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return TextLayer::kTypeName; }

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
    TextLayerServices m_services;
};

}
