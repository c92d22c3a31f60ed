#pragma once

#include "audio/WaveReader.h"
#include "core/PosixFile.h"

#include <memory>
#include <string>
#include <vector>

namespace ruvo::platform {
class AcmStream;
}

namespace ruvo::dsound {

// 16-bit PCM decoded from a compressed RIFF WAVE file (IMA or Microsoft ADPCM, A-law, µ-law), or
// from compressed data in any open file. The data is decoded in chunks of whole source blocks
// of just over 16 KiB.
class AcmWavFileReader final : public WaveReader {
public:
    AcmWavFileReader();
    ~AcmWavFileReader() override;

    // False when already open, when the file is not a RIFF WAVE with a non-empty fmt chunk and a
    // data chunk, or when the data cannot be decoded.
    bool open(const std::u16string& path);
    // Decodes `size` bytes at `dataOffset` of an open file, which the reader takes over, described
    // by `format` (a whole fmt chunk). False, closing the file, when the format cannot be decoded
    // or its block align or average bytes per second is 0.
    bool attach(io::PosixFile file, const std::vector<uint8_t>& format, uint64_t dataOffset, uint32_t size);

    void close() override;
    bool isOpen() const override { return m_file.isOpen(); }
    bool read(void* buffer, uint32_t bytes, uint32_t* bytesRead) override;
    // Starts decoding afresh at the compressed block that holds the frame.
    bool seek(uint32_t frame) override;
    uint32_t tell() override;
    bool isEnd() const override { return m_end; }
    platform::PcmWaveFormat getFormat() const override { return m_destination; }
    uint32_t getLength() const override { return m_length; }

    // Bytes of compressed data decoded at once.
    uint32_t inputChunkSize() const { return static_cast<uint32_t>(m_input.size()); }

private:
    bool convertChunk();
    void resetBuffers();

    io::PosixFile m_file;
    uint64_t m_dataOffset { 0 };
    uint32_t m_dataSize { 0 };
    uint32_t m_compressedLeft { 0 };
    uint32_t m_length { 0 };
    uint64_t m_outputPosition { 0 };
    bool m_end { false };
    std::unique_ptr<platform::AcmStream> m_stream;
    std::vector<uint8_t> m_sourceFormat;
    platform::PcmWaveFormat m_source;
    platform::PcmWaveFormat m_destination;
    std::vector<uint8_t> m_input;
    size_t m_held { 0 };
    std::vector<uint8_t> m_output;
    size_t m_readOffset { 0 };
    size_t m_available { 0 };
};

}
