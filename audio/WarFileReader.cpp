/*
 * Opens one entry of a WAR archive and passes every WaveReader call on to an inner reader chosen
 * by the entry's codec. readWarEntry checks the header, finds the entry's record in the table,
 * decodes it little-endian and leaves the file at the payload. For PCM and compressed WAV entries,
 * readWavPayload then reads the length fields and format bytes, and the file is moved into the new
 * inner reader. The entry supplies the loop points, the loop count and the stream flag. A fault
 * found while opening is held in m_readFailure and takes precedence over the inner reader's own
 * faults.
 */
#include "audio/WarFileReader.h"

#include "audio/AcmWavFileReader.h"
#include "audio/OggFileReader.h"
#include "audio/PlainWavFileReader.h"
#include "core/IOException.h"
#include "core/LittleEndian.h"
#include "core/PosixFile.h"
#include "platform/MessageId.h"

#include <cstring>
#include <vector>

namespace ruvo::dsound {

using core::loadLe32;

namespace {

// readSome may return fewer bytes than asked, so any short read, such as one at the end of the
// file, counts as a failure.
bool readExactly(io::PosixFile& file, void* buffer, size_t n)
{
    return file.readSome(buffer, n) == n;
}

// The format and sample lengths and the format bytes of a WAV payload; the file is left at the
// samples. A format must hold at least the 16-byte PCM description.
bool readWavPayload(io::PosixFile& file, const WarEntry& entry, std::vector<uint8_t>& format, uint64_t& dataOffset, uint32_t& dataSize)
{
    // The payload starts with two little-endian 32-bit fields, the format length and then the data
    // length.
    uint8_t lengths[8];
    if (!readExactly(file, lengths, 4) || !readExactly(file, lengths + 4, 4))
        return false;
    const uint32_t formatLength = loadLe32(lengths);
    dataSize = loadLe32(lengths + 4);
    const int64_t fileSize = file.size();
    // The sum is done in 64 bits so a huge format length cannot wrap around and pass the check;
    // for example, dataOffset 100 with formatLength 16 needs a file of at least 124 bytes.
    if (formatLength < platform::PcmWaveFormat::Size || uint64_t { entry.dataOffset } + 8 + formatLength > static_cast<uint64_t>(fileSize))
        return false;
    format.resize(formatLength);
    if (!readExactly(file, format.data(), formatLength))
        return false;
    // The samples follow the 8 length bytes and the format bytes.
    dataOffset = uint64_t { entry.dataOffset } + 8 + formatLength;
    return true;
}

}

bool readWarEntry(io::PosixFile& file, int32_t index, WarEntry& entry)
{
    try {
        uint8_t head[16];
        // Header layout: the magic at byte 0, the table offset at 4, the entry count at 8 and the
        // stride at 12.
        file.seek(0, 0);
        if (!readExactly(file, head, 4) || std::memcmp(head, "war ", 4) != 0)
            return false;
        if (!readExactly(file, head + 4, 4) || !readExactly(file, head + 8, 8))
            return false;
        const uint32_t table = loadLe32(head + 4);
        const uint32_t count = loadLe32(head + 8);
        const uint32_t stride = loadLe32(head + 12);
        // A negative or out-of-range index is rejected before it is used in the offset arithmetic.
        if (index < 0 || static_cast<uint32_t>(index) >= count)
            return false;
        // For example, table 64, stride 24 and index 2 give 64 + 8 + 48 = 120, so the record must
        // end by byte 144.
        const uint64_t at = uint64_t { table } + 8 + uint64_t { static_cast<uint32_t>(index) } * stride;
        if (at + WarEntry::Size > static_cast<uint64_t>(file.size()))
            return false;
        uint8_t raw[WarEntry::Size];
        file.seek(static_cast<int64_t>(at), 0);
        if (!readExactly(file, raw, sizeof raw))
            return false;
        WarEntry e;
        e.dataOffset = loadLe32(raw);
        e.dataSize = loadLe32(raw + 4);
        e.loopStart = loadLe32(raw + 8);
        e.loopEnd = loadLe32(raw + 12);
        e.loopCount = static_cast<int32_t>(loadLe32(raw + 16));
        e.codec = raw[20];
        e.flags = raw[21];
        if (e.dataOffset > static_cast<uint64_t>(file.size()))
            return false;
        // readWavPayload reads its length fields from the current position, so the file must be
        // left at the payload here.
        file.seek(e.dataOffset, 0);
        entry = e;
        return true;
    } catch (const io::IOException&) {
        return false;
    }
}

WarFileReader::WarFileReader() = default;

WarFileReader::~WarFileReader() = default;

bool WarFileReader::open(const std::u16string& path, int32_t index)
{
    // A reader that is already open must be closed before it can open another entry.
    if (isOpen())
        return false;
    // Cleared so that openFailure only gives a reason from this attempt.
    m_openFailure = nullptr;
    try {
        io::PosixFile file;
        file.open(path, io::PosixFile::ModeRead | io::PosixFile::ModeOpenExisting, io::PosixFile::ShareRead);
        if (!file.isOpen())
            return false;
        WarEntry entry;
        if (!readWarEntry(file, index, entry))
            return false;
        std::vector<uint8_t> format;
        uint64_t dataOffset = 0;
        uint32_t dataSize = 0;
        switch (entry.codec) {
        case WarEntry::CodecPcm: {
            if (!readWavPayload(file, entry, format, dataOffset, dataSize))
                return false;
            auto reader = std::make_unique<PlainWavFileReader>();
            // The PCM reader gets the parsed 16-byte description, while the compressed reader at
            // 254 gets the raw format bytes.
            if (!reader->attach(std::move(file), platform::PcmWaveFormat::fromBytes(format.data()), dataOffset, dataSize))
                return false;
            m_inner = std::move(reader);
            break;
        }
        case WarEntry::CodecCompressed: {
            if (!readWavPayload(file, entry, format, dataOffset, dataSize))
                return false;
            auto reader = std::make_unique<AcmWavFileReader>();
            if (!reader->attach(std::move(file), format, dataOffset, dataSize))
                return false;
            m_inner = std::move(reader);
            break;
        }
        case WarEntry::CodecOgg: {
            // An Ogg entry has no WAV header, so the inner reader gets the entry's whole payload
            // range instead.
            OggFileSource source;
            source.file = std::move(file);
            source.base = entry.dataOffset;
            source.size = entry.dataSize;
            auto reader = std::make_unique<OggFileReader>();
            if (!reader->attach(std::move(source))) {
                // Only this path records a reason; the other failures leave m_openFailure null.
                m_openFailure = reader->openFailure();
                return false;
            }
            m_inner = std::move(reader);
            break;
        }
        default:
            return false;
        }
        m_entry = entry;
        // Reset so that a fault from an earlier open does not carry over.
        m_readFailure = nullptr;
        // PCM and Ogg Vorbis lengths are exact (a compressed length is an estimate): an entry
        // whose loop end lies past them was written for data that is no longer all there.
        if (entry.codec != WarEntry::CodecCompressed && entry.loopEnd > entry.loopStart && entry.loopEnd > m_inner->getLength())
            noteReadFailure(messageId("the sound data is shorter than the loop end its archive entry names; part of it is missing."));
        return true;
    } catch (const io::IOException&) {
        // Drops any inner reader so that isOpen answers false after the exception.
        m_inner.reset();
        return false;
    }
}

void WarFileReader::close()
{
    // m_entry stays as it was, so the loop getters keep giving the last entry's values after
    // close.
    m_inner.reset();
}

bool WarFileReader::isOpen() const
{
    return m_inner && m_inner->isOpen();
}

bool WarFileReader::read(void* buffer, uint32_t bytes, uint32_t* bytesRead)
{
    // Without an inner reader, it reports zero bytes and returns false, as the base contract
    // requires for a reader that is not open.
    if (!m_inner) {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return m_inner->read(buffer, bytes, bytesRead);
}

bool WarFileReader::seek(uint32_t frame)
{
    return m_inner && m_inner->seek(frame);
}

uint32_t WarFileReader::tell()
{
    return m_inner ? m_inner->tell() : 0;
}

bool WarFileReader::isEnd() const
{
    // A reader with no inner reader counts as finished.
    return m_inner ? m_inner->isEnd() : true;
}

platform::PcmWaveFormat WarFileReader::getFormat() const
{
    return m_inner ? m_inner->getFormat() : platform::PcmWaveFormat {};
}

uint32_t WarFileReader::getLength() const
{
    return m_inner ? m_inner->getLength() : 0;
}

const char* WarFileReader::readFailure() const
{
    // A fault found at open wins over any fault the inner reader meets later.
    if (m_readFailure)
        return m_readFailure;
    return m_inner ? m_inner->readFailure() : nullptr;
}

uint32_t WarFileReader::getLoopEnd() const
{
    // For example, loop start 1000 with loop end 0, or with loop end 1000, falls back to the
    // length.
    return m_entry.loopEnd > m_entry.loopStart ? m_entry.loopEnd : getLength();
}

}
