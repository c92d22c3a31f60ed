#pragma once

#include <cstdint>

namespace tyr {

class Decoder;

// Told when the decoder stops. Reason 1: the end of the code was reached; reason 0: a command
// ended decoding; other callers of Decoder::stop pass their own reasons.
class DecoderListener {
public:
    virtual ~DecoderListener() = default;

    virtual void stopped(Decoder& decoder, int32_t reason) = 0;
};

}
