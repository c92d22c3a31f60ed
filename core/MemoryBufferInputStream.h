#pragma once

#include "core/MemoryInputStream.h"

#include <vector>

namespace ruvo::io {

// Takes exactly n bytes from another stream into a buffer of its own, then reads them as a
// MemoryInputStream. Fewer than n bytes throw IOFormatException; the buffer grows with the bytes
// that really arrive, so a damaged count cannot make it allocate much more than the data.
class MemoryBufferInputStream : public MemoryInputStream {
public:
    MemoryBufferInputStream(InputStream& source, size_t n);

    const uint8_t* data() const { return m_buffer.data(); }
    size_t size() const { return m_buffer.size(); }

private:
    std::vector<uint8_t> m_buffer;
};

}
