#pragma once

#include "core/Rect.h"
#include "layers/LayerAttributes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruvo::image {
class Image;
}
namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr::textarealayer {

using Rect = ruvo::imagecompo::Rect;

// How a message window reaches the scenario's image resources: the shared image of a resource id
// (null for -1 or one that does not load), a resource's name and the id of a name (-1 when unknown).
struct TextAreaResources {
    std::function<std::shared_ptr<ruvo::image::Image>(int32_t)> image;
    std::function<std::string(int32_t)> name;
    std::function<int32_t(const std::string&)> find;
};

namespace TextAreaLayerBackground {

// What a background parameter is, in the terms of layer attributes.
using ParameterDescriptor = tyr::LayerAttributeDescriptor;

enum SingleParameter { BG_OPACITY = 0, BG_SINGLE_IMAGE = 1 };
enum TileParameter {
    BG_TILE_IMAGE_LT = 1, BG_TILE_IMAGE_CT, BG_TILE_IMAGE_RT,
    BG_TILE_IMAGE_LM, BG_TILE_IMAGE_CM, BG_TILE_IMAGE_RM,
    BG_TILE_IMAGE_LB, BG_TILE_IMAGE_CB, BG_TILE_IMAGE_RB,
    BG_TILE_PADDING_L, BG_TILE_PADDING_T, BG_TILE_PADDING_R, BG_TILE_PADDING_B,
    BG_TILE_REPEAT_H, BG_TILE_REPEAT_V,
};

// A picture drawn under the text of a message window. Its parameters (opacity, images, paddings,
// repeat modes) are values that may also be exposed as layer attributes firstId + i.
class Background {
public:
    Background(bool exposed, int32_t firstId, size_t parameterCount);
    virtual ~Background();

    virtual int kind() const = 0; // 0 single, 1 tile
    // A copy with the same parameters and images.
    virtual std::shared_ptr<Background> clone() const = 0;
    // The rectangle the background covers for a text rectangle (layer coordinates).
    virtual Rect bounds(const Rect& text) const = 0;
    virtual void draw(ruvo::image::Image& canvas, const Rect& text) const = 0;
    // Null past the kind's last parameter.
    virtual const ParameterDescriptor* getParameterDescriptor(int index) const = 0;
    // Stores the value and reacts to it (loads an image).
    virtual void setParameter(int index, double value, const TextAreaResources& resources);
    // setParameter for every pending parameter in index order; then nothing is pending.
    void applyAll(const TextAreaResources& resources);

    bool exposed;
    int32_t firstId;
    std::vector<double> values;
    std::vector<bool> pending;

protected:
    static std::shared_ptr<ruvo::image::Image> loadImage(double value, const TextAreaResources& resources);
    int32_t opacity() const;
};

class BackgroundSingle final : public Background {
public:
    static constexpr size_t ParameterCount = 2;
    BackgroundSingle(bool exposed, int32_t firstId);

    int kind() const override { return 0; }
    std::shared_ptr<Background> clone() const override { return std::make_shared<BackgroundSingle>(*this); }
    // The image's own rectangle: it is placed by its own origin relative to the layer.
    Rect bounds(const Rect& text) const override;
    void draw(ruvo::image::Image& canvas, const Rect& text) const override;
    const ParameterDescriptor* getParameterDescriptor(int index) const override;
    void setParameter(int index, double value, const TextAreaResources& resources) override;

    std::shared_ptr<ruvo::image::Image> image;
};

// One axis of a nine-part frame: the corner cells [start, innerStart) and [innerEnd, end) and the
// tiles of the edge between them.
struct TileAxis {
    int start { 0 };
    int end { 0 };
    int innerStart { 0 };
    int innerEnd { 0 };
    int tile { 0 };
    int mode { 0 }; // 0 repeat, 1 fit, 2 stretch
    int span { 0 };
    int count { 0 };
    int first { 0 };

    // The half-open range [from, to) of tile k.
    void tileRange(int k, int& from, int& to) const;
};
TileAxis layoutTileAxis(int start, int end, int startSize, int tile, int endSize, int mode);

class BackgroundTile final : public Background {
public:
    static constexpr size_t ParameterCount = 16;
    BackgroundTile(bool exposed, int32_t firstId);

    int kind() const override { return 1; }
    std::shared_ptr<Background> clone() const override { return std::make_shared<BackgroundTile>(*this); }
    // The text rectangle grown by the paddings.
    Rect bounds(const Rect& text) const override;
    void draw(ruvo::image::Image& canvas, const Rect& text) const override;
    const ParameterDescriptor* getParameterDescriptor(int index) const override;
    void setParameter(int index, double value, const TextAreaResources& resources) override;

    std::shared_ptr<ruvo::image::Image> images[9]; // LT, CT, RT, LM, CM, RM, LB, CB, RB
};

// The backgrounds of a message window by key, drawn in ascending key order (lower keys further back).
class BackgroundMap {
public:
    using Map = std::map<int32_t, std::shared_ptr<Background>>;

    Rect bounds(const Rect& text) const;
    void draw(ruvo::image::Image& canvas, const Rect& text) const;
    void applyAll(const TextAreaResources& resources);

    // The first exposed background in key order whose attribute range holds the id.
    Background* findParameter(int32_t attributeId) const;
    // Attribute access by id: found is false when no exposed background has it.
    double getValue(int32_t attributeId, bool& found) const;
    // Stores the value (pending only when it differs); false when no exposed background has it.
    bool setValue(int32_t attributeId, double value);
    const ParameterDescriptor* getDescriptor(int32_t attributeId) const;

    // The chunk "TALB". read builds a complete new map and then swaps it in; on
    // ruvo::io::IOFormatException the map is unchanged. Read parameters are pending.
    void write(ruvo::io::OutputStream& stream, const TextAreaResources& resources) const;
    void read(ruvo::io::InputStream& stream, const TextAreaResources& resources);

    Map map;
};

}

}
