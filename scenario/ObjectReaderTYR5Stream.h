#pragma once

#include <cstdint>

namespace ruvo::io {
class InputStream;
}

namespace tyr {

class VyrReader;

// Binds an object reader to its byte stream and to the loaded scenario, which places saved code
// addresses in the current code.
class ObjectReaderTYR5Stream {
public:
    ObjectReaderTYR5Stream(ruvo::io::InputStream& stream, const VyrReader& scenario)
        : m_stream(stream), m_scenario(scenario) {}

    ruvo::io::InputStream& stream() const { return m_stream; }
    // A code position as readCodePosition gives it (-1 for none).
    int32_t readCodeAddress() const;

private:
    ruvo::io::InputStream& m_stream;
    const VyrReader& m_scenario;
};

}
