#pragma once

#include "core/ChangeListener.h"
#include "layers/ImageLayerBase.h"
#include "layers/ManagedLayer.h"
#include "message/TextArea.h"
#include "scenario/ContextHolder.h"

#include <memory>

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
    // A background parameter is set and applied at once; other ids go to the image layer base.
    void setValue(int id, double value) override;
    void applyValues() override { applyPendingValues(); }
    // Relayout, canvas, repaint, then the pending layer attributes.
    void applyPendingValues() override;
    const LayerAttributeDescriptor* getAttributeDescriptor(int id) const override;

    // The layer's record: its attribute values, backgrounds, text rectangle and writing direction.
    // Shared by the layer manager and, for the global window, the game context.
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;
    // A new game: the state of a new window.
    bool reset() override;

    // A virtual font changed its face: the styles select their fonts again.
    void stateChanged(const ruvo::core::ChangeEvent& event) override;

protected:
    void canvasReplaced(const std::shared_ptr<ruvo::image::ImageBARGB>& canvas) override;
    void canvasMoved() override;
    void canvasRepainted(const Rect& rect) override;
    bool mapToLayer(int x, int y, int& layerX, int& layerY) const override;

private:
    bool isPlainDraw() const;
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
