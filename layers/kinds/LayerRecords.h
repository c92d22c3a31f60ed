#pragma once

#include "layers/ManagedLayer.h"

#include <cstdint>
#include <memory>

namespace ruvo::animation {
class AnimationTargetElement;
}

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

// The head of a layer kind's saved record: its four-byte tag and a u32 version.
void writeLayerRecordHead(ruvo::io::OutputStream& stream, const char (&tag)[4], uint32_t version);
// Reads a head; true when its tag and version are the expected ones (both are read either way).
// ruvo::io::IOFormatException when the stream ends first.
bool readLayerRecordHead(ruvo::io::InputStream& stream, const char (&tag)[4], uint32_t version);

// The record of the layer kinds that save nothing but their attribute values: the head, then get of
// ids 0 to count - 1 as f64.
void writeAttributeRecord(ruvo::io::OutputStream& stream, const char (&tag)[4], uint32_t version,
    ruvo::animation::AnimationTargetElement& layer, int count);
// Reads such a record into the layer (set of ids 0 to count - 1, then apply). False, having read only
// the head, for another tag or version; ruvo::io::IOFormatException when the record is short.
bool readAttributeRecord(ruvo::io::InputStream& stream, const char (&tag)[4], uint32_t version,
    ruvo::animation::AnimationTargetElement& layer, int count);

// The factory of a layer kind T saved as an attribute record, known to the layer manager by
// T::kTypeName. T is made with makeComponentLayer and reads its record with loadRecord.
template<typename T>
class AttributeRecordLayerType : public ManagedLayerType {
public:
    std::shared_ptr<ManagedLayer> create() override { return makeComponentLayer<T>(); }
    // Null for a record with a foreign tag or version; ruvo::io::IOFormatException when it is short.
    std::shared_ptr<ManagedLayer> createFromStream(ruvo::io::InputStream& stream) override
    {
        std::shared_ptr<T> layer = makeComponentLayer<T>();
        if (!layer->loadRecord(stream))
            return nullptr;
        return layer;
    }
    const char* getTypeName() const override { return T::kTypeName; }
};

}
