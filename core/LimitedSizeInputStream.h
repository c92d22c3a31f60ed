#pragma once

#include "core/InputStream.h"

#include <memory>

namespace ruvo::io {

// Lets at most `limit` bytes of an inner stream through, from its current position (a member of
// an archive). Keeps the inner stream alive.
class LimitedSizeInputStream : public InputStream {
public:
    LimitedSizeInputStream(std::shared_ptr<InputStream> inner, uint64_t limit);

    size_t read(void* buffer, size_t n) override;
    int readByte() override;
    int64_t skip(int64_t n) override;
    // Closes the inner stream.
    void close() override;

    uint64_t remaining() const { return m_remaining; }

private:
    std::shared_ptr<InputStream> m_inner;
    uint64_t m_remaining { 0 };
};

}
