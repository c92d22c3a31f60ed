#include "layers/kinds/LayerRecords.h"

#include "core/AnimationTargetElement.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"
#include "layers/LayerAttributes.h"

#include <cstring>

namespace tyr {

namespace A = LayerAttr;

void writeLayerRecordHead(ruvo::io::OutputStream& stream, const char (&tag)[4], uint32_t version)
{
    stream.write(tag, sizeof tag);
    ruvo::io::writeUInt32(stream, version);
}

bool readLayerRecordHead(ruvo::io::InputStream& stream, const char (&tag)[4], uint32_t version)
{
    char read[4];
    ruvo::io::readFully(stream, read, sizeof read);
    const uint32_t readVersion = ruvo::io::readUInt32(stream);
    return std::memcmp(read, tag, sizeof read) == 0 && readVersion == version;
}

void writeAttributeRecord(ruvo::io::OutputStream& stream, const char (&tag)[4], uint32_t version,
    ruvo::animation::AnimationTargetElement& layer, int count)
{
    writeLayerRecordHead(stream, tag, version);
    for (int id = 0; id < count; ++id)
        ruvo::io::writeDouble(stream, layer.get(id));
}

bool readAttributeRecord(ruvo::io::InputStream& stream, const char (&tag)[4], uint32_t version,
    ruvo::animation::AnimationTargetElement& layer, int count)
{
    if (!readLayerRecordHead(stream, tag, version))
        return false;
    for (int id = 0; id < count; ++id)
        layer.set(id, ruvo::io::readDouble(stream));
    layer.apply();
    return true;
}

bool ScaledRectValues::get(int id, double& value) const
{
    switch (id) {
    case A::Image:
    case A::HitImage: value = -1; break;
    case A::BlendMode: value = blendMode; break;
    case A::Opacity: value = opacity / 255.0; break;
    case A::SX: value = scaleX; break;
    case A::SY: value = scaleY; break;
    case A::SOX: value = scaleOriginX; break;
    case A::SOY: value = scaleOriginY; break;
    case Width: value = width; break;
    case Height: value = height; break;
    default: return false;
    }
    return true;
}

ScaledRectValues::Changes ScaledRectValues::apply(const std::function<bool(int)>& pending,
    const std::function<double(int)>& value)
{
    Changes changes;
    if (pending(A::BlendMode)) {
        blendMode = floorValue(value(A::BlendMode));
        changes.repaint = true;
    }
    if (pending(A::Opacity)) {
        opacity = fractionTo255(value(A::Opacity));
        changes.repaint = true;
    }
    auto storeDouble = [&](int id, double& field) {
        if (pending(id) && !(field == value(id))) {
            field = value(id);
            changes.geometry = true;
        }
    };
    auto storeInt = [&](int id, auto& field) {
        if (!pending(id))
            return;
        auto v = static_cast<std::remove_reference_t<decltype(field)>>(floorValue(value(id)));
        if (v != field) {
            field = v;
            changes.geometry = true;
        }
    };
    storeDouble(A::SX, scaleX);
    storeDouble(A::SY, scaleY);
    storeInt(A::SOX, scaleOriginX);
    storeInt(A::SOY, scaleOriginY);
    storeInt(Width, width);
    storeInt(Height, height);
    return changes;
}

ruvo::imagecompo::Rect ScaledRectValues::rect() const
{
    int32_t x = scaleOriginX - truncateValue(scaleOriginX * scaleX);
    int32_t y = scaleOriginY - truncateValue(scaleOriginY * scaleY);
    int32_t w = truncateValue(double(width) * scaleX);
    int32_t h = truncateValue(double(height) * scaleY);
    return { x, y, w < 0 ? 0 : w, h < 0 ? 0 : h };
}

}
