/*
 * Draws the backgrounds of a message window under its text and keeps their parameters as layer
 * attribute values. Each Background holds one double per parameter plus a matching pending flag.
 * BackgroundMap::setValue and read store values and mark them pending, and a later applyAll hands
 * each pending value to the kind's setParameter, which loads images through TextAreaResources. A
 * single background draws one image at offset 0,0, while a tile background grows the text
 * rectangle by its paddings and fills it as a nine-part frame laid out per axis by layoutTileAxis.
 * BackgroundMap draws entries in ascending key order and serializes them, writing image parameters
 * as resource names and turning them back into ids on read.
 */
#include "message/TextAreaBackground.h"

#include "core/FloatToInt.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "image/Blit.h"
#include "image/Image.h"
#include "image/ImageClipScope.h"
#include "image/SubpixelStretch.h"
#include "message/TextAreaInline.h"
#include "ui/LayoutMath.h"

#include <algorithm>
#include <cstdint>

namespace tyr::textarealayer::TextAreaLayerBackground {

namespace {

constexpr uint32_t kTag = 0x424C4154; // "TALB"
// Upper bound handed to readString for each stored resource name.
constexpr uint32_t kMaxNameLength = 1048576;

const ParameterDescriptor kOpacity { "BG_OPACITY", false, 0, 1 };
const ParameterDescriptor kSingleImage { "BG_SINGLE_IMAGE", true, 1, 1 };
// Indexed directly by the parameter index, so the entries must follow TileParameter order: opacity
// at 0, the nine images at 1 to 9, paddings at 10 to 13 and repeat modes at 14 and 15, sixteen in
// all to match ParameterCount.
const ParameterDescriptor kTile[] = {
    kOpacity,
    { "BG_TILE_IMAGE_LT", true, 1, 1 },
    { "BG_TILE_IMAGE_CT", true, 1, 1 },
    { "BG_TILE_IMAGE_RT", true, 1, 1 },
    { "BG_TILE_IMAGE_LM", true, 1, 1 },
    { "BG_TILE_IMAGE_CM", true, 1, 1 },
    { "BG_TILE_IMAGE_RM", true, 1, 1 },
    { "BG_TILE_IMAGE_LB", true, 1, 1 },
    { "BG_TILE_IMAGE_CB", true, 1, 1 },
    { "BG_TILE_IMAGE_RB", true, 1, 1 },
    { "BG_TILE_PADDING_L", false, 0, 1 },
    { "BG_TILE_PADDING_T", false, 0, 1 },
    { "BG_TILE_PADDING_R", false, 0, 1 },
    { "BG_TILE_PADDING_B", false, 0, 1 },
    { "BG_TILE_REPEAT_H", false, 0, 1 },
    { "BG_TILE_REPEAT_V", false, 0, 1 },
};

int toInt(double v) { return ruvo::core::truncateToInt(v); }

void stretchWhole(ruvo::image::Image& canvas, const ruvo::image::Image* image, int x0, int y0, int x1, int y1, int opacity)
{
    // A null image or an empty or inverted target rectangle draws nothing. Otherwise the image's
    // whole rectangle is scaled into the target.
    if (!image || x1 <= x0 || y1 <= y0)
        return;
    Rect r = imageRect(image);
    ruvo::image::stretchBlitSubpixel(&canvas, image, x0, y0, x1 - x0, y1 - y0, r.x, r.y, r.width, r.height, opacity);
}

}

Background::Background(bool exposed_, int32_t firstId_, size_t parameterCount)
    : exposed(exposed_)
    , firstId(firstId_)
    , values(parameterCount, 0.0)
    , pending(parameterCount, false)
{
    // A new background starts fully opaque, and every other parameter starts at 0.0.
    values[BG_OPACITY] = 1.0;
}

Background::~Background() = default;

void Background::setParameter(int index, double value, const TextAreaResources&)
{
    // Indices outside the kind's parameter count are ignored without error. The base class only
    // stores the value.
    if (index >= 0 && static_cast<size_t>(index) < values.size())
        values[index] = value;
}

void Background::applyAll(const TextAreaResources& resources)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // The call is virtual, so subclasses load images here. Values are applied in index order.
        if (pending[i])
            setParameter(static_cast<int>(i), values[i], resources);
        // Cleared for every index, pending or not.
        pending[i] = false;
    }
}

std::shared_ptr<ruvo::image::Image> Background::loadImage(double value, const TextAreaResources& resources)
{
    int32_t id = toInt(value);
    // An id of -1 means "no image", and a missing image callback also yields null.
    if (id == -1 || !resources.image)
        return nullptr;
    return resources.image(id);
}

int32_t Background::opacity() const
{
    // Maps the 0 to 1 opacity parameter onto an alpha scale, where 1.0 gives 255.
    return toInt(values[BG_OPACITY] * 255);
}

// ---- single image ----

BackgroundSingle::BackgroundSingle(bool exposed, int32_t firstId)
    : Background(exposed, firstId, ParameterCount)
{
}

Rect BackgroundSingle::bounds(const Rect&) const
{
    // Ignores the text rectangle, because the image keeps its own placement.
    return imageRect(image.get());
}

void BackgroundSingle::draw(ruvo::image::Image& canvas, const Rect&) const
{
    int32_t alpha = opacity();
    // An alpha of zero or below skips drawing entirely.
    if (image && alpha > 0)
        ruvo::image::drawImageWithOpacity(&canvas, image.get(), 0, 0, alpha);
}

const ParameterDescriptor* BackgroundSingle::getParameterDescriptor(int index) const
{
    if (index == BG_OPACITY)
        return &kOpacity;
    if (index == BG_SINGLE_IMAGE)
        return &kSingleImage;
    return nullptr;
}

void BackgroundSingle::setParameter(int index, double value, const TextAreaResources& resources)
{
    Background::setParameter(index, value, resources);
    // The stored value is kept even when loading fails and image becomes null.
    if (index == BG_SINGLE_IMAGE)
        image = loadImage(value, resources);
}

// ---- nine-part frame ----

void TileAxis::tileRange(int k, int& from, int& to) const
{
    // Repeat mode uses fixed-size tiles from first, and the last tile may reach past innerEnd. For
    // example, with tile 10 and first 3, tile 2 covers [23, 33).
    if (mode == 0) {
        from = first + k * tile;
        to = first + (k + 1) * tile;
    } else if (mode == 1) {
        // Fit mode splits the span into count near-equal parts, with the product taken in 64 bits.
        // For span 25 and count 3 the offsets are [0,8), [8,16) and [16,25).
        from = first + static_cast<int>(int64_t(k) * span / count);
        to = first + static_cast<int>(int64_t(k + 1) * span / count);
    } else {
        // Any other mode yields one range covering the whole inner span.
        from = innerStart;
        to = innerEnd;
    }
}

TileAxis layoutTileAxis(int start, int end, int startSize, int tile, int endSize, int mode)
{
    TileAxis a;
    a.start = start;
    a.end = end;
    a.tile = tile;
    a.mode = mode;
    a.innerStart = std::min(start + startSize, end);
    a.innerEnd = std::max(end - endSize, start);
    // When the two corners would overlap, both inner edges collapse to their midpoint, so the
    // corners meet and the edge span is zero. For example, start 0, end 10, startSize 8 and
    // endSize 6 give 8 and 4, which collapse to 6.
    if (a.innerStart > a.innerEnd)
        a.innerStart = a.innerEnd = (a.innerStart + a.innerEnd) / 2;
    a.span = a.innerEnd - a.innerStart;
    // count stays 0 when the span is empty, when the tile size is not positive in modes 0 and 1,
    // or for any other mode value. Callers then draw no edge or centre tiles.
    if (a.span > 0) {
        if (mode == 2)
            a.count = 1;
        else if (mode == 0 && tile > 0)
            a.count = (a.span + tile - 1) / tile;
        else if (mode == 1 && tile > 0)
            a.count = a.span <= tile ? 1 : (a.span + tile / 2) / tile;
    }
    // Repeat mode centres the tiles on the span. With span 25 and tile 10, count is 3 and first is
    // innerStart plus (25-30)/2, that is innerStart-2, so the overhang is split between both ends.
    a.first = mode == 0 ? a.innerStart + (a.span - a.count * tile) / 2 : a.innerStart;
    return a;
}

BackgroundTile::BackgroundTile(bool exposed, int32_t firstId)
    : Background(exposed, firstId, ParameterCount)
{
}

Rect BackgroundTile::bounds(const Rect& text) const
{
    // Paddings may be any 32-bit value: the box is worked out in 64 bits and saturated.
    const int64_t l = toInt(values[BG_TILE_PADDING_L]);
    // A positive padding grows the box outward past the text, and a negative one shrinks it.
    const int64_t t = toInt(values[BG_TILE_PADDING_T]);
    const int64_t r = toInt(values[BG_TILE_PADDING_R]);
    const int64_t b = toInt(values[BG_TILE_PADDING_B]);
    using ruvo::qiv::saturateLength;
    return { saturateLength(text.x - l), saturateLength(text.y - t), saturateLength(text.width + l + r),
        saturateLength(text.height + t + b) };
}

void BackgroundTile::draw(ruvo::image::Image& canvas, const Rect& text) const
{
    Rect box = bounds(text);
    // With no area, nothing is drawn at all, not even the corners.
    if (box.isEmpty())
        return;
    int alpha = opacity();
    // A missing piece counts as size 0, so its corner or edge takes no room.
    auto width = [this](int i) { return images[i] ? images[i]->width() : 0; };
    auto height = [this](int i) { return images[i] ? images[i]->height() : 0; };
    enum { LT, CT, RT, LM, CM, RM, LB, CB, RB };
    // Horizontal cell sizes come from the LT and RT widths and the CT tile width. Vertical cell
    // sizes come from the LT and LB heights and the LM tile height. Every other piece is stretched
    // to fit those cells.
    TileAxis h = layoutTileAxis(box.x, box.x + box.width, width(LT), width(CT), width(RT), toInt(values[BG_TILE_REPEAT_H]));
    TileAxis v = layoutTileAxis(box.y, box.y + box.height, height(LT), height(LM), height(LB), toInt(values[BG_TILE_REPEAT_V]));

    // Each corner image is stretched to fill its corner cell.
    stretchWhole(canvas, images[LT].get(), h.start, v.start, h.innerStart, v.innerStart, alpha);
    stretchWhole(canvas, images[RT].get(), h.innerEnd, v.start, h.end, v.innerStart, alpha);
    stretchWhole(canvas, images[LB].get(), h.start, v.innerEnd, h.innerStart, v.end, alpha);
    stretchWhole(canvas, images[RB].get(), h.innerEnd, v.innerEnd, h.end, v.end, alpha);

    // An edge cell holds the tiles of the axis along it and spans the whole cell across.
    auto alongH = [&](int piece, int y0, int y1) {
        if (!images[piece] || y1 <= y0 || h.span <= 0)
            return;
        // Clipping to the inner span keeps overhanging repeat-mode tiles out of the corner cells.
        ruvo::image::ImageClipScope clip(canvas, h.innerStart, y0, h.span, y1 - y0);
        for (int k = 0; k < h.count; ++k) {
            int from, to;
            h.tileRange(k, from, to);
            stretchWhole(canvas, images[piece].get(), from, y0, to, y1, alpha);
        }
    };
    auto alongV = [&](int piece, int x0, int x1) {
        if (!images[piece] || x1 <= x0 || v.span <= 0)
            return;
        ruvo::image::ImageClipScope clip(canvas, x0, v.innerStart, x1 - x0, v.span);
        for (int k = 0; k < v.count; ++k) {
            int from, to;
            v.tileRange(k, from, to);
            stretchWhole(canvas, images[piece].get(), x0, from, x1, to, alpha);
        }
    };
    alongH(CT, v.start, v.innerStart);
    alongH(CB, v.innerEnd, v.end);
    alongV(LM, h.start, h.innerStart);
    alongV(RM, h.innerEnd, h.end);
    // The centre is tiled on both axes, giving v.count times h.count cells clipped to the inner
    // rectangle.
    if (images[CM] && h.span > 0 && v.span > 0) {
        ruvo::image::ImageClipScope clip(canvas, h.innerStart, v.innerStart, h.span, v.span);
        for (int j = 0; j < v.count; ++j) {
            int y0, y1;
            v.tileRange(j, y0, y1);
            for (int k = 0; k < h.count; ++k) {
                int x0, x1;
                h.tileRange(k, x0, x1);
                stretchWhole(canvas, images[CM].get(), x0, y0, x1, y1, alpha);
            }
        }
    }
}

const ParameterDescriptor* BackgroundTile::getParameterDescriptor(int index) const
{
    // The range check must come first because kTile is indexed directly.
    if (index < 0 || index >= static_cast<int>(ParameterCount))
        return nullptr;
    return &kTile[index];
}

void BackgroundTile::setParameter(int index, double value, const TextAreaResources& resources)
{
    Background::setParameter(index, value, resources);
    // Parameter indices 1 to 9 map onto images[0] to images[8] in LT to RB order.
    if (index >= BG_TILE_IMAGE_LT && index <= BG_TILE_IMAGE_RB)
        images[index - BG_TILE_IMAGE_LT] = loadImage(value, resources);
}

// ---- the map ----

Rect BackgroundMap::bounds(const Rect& text) const
{
    Rect out;
    for (const auto& [key, background] : map)
        out.unite(background->bounds(text));
    return out;
}

void BackgroundMap::draw(ruvo::image::Image& canvas, const Rect& text) const
{
    for (const auto& [key, background] : map)
        background->draw(canvas, text);
}

void BackgroundMap::applyAll(const TextAreaResources& resources)
{
    for (const auto& [key, background] : map)
        background->applyAll(resources);
}

Background* BackgroundMap::findParameter(int32_t attributeId) const
{
    for (const auto& [key, background] : map) {
        // Non-exposed backgrounds are skipped. The upper bound is computed in 64 bits so that a
        // firstId near the int32 limit cannot overflow. For example, firstId 100 on a tile
        // background answers ids 100 to 115. When ranges overlap, the lowest key wins.
        if (background->exposed && attributeId >= background->firstId
            && int64_t(attributeId) < int64_t(background->firstId) + int64_t(background->values.size()))
            return background.get();
    }
    return nullptr;
}

double BackgroundMap::getValue(int32_t attributeId, bool& found) const
{
    Background* background = findParameter(attributeId);
    found = background != nullptr;
    // Returns 0.0 when no background answers the id.
    return background ? background->values[attributeId - background->firstId] : 0.0;
}

bool BackgroundMap::setValue(int32_t attributeId, double value)
{
    Background* background = findParameter(attributeId);
    if (!background)
        return false;
    size_t index = static_cast<size_t>(attributeId - background->firstId);
    // An unchanged value is not marked pending, so applyAll does not reload its image.
    if (background->values[index] != value) {
        background->values[index] = value;
        background->pending[index] = true;
    }
    return true;
}

const ParameterDescriptor* BackgroundMap::getDescriptor(int32_t attributeId) const
{
    Background* background = findParameter(attributeId);
    return background ? background->getParameterDescriptor(attributeId - background->firstId) : nullptr;
}

void BackgroundMap::write(ruvo::io::OutputStream& out, const TextAreaResources& resources) const
{
    // Layout: tag, count, then per background its key, kind, exposed byte, firstId and value
    // count. Each value follows as tag byte 0 with a double, or tag byte 1 with a length-prefixed
    // name.
    ruvo::io::writeUInt32(out, kTag);
    ruvo::io::writeUInt32(out, static_cast<uint32_t>(map.size()));
    for (const auto& [key, background] : map) {
        ruvo::io::writeInt32(out, key);
        ruvo::io::writeInt32(out, background->kind());
        out.writeByte(background->exposed ? 1 : 0);
        ruvo::io::writeInt32(out, background->firstId);
        ruvo::io::writeUInt32(out, static_cast<uint32_t>(background->values.size()));
        for (size_t i = 0; i < background->values.size(); ++i) {
            const ParameterDescriptor* d = background->getParameterDescriptor(static_cast<int>(i));
            // Resource parameters are stored by name so that the ids need not match when read
            // back. A negative id or a missing name callback writes an empty name.
            if (d && d->integer && d->resource) {
                out.writeByte(1);
                int32_t id = toInt(background->values[i]);
                std::string name = id >= 0 && resources.name ? resources.name(id) : std::string();
                ruvo::io::writeUInt32(out, static_cast<uint32_t>(name.size()));
                out.write(name.data(), name.size());
            } else {
                out.writeByte(0);
                ruvo::io::writeDouble(out, background->values[i]);
            }
        }
    }
}

void BackgroundMap::read(ruvo::io::InputStream& in, const TextAreaResources& resources)
{
    if (ruvo::io::readUInt32(in) != kTag)
        ruvo::io::throwIOFormatException("TALB: wrong tag");
    uint32_t count = ruvo::io::readUInt32(in);
    // Everything is built in a separate map, so a format exception thrown part way through leaves
    // map untouched.
    Map fresh;
    for (uint32_t b = 0; b < count; ++b) {
        int32_t key = ruvo::io::readInt32(in);
        int32_t kind = ruvo::io::readInt32(in);
        bool exposed = ruvo::io::readByte(in) != 0;
        int32_t firstId = ruvo::io::readInt32(in);
        uint32_t n = ruvo::io::readUInt32(in);
        std::shared_ptr<Background> background;
        // Only kinds 0 and 1 are accepted.
        if (kind == 0)
            background = std::make_shared<BackgroundSingle>(exposed, firstId);
        else if (kind == 1)
            background = std::make_shared<BackgroundTile>(exposed, firstId);
        else
            ruvo::io::throwIOFormatException("TALB: unknown background kind");
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t tag = ruvo::io::readByte(in);
            double value = 0;
            if (tag == 0) {
                value = ruvo::io::readDouble(in);
            } else if (tag == 1) {
                std::string name = ruvo::io::readString(in, kMaxNameLength);
                int32_t id = -1;
                // An empty name reads back as -1, meaning no image. A non-empty name that cannot
                // be resolved is a format error.
                if (!name.empty()) {
                    id = resources.find ? resources.find(name) : -1;
                    if (id < 0)
                        ruvo::io::throwIOFormatException("TALB: unknown image resource");
                }
                value = id;
            } else {
                ruvo::io::throwIOFormatException("TALB: unknown value tag");
            }
            // Values beyond the kind's parameter count are consumed and dropped. Missing ones keep
            // their constructor defaults. Images are loaded only by a later applyAll.
            if (i < background->values.size()) {
                background->values[i] = value;
                background->pending[i] = true;
            }
        }
        // If a key repeats, the later background replaces the earlier one.
        fresh[key] = std::move(background);
    }
    map.swap(fresh);
}

}
