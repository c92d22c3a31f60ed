#include "audio/OggFileReader.h"

#include "core/IOException.h"
#include "platform/MessageId.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>

namespace ruvo::dsound {

struct OggFileReader::Decoder {
    OggVorbis_File file {};
};

namespace {

size_t readCallback(void* buffer, size_t size, size_t count, void* datasource)
{
    auto* source = static_cast<OggFileSource*>(datasource);
    if (size == 0 || !source->file.isOpen())
        return 0;
    uint64_t bytes = uint64_t { size } * count;
    const int64_t left = source->size - source->position;
    if (left <= 0)
        return 0;
    bytes = std::min<uint64_t>(bytes, static_cast<uint64_t>(left));
    size_t got;
    try {
        got = source->file.readAt(source->base + source->position, buffer, size_t(bytes));
    } catch (const io::IOException&) {
        // The decoder takes a short read as the end of the stream.
        return 0;
    }
    source->position += int64_t(got);
    return got / size;
}

int seekCallback(void* datasource, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<OggFileSource*>(datasource);
    int64_t target;
    switch (whence) {
    case SEEK_SET:
        target = 0;
        break;
    case SEEK_CUR:
        target = source->position;
        break;
    case SEEK_END:
        target = source->size;
        break;
    default:
        return -1;
    }
    // Kept inside the stream's own bytes, also against overflow.
    if (offset < -target || offset > source->size - target)
        return -1;
    source->position = target + offset;
    return 0;
}

int closeCallback(void* datasource)
{
    auto* source = static_cast<OggFileSource*>(datasource);
    const bool wasOpen = source->file.isOpen();
    source->file.close();
    source->base = source->size = source->position = 0;
    return wasOpen ? 0 : -1;
}

long tellCallback(void* datasource)
{
    return static_cast<long>(static_cast<OggFileSource*>(datasource)->position);
}

const ov_callbacks callbacks = { readCallback, seekCallback, closeCallback, tellCallback };

}

OggFileReader::OggFileReader() = default;

OggFileReader::~OggFileReader()
{
    close();
}

bool OggFileReader::isOpen() const
{
    return m_source && m_source->file.isOpen();
}

bool OggFileReader::open(const std::u16string& path)
{
    if (isOpen())
        return false;
    m_openFailure = nullptr;
    OggFileSource source;
    try {
        source.file.open(path, io::PosixFile::ModeRead | io::PosixFile::ModeOpenExisting, io::PosixFile::ShareRead);
        if (source.file.isOpen())
            source.size = source.file.size();
    } catch (const io::IOException&) {
        source.file.close();
    }
    if (!source.file.isOpen()) {
        m_openFailure = messageId("cannot open .ogg file.");
        return false;
    }
    return attach(std::move(source));
}

bool OggFileReader::attach(OggFileSource source)
{
    if (isOpen() || !source.file.isOpen() || source.base < 0 || source.size < 0)
        return false;
    auto kept = std::make_unique<OggFileSource>(std::move(source));
    kept->position = 0;
    auto decoder = std::make_unique<Decoder>();
    // Every refusal of the stream gives the one reason: the decoder could not take it.
    m_openFailure = messageId("ov_open_callbacks failed.");
    if (ov_open_callbacks(kept.get(), &decoder->file, nullptr, 0, callbacks) < 0)
        return false; // on failure vorbisfile leaves the data source to us
    const vorbis_info* info = ov_info(&decoder->file, -1);
    const ogg_int64_t total = ov_pcm_total(&decoder->file, -1);
    // The mixer plays mono and stereo only. The samples of every chained stream go out in the first
    // one's format: a chain whose streams differ in channels or rate would play garbled or at the
    // wrong speed.
    bool playable = decoder->file.seekable && info && info->channels >= 1 && info->channels <= 2 && info->rate > 0 && total >= 0;
    for (int link = 1; playable && link < ov_streams(&decoder->file); ++link) {
        const vorbis_info* other = ov_info(&decoder->file, link);
        playable = other && other->channels == info->channels && other->rate == info->rate;
    }
    if (!playable) {
        ov_clear(&decoder->file);
        return false;
    }
    m_openFailure = nullptr;
    m_readFailure = nullptr;
    m_broken = false;
    m_format = platform::PcmWaveFormat::pcm(static_cast<uint16_t>(info->channels), static_cast<uint32_t>(info->rate), 16);
    m_length = static_cast<uint32_t>(std::min<ogg_int64_t>(total, UINT32_MAX));
    m_end = false;
    m_source = std::move(kept);
    m_decoder = std::move(decoder);
    return true;
}

void OggFileReader::close()
{
    if (m_decoder) {
        ov_clear(&m_decoder->file); // closes the file through the close callback
        m_decoder.reset();
    }
    m_source.reset();
}

bool OggFileReader::read(void* buffer, uint32_t bytes, uint32_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!isOpen())
        return false;
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < bytes && !m_broken) {
        const int want = static_cast<int>(std::min<uint32_t>(bytes - done, 1 << 20));
        const long got = ov_read(&m_decoder->file, out + done, want, 0, 2, 1, nullptr);
        if (got == OV_HOLE) {
            // A page was lost to damage: decoding goes on after the gap, which the decoder has
            // consumed, so this cannot repeat without progress.
            noteReadFailure(messageId("part of the sound data is damaged and was skipped."));
            continue;
        }
        if (got < 0) {
            noteReadFailure(got == OV_EREAD ? messageId("the file could not be read to its end.")
                                            : messageId("the sound data is damaged and cannot be decoded past that point."));
            m_broken = true;
        }
        if (got < 1) {
            m_end = true;
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    if (bytesRead)
        *bytesRead = done;
    return true;
}

bool OggFileReader::seek(uint32_t frame)
{
    // A stream the decoder gave up on stays ended: a seek could only replay up to the same fault.
    if (!isOpen() || m_broken || ov_pcm_seek(&m_decoder->file, frame) != 0)
        return false;
    m_end = false;
    return true;
}

uint32_t OggFileReader::tell()
{
    if (!isOpen())
        return 0;
    const ogg_int64_t at = ov_pcm_tell(&m_decoder->file);
    return at < 0 ? 0 : static_cast<uint32_t>(std::min<ogg_int64_t>(at, UINT32_MAX));
}

}
