#pragma once

#include "audio/WaveReader.h"
#include "core/PosixFile.h"

#include <string>

namespace ruvo::dsound {

// PCM samples from a RIFF WAVE file (format tag 1), or from a span of any open file.
class PlainWavFileReader final : public WaveReader {
public:
    PlainWavFileReader() = default;
    ~PlainWavFileReader() override;

    // False when already open, when the file is not a RIFF WAVE with PCM data and a data chunk,
    // or when its block align is 0.
    bool open(const std::u16string& path);
    // Reads PCM in `format` from `size` bytes at `dataOffset` of an open file, which the reader
    // takes over (and closes on failure). False when the block align is 0.
    bool attach(io::PosixFile file, const platform::PcmWaveFormat& format, uint64_t dataOffset, uint32_t size);

    void close() override;
    bool isOpen() const override { return m_file.isOpen(); }
    bool read(void* buffer, uint32_t bytes, uint32_t* bytesRead) override;
    bool seek(uint32_t frame) override;
    uint32_t tell() override;
    bool isEnd() const override { return isOpen() && m_left == 0; }
    platform::PcmWaveFormat getFormat() const override { return m_format; }
    uint32_t getLength() const override;

private:
    io::PosixFile m_file;
    uint64_t m_dataOffset { 0 };
    uint32_t m_dataSize { 0 };
    uint32_t m_left { 0 };
    platform::PcmWaveFormat m_format;
};

}
