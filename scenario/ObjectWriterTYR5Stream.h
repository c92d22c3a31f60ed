#pragma once

#include <cstdint>

namespace ruvo::io {
class OutputStream;
}

namespace tyr {

class VyrReader;

// Binds an object writer to its byte stream and to the loaded scenario, against which code
// addresses are saved as relocatable code positions.
class ObjectWriterTYR5Stream {
public:
    ObjectWriterTYR5Stream(ruvo::io::OutputStream& stream, const VyrReader& scenario)
        : m_stream(stream), m_scenario(scenario) {}

    ruvo::io::OutputStream& stream() const { return m_stream; }
    void writeCodeAddress(int32_t offset) const;

private:
    ruvo::io::OutputStream& m_stream;
    const VyrReader& m_scenario;
};

}
