#pragma once

#include "platform/PcmWaveFormat.h"

#include <cstdint>

namespace ruvo::dsound {

// A source of PCM audio: reads bytes in the format getFormat describes, seeks by frame, and tells
// how the sound loops. Readers never throw; a failed open answers false and leaves them closed.
class WaveReader {
public:
    // Sounds longer than this many frames (three seconds at 44.1 kHz) are streamed.
    static constexpr uint32_t StreamThresholdFrames = 132300;

    virtual ~WaveReader();

    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Reads up to `bytes` bytes; `bytesRead` (when given) receives how many arrived. False only
    // when the reader is not open.
    virtual bool read(void* buffer, uint32_t bytes, uint32_t* bytesRead) = 0;
    virtual bool seek(uint32_t frame) = 0;
    virtual uint32_t tell() = 0;
    virtual bool isEnd() const = 0;
    virtual platform::PcmWaveFormat getFormat() const = 0;
    // Frames.
    virtual uint32_t getLength() const = 0;
    // The file readers loop nowhere: start 0, end = length, count 0. Archive entries say otherwise.
    virtual uint32_t getLoopStart() const { return 0; }
    virtual uint32_t getLoopEnd() const { return getLength(); }
    // 0 none, N jumps back, negative endless.
    virtual int32_t getLoopCount() const { return 0; }
    virtual bool isStreamed() const { return getLength() > StreamThresholdFrames; }

    // Why the last open failed, as a message id for whoever reports it (readers log nothing
    // themselves); null when the reader has no reason to give.
    const char* openFailure() const { return m_openFailure; }
    // The first fault met in the data since the reader opened, as a message id for whoever plays
    // it: a part that was skipped, or data that ends before its length. Null while the data is
    // whole. A fault that leaves nothing more to read also ends the reader (isEnd, and read
    // delivers nothing until a seek succeeds).
    virtual const char* readFailure() const { return m_readFailure; }

protected:
    // Keeps the first fault.
    void noteReadFailure(const char* id)
    {
        if (!m_readFailure)
            m_readFailure = id;
    }

    const char* m_openFailure { nullptr };
    const char* m_readFailure { nullptr };
};

}
