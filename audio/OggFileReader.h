#pragma once

#include "audio/WaveReader.h"
#include "core/PosixFile.h"

#include <memory>
#include <string>

namespace ruvo::dsound {

// The bytes of one Ogg stream: a whole file (base 0) or a span of an archive. The decoder sees
// positions relative to the base and can never reach outside base .. base + size.
struct OggFileSource {
    io::PosixFile file;
    int64_t base { 0 };
    int64_t size { 0 };
    int64_t position { 0 };
};

// 16-bit PCM decoded from an Ogg Vorbis stream.
class OggFileReader final : public WaveReader {
public:
    OggFileReader();
    ~OggFileReader() override;

    // False when already open or when the file is not a seekable Ogg Vorbis stream.
    bool open(const std::u16string& path);
    // Decodes the stream of the source, which the reader takes over; false (closing the file) when
    // the bytes are not a seekable Ogg Vorbis stream.
    bool attach(OggFileSource source);

    void close() override;
    bool isOpen() const override;
    bool read(void* buffer, uint32_t bytes, uint32_t* bytesRead) override;
    bool seek(uint32_t frame) override;
    uint32_t tell() override;
    bool isEnd() const override { return m_end; }
    platform::PcmWaveFormat getFormat() const override { return m_format; }
    uint32_t getLength() const override { return m_length; }

private:
    struct Decoder;

    std::unique_ptr<OggFileSource> m_source;
    std::unique_ptr<Decoder> m_decoder;
    platform::PcmWaveFormat m_format;
    uint32_t m_length { 0 };
    bool m_end { false };
    // The decoder met a fault it cannot pass: nothing more is read.
    bool m_broken { false };
};

}
