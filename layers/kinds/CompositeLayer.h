#pragma once

#include "layers/ImageLayerBase.h"
#include "layers/kinds/LayerKindCommands.h"
#include "ui/CompositeComponentImpl.h"

#include <cstdint>
#include <memory>

namespace tyr {

class LayerManager;

// An image-like layer whose image is the picture of its own child layers. The children are hidden
// from the component tree: their invalidations are collected and composed off-screen on the next pass
// of the timer queue (only the dirty part), and the composed bitmap then goes through the layer's
// filters, transform, opacity and blend mode like the image of an image layer. Input still reaches
// the children, mapped through the layer's transform into the coordinates they were composed in.
//
// Saved as "ComL": tag, u32 version 0, the 72 attribute values and the filter list. The children are
// not part of the record: the layer manager's record keeps who is attached under whom, and the picture
// is composed again when they are attached after a load.
class CompositeLayer final : public ImageLayerBase {
public:
    static constexpr const char* kTypeName = "CompositeLayer";

    CompositeLayer(VyrReader* reader, Camera3DManager* cameras);
    ~CompositeLayer() override;

    const char* getTypeName() const override { return kTypeName; }
    void save(ruvo::io::OutputStream& stream) override;
    // Reads a "ComL" record into this new layer and applies it; malformed data, another tag or version,
    // or a filter list that cannot be read throws ruvo::io::IOFormatException.
    void load(ruvo::io::InputStream& stream);

    // A child's dirty rectangle joins the next composition (while the children are hidden, as always).
    void onChildInvalidated(const ruvo::imagecompo::Rect& rect, ruvo::imagecompo::Component* child) override;
    // Points pass between the layer's coordinates and its children's through the drawn image's mapping.
    ruvo::imagecompo::PointMapping mapFromParentContent(ruvo::imagecompo::Point point) const override;
    ruvo::imagecompo::PointMapping mapToParentContent(ruvo::imagecompo::Point point) const override;

    // Shows a newly composed picture: it becomes the source image (marked changed even when it is the
    // same bitmap) and the values are applied, which filters it again.
    void setComposedImage(std::shared_ptr<ruvo::image::Image> image);

    // The composition task; run() composes at once.
    ruvo::imagecompo::CompositeComponentImpl& composition() { return m_composition; }
    uint64_t getCompositionCount() const { return m_composition.getCompositionCount(); }

private:
    ruvo::imagecompo::CompositeComponentImpl m_composition;
};

// The factory of composite layers, registered with the layer manager as "CompositeLayer".
class CompositeLayerType final : public ManagedLayerType {
public:
    CompositeLayerType(VyrReader* reader, Camera3DManager* cameras) : m_reader(reader), m_cameras(cameras) {}

    std::shared_ptr<ManagedLayer> create() override;
    // Throws ruvo::io::IOFormatException for a record that cannot be read.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override;
    const char* getTypeName() const override { return CompositeLayer::kTypeName; }

private:
    VyrReader* m_reader;
    Camera3DManager* m_cameras;
};

// Commands 0x130 (create) and 0x131 (modify) of composite layers. Operands: tag 0 layer id (required),
// tag 1 parent layer id (0x130: default -3; 0x131: re-attach only when given), tags 16 to 87 attributes
// 0 to 71 (reals). Create replaces a non-global layer of the id; both complete at once; a missing
// layer makes 0x131 do nothing. Layers become children of a composite layer by naming its id as their
// parent.
class CompositeLayerCmdExecutor final : public LayerKindCmdExecutor {
public:
    static constexpr int kCreateCode = 0x130;
    static constexpr int kModifyCode = 0x131;

    explicit CompositeLayerCmdExecutor(std::shared_ptr<LayerManager> layerManager);
};

}
