/*
 * Writes and reads layer records. A record starts with a head of four tag bytes and a uint32
 * version; attribute records follow it with the doubles of ids 0 to count - 1, in order.
 */
#include "layers/kinds/LayerRecords.h"

#include "core/AnimationTargetElement.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <cstring>

namespace tyr {

void writeLayerRecordHead(ruvo::io::OutputStream& stream, const char (&tag)[4], uint32_t version)
{
    stream.write(tag, sizeof tag);
    ruvo::io::writeUInt32(stream, version);
}

bool readLayerRecordHead(ruvo::io::InputStream& stream, const char (&tag)[4], uint32_t version)
{
    char read[4];
    // The tag and version are both read before comparing, so a mismatching head still consumes all
    // eight bytes.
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
    // On a mismatch, returns false without touching the layer.
    if (!readLayerRecordHead(stream, tag, version))
        return false;
    for (int id = 0; id < count; ++id)
        layer.set(id, ruvo::io::readDouble(stream));
    // The values are set one by one and applied once at the end.
    layer.apply();
    return true;
}

}
