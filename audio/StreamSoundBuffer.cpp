/*
 * Streams a reader through a device buffer made of SegmentCount equal segments, each holding about
 * three eighths of a second. A pooled worker thread wakes on the device's notification event and
 * refills the segments the play cursor has left. Caller threads and the worker share all state
 * under the recursive m_lock, and failure callbacks run in reportFailure after that lock is
 * released. readSource follows the reader's loop points and count. fillSegment records where each
 * segment came from, so tell can map the play cursor back to a source frame, and refill decides
 * which segments may be overwritten. create must succeed before anything else works.
 */
#include "audio/StreamSoundBuffer.h"

#include "audio/WaveReader.h"
#include "platform/Event.h"
#include "platform/MessageId.h"
#include "platform/PooledThread.h"
#include "platform/SoundDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace ruvo::dsound {

using platform::Event;
using Lock = std::lock_guard<std::recursive_mutex>;

StreamSoundBuffer::StreamSoundBuffer() = default;

StreamSoundBuffer::~StreamSoundBuffer()
{
    int worker;
    {
        Lock lock(m_lock);
        // Stopping the buffer and setting m_stop both make the worker leave its loop at its next
        // wake.
        if (m_buffer)
            m_buffer->stop();
        if (m_stop)
            m_stop->set();
        worker = m_worker;
    }
    // The worker takes the lock on every wake, so it is waited for only after letting go of it.
    if (worker >= 0 && m_jobEnded)
        m_jobEnded->wait();
}

uint32_t StreamSoundBuffer::segmentSizeFor(const platform::PcmWaveFormat& format)
{
    // This is 3/8 second of frames, rounded up, times the frame size: 44100 Hz at block 4 gives
    // (132300 + 7) / 8 = 16538 frames, which is 66152 bytes.
    return format.blockAlign * ((3u * format.samplesPerSec + 7u) / 8u);
}

bool StreamSoundBuffer::create(platform::SoundDevice& device, std::shared_ptr<WaveReader> reader)
{
    Lock lock(m_lock);
    if (m_buffer || !reader || !reader->isOpen())
        return false;
    const platform::PcmWaveFormat format = reader->getFormat();
    if (format.blockAlign == 0)
        return false;
    const uint64_t segment = segmentSizeFor(format);
    // segment is 64-bit, so the product is checked against the mixer limit without wrapping.
    if (segment == 0 || segment * SegmentCount > platform::MixerBuffer::SizeMax)
        return false;
    auto buffer = device.createBuffer(format, static_cast<uint32_t>(segment * SegmentCount), StreamFlags);
    if (!buffer)
        return false;
    auto notify = std::make_shared<Event>(Event::Reset::Auto);
    std::vector<uint32_t> positions;
    // There is a notification at each inner segment boundary, plus one at the last byte because
    // the buffer size itself is out of range, so each finished segment wakes the worker.
    for (int i = 1; i < SegmentCount; ++i)
        positions.push_back(static_cast<uint32_t>(segment * i));
    positions.push_back(static_cast<uint32_t>(segment * SegmentCount - 1));
    if (!buffer->setNotificationPositions(positions, notify))
        return false;
    m_reader = std::move(reader);
    m_format = format;
    m_block = format.blockAlign;
    m_total = uint64_t { m_reader->getLength() } * m_block;
    m_buffer = std::move(buffer);
    m_segmentSize = static_cast<uint32_t>(segment);
    m_bufferSize = static_cast<uint32_t>(segment * SegmentCount);
    m_notify = std::move(notify);
    m_stop = std::make_shared<Event>(Event::Reset::Manual);
    m_jobEnded = std::make_shared<Event>(Event::Reset::Manual);
    // The stream starts wherever the reader already is, not at 0.
    m_sourcePosition = uint64_t { m_reader->tell() } * m_block;
    reloadLoop();
    // Without a worker nothing would refill, so create fails and drops the buffer and reader.
    if (!ensureWorker()) {
        m_buffer.reset();
        m_reader.reset();
        return false;
    }
    return true;
}

void StreamSoundBuffer::reloadLoop()
{
    // Loop points arrive in frames and are kept in bytes, like every position here.
    m_loopStart = uint64_t { m_reader->getLoopStart() } * m_block;
    m_loopEnd = uint64_t { m_reader->getLoopEnd() } * m_block;
    m_loopCount = m_reader->getLoopCount();
}

bool StreamSoundBuffer::ensureWorker()
{
    if (m_worker >= 0)
        return true;
    // m_jobEnded is reset before the job is assigned and set again if no thread is given, so it
    // stays set whenever no job runs.
    m_jobEnded->reset();
    // The job holds its own copy of the event pointer, so it can signal after workerLoop has
    // already cleared m_worker.
    m_worker = assignPooledThread([this, ended = m_jobEnded] {
        workerLoop();
        ended->set();
    });
    if (m_worker < 0)
        m_jobEnded->set();
    return m_worker >= 0;
}

int StreamSoundBuffer::workerIndex()
{
    Lock lock(m_lock);
    return m_worker;
}

void StreamSoundBuffer::setFailureReport(std::function<void(const char* reason)> report)
{
    Lock lock(m_lock);
    m_report = std::move(report);
}

void StreamSoundBuffer::failSource(const char* reason)
{
    // The first reason wins; later failures only set the flag.
    m_sourceFailed = true;
    if (!m_failure)
        m_failure = reason;
}

void StreamSoundBuffer::reportFailure()
{
    const char* reason = nullptr;
    std::function<void(const char*)> report;
    {
        Lock lock(m_lock);
        // A reader failure is taken here when no stream failure was recorded.
        if (!m_failure && m_reader)
            m_failure = m_reader->readFailure();
        // Each failure is reported at most once, and the callback is copied and called only after
        // the lock is released.
        if (!m_failure || m_failureReported || !m_report)
            return;
        m_failureReported = true;
        reason = m_failure;
        report = m_report;
    }
    report(reason);
}

uint32_t StreamSoundBuffer::readSource(uint8_t* destination, uint32_t n)
{
    const char* loopFailure = messageId("the sound cannot return to its loop start.");
    uint32_t read = 0;
    bool jumped = false;
    bool readSinceJump = false;
    while (read < n && !m_sourceFailed) {
        // A jump happens at the loop end or when the reader ends early. While the count is 0,
        // reading runs straight on to m_total.
        if (m_loopCount != 0 && (m_sourcePosition == m_loopEnd || m_reader->isEnd())) {
            // A jump that follows another without a byte read between them would repeat for ever:
            // nothing can be read from the loop's start.
            if (jumped && !readSinceJump) {
                failSource(m_reader->readFailure() ? m_reader->readFailure() : loopFailure);
                break;
            }
            // An empty or reversed range cannot repeat, so it jumps once to its start and then
            // plays on.
            if (m_loopStart >= m_loopEnd)
                m_loopCount = 0; // one last jump, no further loops
            if (!m_reader->seek(static_cast<uint32_t>(m_loopStart / m_block))) {
                // Left as it is, the loop would play silence for ever.
                failSource(m_reader->readFailure() ? m_reader->readFailure() : loopFailure);
                break;
            }
            m_sourcePosition = m_loopStart;
            if (m_loopCount > 0)
                --m_loopCount; // a negative count never reaches 0: endless
            jumped = true;
            readSinceJump = false;
        }
        // While looping, reads stop at the loop end, so the jump happens exactly there.
        const uint64_t limit = m_loopCount != 0 ? m_loopEnd : m_total;
        // Past the limit (a seek beyond the loop end) the data plays on to its end.
        const uint64_t room = limit > m_sourcePosition ? limit - m_sourcePosition : (limit < m_sourcePosition ? UINT64_MAX : 0);
        // e is the next read size: position 900, loop end 1000 and 4096 wanted gives 100.
        const uint32_t e = static_cast<uint32_t>(std::min<uint64_t>(room, n - read));
        if (e == 0)
            break;
        // With no loop left, an ended reader means the data is done.
        if (m_loopCount == 0 && m_reader->isEnd())
            break;
        uint32_t got = 0;
        if (!m_reader->read(destination + read, e, &got))
            break;
        m_sourcePosition += got;
        read += got;
        // A zero-byte read at the reader's end with a loop pending goes round again to jump; any
        // other zero read stops.
        if (got > 0) {
            readSinceJump = true;
        } else if (!(m_loopCount != 0 && m_reader->isEnd())) {
            // The reader has nothing more and no loop jump follows; a reader that failed has
            // nothing more for good.
            if (m_reader->readFailure())
                failSource(m_reader->readFailure());
            break;
        }
    }
    return read;
}

StreamSoundBuffer::Segment StreamSoundBuffer::fillSegment(int index)
{
    const uint32_t offset = static_cast<uint32_t>(index) * m_segmentSize;
    uint8_t *part1 = nullptr, *part2 = nullptr;
    uint32_t size1 = 0, size2 = 0;
    bool locked = m_buffer->lock(offset, m_segmentSize, &part1, &size1, &part2, &size2);
    // A lost buffer is restored once and the lock retried.
    if (!locked && m_buffer->restore())
        locked = m_buffer->lock(offset, m_segmentSize, &part1, &size1, &part2, &size2);
    if (!locked)
        return {};
    // A segment must be one whole contiguous region; a split or short lock is given back unfilled.
    if (part2 || size1 < m_segmentSize) {
        m_buffer->unlock(part1, size1, part2, size2);
        return {};
    }
    Segment segment;
    // The source state is saved before the read, so tell can replay the loop folding from the
    // segment's start.
    segment.sourcePosition = static_cast<int64_t>(m_sourcePosition);
    segment.loopStart = m_loopStart;
    segment.loopEnd = m_loopEnd;
    segment.loopCount = m_loopCount;
    segment.bytes = readSource(part1, m_segmentSize);
    // Whatever the source did not supply becomes silence, so an ended stream plays out quietly.
    std::memset(part1 + segment.bytes, m_format.bitsPerSample == 8 ? 0x80 : 0, m_segmentSize - segment.bytes);
    m_buffer->unlock(part1, size1, nullptr, 0);
    return segment;
}

StreamSoundBuffer::RefillWindow StreamSoundBuffer::refillWindow(uint32_t play, uint32_t write, bool playing, uint32_t bufferSize, uint32_t segmentSize)
{
    if (playing) {
        // While playing, play to write is the region the device owns. For 4 segments of 100 with
        // play at 50 and write at 120, the gap is 70 and write moves to 220.
        const uint32_t gap = (write + bufferSize - play) % bufferSize;
        if (gap >= bufferSize - segmentSize)
            return {};
        // Keep a segment's distance from the write cursor.
        write = (write + segmentSize) % bufferSize;
    }
    RefillWindow window;
    // p is the segment under the play cursor, w the first boundary at or after write, and d the
    // number of segments from p that are off limits. In the example, p is 0, w is 3 and d is 3, so
    // only slot 3 is free.
    window.p = static_cast<int>(play / segmentSize);
    const int w = static_cast<int>((uint64_t { write } + segmentSize - 1) / segmentSize);
    // When play equals write, d is 0 and every slot may be filled.
    window.d = play < write ? w - window.p : (play > write ? w - window.p + SegmentCount : 0);
    window.possible = window.d < SegmentCount;
    return window;
}

bool StreamSoundBuffer::refill()
{
    uint32_t play = 0, write = 0, status = 0;
    if (!m_buffer->getCurrentPosition(&play, &write) || !m_buffer->getStatus(&status))
        return false;
    const RefillWindow window = refillWindow(play, write, (status & platform::MixerBuffer::StatusPlaying) != 0, m_bufferSize, m_segmentSize);
    if (!window.possible)
        return false;
    const int p = window.p;
    const int d = window.d;
    // Retire the segments the play cursor has left.
    while (m_queued > 0 && m_head != p % SegmentCount) {
        // m_withData counts the queued segments holding source bytes; the worker ends playback
        // when it is 0 and the source is finished.
        if (m_segments[m_head].bytes > 0)
            --m_withData;
        m_segments[m_head] = {};
        --m_queued;
        m_head = (m_head + 1) % SegmentCount;
    }
    while (m_queued < SegmentCount) {
        const int slot = (m_head + m_queued) % SegmentCount;
        // Never touch the part the device is playing or about to play.
        if (d != 0 && (slot - p + SegmentCount) % SegmentCount < d)
            break;
        // Slots fill in ring order from m_head.
        m_segments[slot] = fillSegment(slot);
        ++m_queued;
        if (m_segments[slot].bytes > 0)
            ++m_withData;
    }
    return true;
}

bool StreamSoundBuffer::sourceFinished() const
{
    // The reader's length may be an estimate (compressed data), so its end counts too.
    return m_sourceFailed || (m_loopCount == 0 && (m_sourcePosition >= m_total || m_reader->isEnd()));
}

void StreamSoundBuffer::workerLoop()
{
    for (;;) {
        // Only result 1 continues the loop; any other result ends it.
        if (Event::waitAny(*m_stop, *m_notify) != 1)
            break;
        uint64_t seen = 0;
        bool ended = false;
        {
            Lock lock(m_lock);
            if (!m_buffer || !m_buffer->isPlaying())
                break;
            // The count is read before the refill, so notifications arriving meanwhile stay
            // unhandled for waitUntilSettled.
            seen = m_buffer->notificationCount();
            refill();
            if (m_withData == 0 && sourceFinished()) {
                m_buffer->stop();
                ended = true;
            }
        }
        // Failures are reported outside the lock.
        reportFailure();
        if (ended)
            break;
        Lock lock(m_lock);
        m_handledNotifications = seen;
    }
    Lock lock(m_lock);
    // On exit every notification counts as handled and m_worker becomes -1, so the next play
    // starts a new worker.
    if (m_buffer)
        m_handledNotifications = m_buffer->notificationCount();
    m_worker = -1;
}

bool StreamSoundBuffer::sourceSeek(uint64_t frame)
{
    // Clamped to the length: with 400 bytes at block 4, frame 1000 becomes 100.
    frame = std::min(frame, m_total / m_block);
    if (!m_reader->seek(static_cast<uint32_t>(frame)))
        return false;
    // The position follows the reader's own tell rather than the frame asked for.
    m_sourcePosition = uint64_t { m_reader->tell() } * m_block;
    m_sourceFailed = false;
    // The queued segments are dropped only when the device cursor went back to 0, which keeps them
    // matched to buffer offsets.
    if (m_buffer->setCurrentPosition(0)) {
        for (Segment& s : m_segments)
            s = {};
        m_head = 0;
        m_queued = 0;
        m_withData = 0;
    }
    return true;
}

bool StreamSoundBuffer::play()
{
    bool result;
    {
        Lock lock(m_lock);
        if (!m_buffer)
            return false;
        if (m_buffer->isPlaying())
            return true;
        // The reader is sought back to m_sourcePosition whenever its tell differs.
        if (uint64_t { m_reader->tell() } * m_block != m_sourcePosition)
            m_reader->seek(static_cast<uint32_t>(m_sourcePosition / m_block));
        result = startFromSource();
    }
    reportFailure();
    return result;
}

bool StreamSoundBuffer::playFromStart()
{
    bool result;
    {
        Lock lock(m_lock);
        if (!m_buffer)
            return false;
        m_buffer->stop();
        sourceSeek(0);
        result = startFromSource();
    }
    reportFailure();
    return result;
}

bool StreamSoundBuffer::startFromSource()
{
    reloadLoop();
    refill();
    // The device buffer always loops; the worker stops it once the data has run out.
    const bool started = m_buffer->play(true);
    // The worker is started even when play fails, and both must succeed.
    return ensureWorker() && started;
}

bool StreamSoundBuffer::stop()
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->stop();
}

bool StreamSoundBuffer::isPlaying()
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->isPlaying();
}

bool StreamSoundBuffer::seek(int32_t frame)
{
    bool moved;
    {
        Lock lock(m_lock);
        if (!m_buffer)
            return false;
        // A playing buffer is stopped, sought and restarted with a fresh refill; a stopped one
        // only moves.
        const bool wasPlaying = m_buffer->isPlaying();
        if (wasPlaying)
            m_buffer->stop();
        moved = sourceSeek(frame < 0 ? 0 : static_cast<uint64_t>(frame));
        if (wasPlaying) {
            refill();
            m_buffer->play(true);
            ensureWorker();
        }
    }
    reportFailure();
    return moved;
}

int32_t StreamSoundBuffer::tell()
{
    Lock lock(m_lock);
    if (!m_buffer)
        return -1;
    // With nothing queued the device cursor says nothing, so the source position is given.
    if (m_queued == 0)
        return static_cast<int32_t>(m_sourcePosition / m_block);
    uint32_t play = 0;
    if (!m_buffer->getCurrentPosition(&play, nullptr))
        return -1;
    const Segment& segment = m_segments[play / m_segmentSize];
    if (segment.sourcePosition < 0)
        return static_cast<int32_t>(m_sourcePosition / m_block);
    // The source byte under the cursor, folded back through the segment's loops. With loop
    // 100..500 endless, byte 1300 gives 100 + 800 % 400 = 100.
    uint64_t position = static_cast<uint64_t>(segment.sourcePosition) + play % m_segmentSize;
    int32_t count = segment.loopCount;
    while (count != 0 && position >= segment.loopEnd) {
        if (segment.loopStart >= segment.loopEnd) {
            position = segment.loopStart + (position - segment.loopEnd); // an empty range folds once
            break;
        }
        const uint64_t length = segment.loopEnd - segment.loopStart;
        if (count < 0) {
            position = segment.loopStart + (position - segment.loopEnd) % length;
            break;
        }
        position = segment.loopStart + (position - segment.loopEnd);
        --count;
    }
    // Capped at the total length, then converted to frames.
    return static_cast<int32_t>(std::min(m_total, position) / m_block);
}

bool StreamSoundBuffer::setVolume(int32_t volume)
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->setVolume(volume);
}

bool StreamSoundBuffer::getVolume(int32_t* volume)
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->getVolume(volume);
}

bool StreamSoundBuffer::setPan(int32_t pan)
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->setPan(pan);
}

bool StreamSoundBuffer::getPan(int32_t* pan)
{
    Lock lock(m_lock);
    return m_buffer && m_buffer->getPan(pan);
}

bool StreamSoundBuffer::setPitch(int32_t pitch)
{
    Lock lock(m_lock);
    m_pitch = pitch;
    // The frequency comes from the source rate, as in the static buffer.
    return m_buffer && m_buffer->setFrequency(frequencyForPitch(m_format.samplesPerSec, pitch));
}

bool StreamSoundBuffer::getPitch(int32_t* pitch)
{
    if (!pitch)
        return false;
    Lock lock(m_lock);
    *pitch = m_pitch;
    return true;
}

bool StreamSoundBuffer::waitUntilSettled(int64_t timeoutMs)
{
    // Polls every 100 microseconds until the worker has handled every notification or exited, or
    // until the deadline passes; false means timed out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            Lock lock(m_lock);
            if (!m_buffer || m_worker < 0 || m_handledNotifications == m_buffer->notificationCount())
                return true;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

}
