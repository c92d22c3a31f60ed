/*
 * Decodes compressed WAVE data to PCM. Compressed bytes are pulled from the file into m_input,
 * converted through an AcmStream into m_output, and copied from there to the caller. open parses
 * the RIFF layout and hands over to attach, which sizes both buffers, computes the length and
 * resets the position. read refills and converts a chunk whenever the decoded bytes run out. seek
 * opens a fresh stream and restarts at a block boundary, so no decoder state carries over from
 * before the seek.
 */
#include "audio/AcmWavFileReader.h"

#include "audio/RiffWave.h"
#include "core/IOException.h"
#include "platform/AcmStream.h"
#include "platform/MessageId.h"

#include <algorithm>
#include <cstring>

namespace ruvo::dsound {

AcmWavFileReader::AcmWavFileReader() = default;

AcmWavFileReader::~AcmWavFileReader() = default;

bool AcmWavFileReader::open(const std::u16string& path)
{
    // A reader that is already open refuses to open another file.
    if (isOpen())
        return false;
    try {
        io::PosixFile file;
        file.open(path, io::PosixFile::ModeRead | io::PosixFile::ModeOpenExisting, io::PosixFile::ShareRead);
        if (!file.isOpen())
            return false;
        RiffWaveLayout layout;
        if (!readRiffWave(file, 0, layout))
            return false;
        return attach(std::move(file), layout.format, layout.dataOffset, layout.dataSize);
    } catch (const io::IOException&) {
        return false;
    }
}

bool AcmWavFileReader::attach(io::PosixFile file, const std::vector<uint8_t>& format, uint64_t dataOffset, uint32_t size)
{
    // fromBytes needs at least a PCM format header's worth of bytes.
    if (isOpen() || !file.isOpen() || format.size() < platform::PcmWaveFormat::Size)
        return false;
    const platform::PcmWaveFormat source = platform::PcmWaveFormat::fromBytes(format.data());
    // Lengths and seeks divide by these.
    if (source.blockAlign == 0 || source.avgBytesPerSec == 0 || source.samplesPerSec == 0)
        return false;
    platform::PcmWaveFormat destination;
    // The PCM format to decode to is asked of the codec rather than chosen here.
    if (!platform::AcmStream::suggestPcm(format.data(), format.size(), destination))
        return false;
    std::unique_ptr<platform::AcmStream> stream = platform::AcmStream::open(format.data(), format.size(), destination);
    if (!stream)
        return false;
    try {
        // Every size used below, for the length, m_dataSize and m_compressedLeft, is the one
        // returned by clampToFile.
        size = clampToFile(file, dataOffset, size);
        file.seek(static_cast<int64_t>(dataOffset), 0);
    } catch (const io::IOException&) {
        return false;
    }
    // The first multiple of the block align above 16383 bytes.
    const size_t inputChunk = size_t { source.blockAlign } * (0x3FFF / source.blockAlign + 1);
    m_input.assign(inputChunk, 0);
    // The output buffer holds everything one full input chunk can decode to.
    m_output.assign(stream->outputSize(inputChunk), 0);
    // The length the header promises, but never more than the data can decode to (a header may lie).
    const uint64_t promised = uint64_t { size } * source.samplesPerSec / source.avgBytesPerSec;
    const uint64_t possible = stream->outputSize(size) / destination.blockAlign;
    m_length = static_cast<uint32_t>(std::min({ promised, possible, uint64_t { UINT32_MAX } }));
    // Members change only after every check has passed, so a failed attach leaves the reader
    // closed as it was.
    m_file = std::move(file);
    m_stream = std::move(stream);
    m_sourceFormat = format;
    m_source = source;
    m_destination = destination;
    m_dataOffset = dataOffset;
    m_dataSize = size;
    m_compressedLeft = size;
    m_outputPosition = 0;
    m_end = false;
    m_readFailure = nullptr;
    resetBuffers();
    return true;
}

void AcmWavFileReader::resetBuffers()
{
    m_held = 0;
    m_readOffset = 0;
    m_available = 0;
}

void AcmWavFileReader::close()
{
    m_stream.reset();
    m_file.close();
    resetBuffers();
}

bool AcmWavFileReader::convertChunk()
{
    if (m_held == 0)
        return false;
    // Full chunks decode whole blocks only; the last, shorter one decodes what it has.
    const bool wholeBlocks = m_held == m_input.size();
    size_t consumed = 0;
    size_t produced = 0;
    // consumed can be less than m_held when the tail is not a whole block; that tail is kept for
    // the next call.
    m_stream->convert(m_input.data(), m_held, m_output.data(), m_output.size(), wholeBlocks, consumed, produced);
    // When nothing is produced the buffers stay as they were, and read takes that as the end of
    // decoding.
    if (produced == 0)
        return false;
    m_available = produced;
    m_readOffset = 0;
    // The unconsumed tail moves to the front so that the next file read appends after it.
    std::memmove(m_input.data(), m_input.data() + consumed, m_held - consumed);
    m_held -= consumed;
    return true;
}

bool AcmWavFileReader::read(void* buffer, uint32_t bytes, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!isOpen())
        return false;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t copied = 0;
    while (copied < bytes) {
        if (m_available == 0) {
            // Reads no more than what is left of the data and what fits after the bytes still
            // held.
            const size_t want = std::min<size_t>(m_compressedLeft, m_input.size() - m_held);
            size_t got = 0;
            try {
                // When want is 0 the file is not touched, but convertChunk still runs so that held
                // bytes at the end are flushed.
                got = want == 0 ? 0 : m_file.readSome(m_input.data() + m_held, want);
            } catch (const io::IOException&) {
                got = 0;
            }
            // A file that delivers less than it promised has ended (the data was all there at
            // open: the file has shrunk or fails to read).
            if (got < want)
                noteReadFailure(messageId("the file could not be read to its end."));
            // A short read gives up the rest of the data, so later calls only drain what is
            // already held.
            m_compressedLeft = got < want ? 0 : m_compressedLeft - static_cast<uint32_t>(got);
            m_held += got;
            convertChunk();
            // With nothing decodable left, the loop stops with fewer bytes than asked.
            if (m_available == 0)
                break;
        }
        const size_t n = std::min<size_t>(m_available, bytes - copied);
        std::memcpy(out + copied, m_output.data() + m_readOffset, n);
        m_readOffset += n;
        m_available -= n;
        m_outputPosition += n;
        copied += static_cast<uint32_t>(n);
    }
    // The end is flagged on a short read, or when every compressed and decoded byte has been used.
    // The latter can happen on the very call that delivered the last bytes.
    if (copied < bytes || (m_compressedLeft == 0 && m_held == 0 && m_available == 0))
        m_end = true;
    if (bytesRead)
        *bytesRead = copied;
    // Returns true even when nothing was copied; callers learn of the end from bytesRead and
    // isEnd.
    return true;
}

bool AcmWavFileReader::seek(uint32_t frame)
{
    if (!isOpen() || frame > m_length)
        return false;
    // The new stream is opened before anything changes, so a failed open leaves the reader where
    // it was.
    std::unique_ptr<platform::AcmStream> stream = platform::AcmStream::open(m_sourceFormat.data(), m_sourceFormat.size(), m_destination);
    if (!stream)
        return false;
    // Example: frame 22050 at 11100 bytes and 22050 samples per second gives byte 11100. With a
    // block align of 1024 that rounds down to 10240, the start of the block holding the frame.
    uint64_t offset = uint64_t { frame } * m_source.avgBytesPerSec / m_source.samplesPerSec;
    offset -= offset % m_source.blockAlign;
    offset = std::min<uint64_t>(offset, m_dataSize);
    try {
        m_file.seek(static_cast<int64_t>(m_dataOffset + offset), 0);
    } catch (const io::IOException&) {
        return false;
    }
    m_compressedLeft = m_dataSize - static_cast<uint32_t>(offset);
    // The position reports the requested frame, although decoding restarts at the start of its
    // block.
    m_outputPosition = uint64_t { frame } * m_destination.blockAlign;
    m_end = false;
    resetBuffers();
    m_stream = std::move(stream);
    return true;
}

uint32_t AcmWavFileReader::tell()
{
    // A destination block align of 0 gives frame 0 instead of dividing by zero.
    return m_destination.blockAlign == 0 ? 0 : static_cast<uint32_t>(m_outputPosition / m_destination.blockAlign);
}

}
