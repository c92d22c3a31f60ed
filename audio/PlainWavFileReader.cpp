/*
 * Reads raw PCM, without decoding, from a RIFF WAVE file or from a given byte span of an open
 * file. open parses the header through readRiffWave and passes the file to attach. attach clamps
 * the span to the file and seeks to its first byte. read, seek and tell then keep m_left, the
 * bytes still unread in the span, in step with the file position. A frame is blockAlign bytes, so
 * frames and bytes convert by multiplying or dividing by it.
 */
#include "audio/PlainWavFileReader.h"

#include "audio/RiffWave.h"
#include "core/IOException.h"
#include "platform/MessageId.h"

#include <algorithm>

namespace ruvo::dsound {

PlainWavFileReader::~PlainWavFileReader() = default;

bool PlainWavFileReader::open(const std::u16string& path)
{
    if (isOpen())
        return false;
    io::PosixFile file;
    try {
        file.open(path, io::PosixFile::ModeRead | io::PosixFile::ModeOpenExisting, io::PosixFile::ShareRead);
        if (!file.isOpen())
            return false;
        RiffWaveLayout layout;
        // Asks for exactly the PCM format struct's size of the fmt chunk, so a shorter fmt chunk
        // fails here.
        if (!readRiffWave(file, platform::PcmWaveFormat::Size, layout))
            return false;
        const platform::PcmWaveFormat format = platform::PcmWaveFormat::fromBytes(layout.format.data());
        // Only the PCM tag passes; every other format tag is refused.
        if (format.formatTag != platform::PcmWaveFormat::TagPcm)
            return false;
        return attach(std::move(file), format, layout.dataOffset, layout.dataSize);
    } catch (const io::IOException&) {
        return false;
    }
}

bool PlainWavFileReader::attach(io::PosixFile file, const platform::PcmWaveFormat& format, uint64_t dataOffset, uint32_t size)
{
    // blockAlign is the frame size that every frame-to-byte conversion uses, so a zero is refused
    // here.
    if (isOpen() || !file.isOpen() || format.blockAlign == 0)
        return false;
    try {
        // A span claiming more than the file holds is cut: offset 44 with size 1000 in a 500-byte
        // file gives 456.
        size = clampToFile(file, dataOffset, size);
        file.seek(static_cast<int64_t>(dataOffset), 0);
    } catch (const io::IOException&) {
        return false;
    }
    // Members change only after every step that can fail has passed, so a failed attach leaves the
    // reader's state untouched.
    m_file = std::move(file);
    m_format = format;
    m_dataOffset = dataOffset;
    m_dataSize = size;
    m_left = size;
    m_readFailure = nullptr;
    return true;
}

void PlainWavFileReader::close()
{
    m_file.close();
    m_left = 0;
}

bool PlainWavFileReader::read(void* buffer, uint32_t bytes, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!isOpen())
        return false;
    // Reads stop at the end of the span even where the file goes on: with 20 bytes left and 4096
    // asked, 20 are read.
    const uint32_t want = std::min(m_left, bytes);
    size_t got = 0;
    try {
        got = m_file.readSome(buffer, want);
    } catch (const io::IOException&) {
        got = 0;
    }
    // The data was all there at open: the file has shrunk or fails to read.
    if (got < want)
        noteReadFailure(messageId("the file could not be read to its end."));
    // Only the bytes actually read are counted, so the next call tries the rest again. read still
    // returns true; the shortfall is reported only through noteReadFailure.
    m_left -= static_cast<uint32_t>(got);
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(got);
    return true;
}

bool PlainWavFileReader::seek(uint32_t frame)
{
    if (!isOpen())
        return false;
    const uint64_t byte = uint64_t { frame } * m_format.blockAlign;
    // A seek exactly to the end is allowed and leaves nothing to read; a seek past it fails
    // without moving.
    if (byte > m_dataSize)
        return false;
    try {
        m_file.seek(static_cast<int64_t>(m_dataOffset + byte), 0);
    } catch (const io::IOException&) {
        return false;
    }
    m_left = m_dataSize - static_cast<uint32_t>(byte);
    return true;
}

uint32_t PlainWavFileReader::tell()
{
    // Gives the frames consumed: block 4, size 400 and 100 left gives 75.
    return m_format.blockAlign == 0 ? 0 : (m_dataSize - m_left) / m_format.blockAlign;
}

uint32_t PlainWavFileReader::getLength() const
{
    return m_format.blockAlign == 0 ? 0 : m_dataSize / m_format.blockAlign;
}

}
