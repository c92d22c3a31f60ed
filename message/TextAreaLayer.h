#pragma once

#include "core/ChangeListener.h"
#include "layers/ImageLayerBase.h"
#include "layers/ManagedLayer.h"
#include "message/TextArea.h"
#include "scenario/ContextHolder.h"

#include <memory>
#include <vector>

namespace tyr {
class Camera3DManager;
class VyrReader;
}

namespace tyr::textarealayer {

// The message window as a layer: the text area's canvas is the layer's source image, background
// parameters exposed as attributes come before the image-layer attributes, and every apply lays the
// text out, repaints what changed and then applies the layer attributes. It is a context holder of
// its own for the global message window -2. Make it with makeComponentLayer.
class TextAreaLayer final : public ImageLayerBase,
                            public TextArea,
                            public ContextHolder,
                            public ruvo::core::ChangeListener {
public:
    static constexpr const char* TypeName = "TextAreaLayer";

    TextAreaLayer(VyrReader* reader, Camera3DManager* cameras, TextAreaServices services);
    ~TextAreaLayer() override;

    const char* getTypeName() const override { return TypeName; }
    // Background parameters first, then the image-layer attributes.
    double getValue(int id) override;
    // A background parameter is set and applied at once, unless the window would grow past what a
    // saved window is loaded with (changeWithinCanvas); other ids go to the image layer base.
    void setValue(int id, double value) override;
    void applyValues() override { applyPendingValues(); }
    // Relayout, canvas, repaint, then the pending layer attributes.
    void applyPendingValues() override;
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    static constexpr uint32_t RecordTag = 0x4C417854; // "TxAL"

    // The "TxAL" record: tag, version 0, the 72 attribute values, the filter list, the backgrounds
    // ("TALB"), then the page with its styles and display state. Shared by the layer manager and,
    // for the global window, the game context.
    void save(ruvo::io::OutputStream& stream) override;
    // Reads the record into this window without writing the history; a display that was running
    // goes on from the saved shown count. ruvo::io::IOFormatException for malformed bytes, false
    // for a record kind or autoDisplay value it cannot take: either way the window is then as reset
    // leaves the window it was before the load (with nothing written into the history), none of the
    // record applied. A rebuild keeps ranges and highlights.
    bool load(ruvo::io::InputStream& stream) override;
    bool load(ruvo::io::InputStream& stream, bool rebuild);
    // A new game, and the end of the constructor: default attributes with the mouse on and not
    // transparent and the keys off, no backgrounds, 400 x 200 at the origin, default styles, an
    // empty page (two page ends in the history while it records), 15 ms per character.
    bool reset() override;

    // Makes every character again with the current faces, through save and load in memory; the
    // shown count, display, waits, ranges and highlights survive. Errors are dropped (the window is
    // then as reset leaves it).
    void rebuildForFontChange();
    // A virtual font changed its face: rebuildForFontChange.
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

protected:
    void canvasReplaced(const std::shared_ptr<ruvo::image::ImageBARGB>& canvas) override;
    void canvasMoved() override;
    void canvasRepainted(const Rect& rect) override;
    bool mapToLayer(int x, int y, int& layerX, int& layerY) const override;

private:
    bool isPlainDraw() const;
    bool readRecord(ruvo::io::InputStream& stream, bool rebuild);
    // What a reset leaves as it is: the attributes past the common ones and the filters.
    struct KeptByReset {
        std::vector<double> values;
        std::shared_ptr<LayerFilterChain> filters;
    };
    KeptByReset keptByReset();
    void resetAfterFailedLoad(const KeptByReset& before);
};

// The factory of message windows for the layer commands.
class TextAreaLayerType final : public ManagedLayerType {
public:
    TextAreaLayerType(VyrReader* reader, Camera3DManager* cameras, TextAreaServices services);

    std::shared_ptr<ManagedLayer> create() override;
    // Null when the record is not acceptable.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return TextAreaLayer::TypeName; }

    std::shared_ptr<TextAreaLayer> createTextAreaLayer();

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
    TextAreaServices m_services;
};

// The services of a message window from the scenario reader: its image resources and names.
TextAreaResources scenarioResources(VyrReader* reader);

}
