#pragma once

#include "audio/WaveReader.h"

#include <memory>
#include <string>

namespace ruvo::io {
class PosixFile;
}

namespace ruvo::dsound {

// One entry of a WAR sound archive, as stored (24 bytes).
struct WarEntry {
    uint32_t dataOffset { 0 };
    uint32_t dataSize { 0 };
    uint32_t loopStart { 0 };
    uint32_t loopEnd { 0 };
    int32_t loopCount { 0 };
    uint8_t codec { 0 }; // 0 PCM WAV, 1 compressed WAV, 2 Ogg Vorbis
    uint8_t flags { 0 }; // bit 0: stream the entry

    static constexpr size_t Size = 24;
    static constexpr uint8_t CodecPcm = 0;
    static constexpr uint8_t CodecCompressed = 1;
    static constexpr uint8_t CodecOgg = 2;
    static constexpr uint8_t FlagStream = 1;
};

// Reads entry `index` of the archive open in `file`: checks the magic "war ", finds the entry in
// the table (at table offset + 8 + index x stride, computed in 64 bits and checked against the
// file's size) and leaves the file at the entry's payload. False for any defect.
bool readWarEntry(io::PosixFile& file, int32_t index, WarEntry& entry);

// A sound of a WAR archive: decoding goes to a reader made for the entry's codec; the loop points,
// the loop count and whether to stream come from the entry.
class WarFileReader final : public WaveReader {
public:
    WarFileReader();
    ~WarFileReader() override;

    // False when already open, or when the archive, the entry or its payload is malformed.
    bool open(const std::u16string& path, int32_t index);

    void close() override;
    bool isOpen() const override;
    bool read(void* buffer, uint32_t bytes, uint32_t* bytesRead) override;
    bool seek(uint32_t frame) override;
    uint32_t tell() override;
    bool isEnd() const override;
    platform::PcmWaveFormat getFormat() const override;
    uint32_t getLength() const override;
    uint32_t getLoopStart() const override { return m_entry.loopStart; }
    // The entry's loop end when it lies after the loop start, else the length.
    uint32_t getLoopEnd() const override;
    int32_t getLoopCount() const override { return m_entry.loopCount; }
    bool isStreamed() const override { return (m_entry.flags & WarEntry::FlagStream) != 0; }
    // The inner reader's fault, or, found at open, a loop end that lies past the data: the data
    // has lost its end (or, for Ogg Vorbis, any page) to damage.
    const char* readFailure() const override;

    const WarEntry& entry() const { return m_entry; }

private:
    std::unique_ptr<WaveReader> m_inner;
    WarEntry m_entry;
};

}
