/*
 * Keeps the message history in a fixed byte ring of variable-length entries, each a 10-byte header
 * (previous position, kind, end) and its payload. beginEntry writes a header at the tail and makes
 * it the current entry. appendBytes grows that entry and rewrites its end field. Before either
 * writes, planRoom walks forward from the oldest entry to find a new head, and applyRoom moves the
 * head there or clears the ring. Reads and writes wrap at the end of the array by splitting each
 * copy in two. load checks the saved chain before it replaces any state.
 */
#include "message/MessageHistoryBuffer.h"

#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tyr {

// The capacity is raised to at least 11 (one header plus the free byte), so a requested 4 becomes
// 11 and one entry always fits; the array starts zeroed.
MessageHistoryBuffer::MessageHistoryBuffer(uint32_t capacity)
    : m_capacity(std::max<uint32_t>(capacity, MessageHistoryEntryHeader::Size + 1))
    , m_data(new uint8_t[m_capacity]())
{
}

MessageHistoryBuffer::~MessageHistoryBuffer() = default;

void MessageHistoryBuffer::readBytes(uint32_t position, void* bytes, uint32_t n) const
{
    if (n > m_capacity || n == 0)
        return;
    position = wrap(position);
    // For example, with capacity 16, position 14 and n 4, bytes 14 and 15 are copied first, then 2
    // bytes from offset 0; when nothing wraps, the second copy has length 0.
    uint32_t first = std::min(n, m_capacity - position);
    auto* out = static_cast<uint8_t*>(bytes);
    std::memcpy(out, m_data.get() + position, first);
    std::memcpy(out + first, m_data.get(), n - first);
}

void MessageHistoryBuffer::writeBytes(uint32_t position, const void* bytes, uint32_t n)
{
    if (n == 0)
        return;
    position = wrap(position);
    // The same two-part split as readBytes, so a value written across the end of the ring reads
    // back whole.
    uint32_t first = std::min(n, m_capacity - position);
    const auto* in = static_cast<const uint8_t*>(bytes);
    std::memcpy(m_data.get() + position, in, first);
    std::memcpy(m_data.get(), in + first, n - first);
}

uint16_t MessageHistoryBuffer::readUInt16(uint32_t position) const
{
    uint8_t b[2] {};
    readBytes(position, b, 2);
    // Little-endian: the low byte sits at the lower position, as in every field of the ring.
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t MessageHistoryBuffer::readUInt32(uint32_t position) const
{
    uint8_t b[4] {};
    readBytes(position, b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void MessageHistoryBuffer::writeUInt16(uint32_t position, uint16_t value)
{
    uint8_t b[2] = { uint8_t(value), uint8_t(value >> 8) };
    writeBytes(position, b, 2);
}

void MessageHistoryBuffer::writeUInt32(uint32_t position, uint32_t value)
{
    uint8_t b[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    writeBytes(position, b, 4);
}

MessageHistoryEntryHeader MessageHistoryBuffer::readHeader(uint32_t position) const
{
    return { readUInt32(position), readUInt16(position + 4), readUInt32(position + 6) };
}

uint32_t MessageHistoryBuffer::entrySize(uint32_t position) const
{
    uint32_t end = readUInt32(position + 6);
    // This is the distance to end modulo the capacity; with capacity 100, position 95 and end 7 it
    // is (7 + 100 - 95) % 100 = 12 bytes. A result of 0 is taken as the whole ring.
    uint32_t size = (end + m_capacity - wrap(position)) % m_capacity;
    return size == 0 ? m_capacity : size;
}

uint32_t MessageHistoryBuffer::payloadLength(uint32_t position) const
{
    uint32_t size = entrySize(position);
    // A size under the header gives 0 instead of wrapping around to a huge unsigned length.
    return size >= MessageHistoryEntryHeader::Size ? size - MessageHistoryEntryHeader::Size : 0;
}

std::u16string MessageHistoryBuffer::readText(uint32_t position) const
{
    uint32_t length = payloadLength(position);
    std::vector<uint8_t> bytes(length);
    readBytes(position + MessageHistoryEntryHeader::Size, bytes.data(), length);
    // Each unit is 2 little-endian bytes; an odd trailing payload byte is dropped.
    std::u16string text(length / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

uint32_t MessageHistoryBuffer::planRoom(uint32_t n, bool& emptied) const
{
    emptied = false;
    uint32_t head = m_head;
    std::vector<uint16_t> open;
    // Each entry holds at least a header, so a consistent ring has fewer entries than this.
    for (uint32_t guard = 0; guard <= m_capacity; ++guard) {
        // The loop checks for room before it drops anything, so when n already fits and no group
        // is open, the head is returned unchanged.
        uint32_t used = (m_tail + m_capacity - head) % m_capacity;
        if (m_capacity - 1 - used >= n && open.empty())
            break;
        uint16_t kind = readUInt16(head + 4);
        // Open marks are stacked, and a close pops only when its bracket kind matches the top, so
        // the walk continues through a whole group even after enough room is free.
        if (kind & HistoryOpenFlag)
            open.push_back(kind);
        if ((kind & HistoryCloseFlag) && !open.empty() && (open.back() & HistoryBracketMask) == (kind & HistoryBracketMask))
            open.pop_back();
        // Reaching the newest entry means every entry would go. The caller then clears the ring
        // instead of advancing past the tail.
        if (head == m_last) {
            emptied = true;
            break;
        }
        // Dropping an entry moves the head to its end field, which is where the next entry starts.
        // For example, with capacity 100, head 0, tail 90 and n 20, only 9 bytes are free; if the
        // first entry ends at 30, the head moves to 30 and 39 bytes are free.
        head = readUInt32(head + 6);
    }
    return head;
}

void MessageHistoryBuffer::applyRoom(uint32_t newHead, bool emptied)
{
    if (emptied) {
        clear();
        return;
    }
    if (newHead != m_head) {
        m_head = newHead;
        // The new oldest entry's previous field is pointed at itself, which is the mark
        // chainIsConsistent expects at the head.
        writeUInt32(m_head, m_head);
    }
}

bool MessageHistoryBuffer::makeRoom(uint32_t n)
{
    // One byte always stays free, so at most capacity - 1 bytes can ever be used.
    if (n > m_capacity - 1)
        return false;
    // An empty ring already has capacity - 1 free bytes, which the check above proved enough.
    if (isEmpty())
        return true;
    bool emptied = false;
    uint32_t newHead = planRoom(n, emptied);
    applyRoom(newHead, emptied);
    return true;
}

bool MessageHistoryBuffer::beginEntry(uint16_t kind)
{
    if (!m_enabled || !makeRoom(MessageHistoryEntryHeader::Size))
        return false;
    uint32_t position = m_tail;
    uint32_t end = wrap(uint64_t(position) + MessageHistoryEntryHeader::Size);
    // isEmpty is checked after makeRoom, which may have cleared the ring; the first entry of an
    // empty ring links to itself as the oldest.
    writeUInt32(position, isEmpty() ? position : m_last);
    writeUInt16(position + 4, kind);
    writeUInt32(position + 6, end);
    m_last = position;
    m_tail = end;
    return true;
}

bool MessageHistoryBuffer::appendBytes(const void* bytes, uint32_t n)
{
    // An empty ring has no current entry to extend.
    if (!m_enabled || isEmpty() || n > m_capacity - 1)
        return false;
    bool emptied = false;
    uint32_t newHead = planRoom(n, emptied);
    // Room that only dropping the current entry could make is refused: the bytes would have no
    // entry to belong to.
    if (emptied)
        return false;
    applyRoom(newHead, false);
    writeBytes(m_tail, bytes, n);
    m_tail = wrap(uint64_t(m_tail) + n);
    // Rewriting the current entry's end field keeps entrySize and payloadLength in step with the
    // tail.
    writeUInt32(m_last + 6, m_tail);
    return true;
}

bool MessageHistoryBuffer::appendUInt32(uint32_t value)
{
    uint8_t b[4] = { uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24) };
    return appendBytes(b, 4);
}

bool MessageHistoryBuffer::appendText(const std::u16string& text)
{
    bool started = false;
    // A text append right after a text entry extends that entry, so consecutive pieces form one
    // entry.
    if (isEmpty() || readUInt16(m_last + 4) != HistoryText) {
        if (!beginEntry(HistoryText))
            return false;
        started = true;
    }
    if (!appendUtf16(text)) {
        // Only a header begun by this call is removed; an existing text entry keeps its earlier
        // text.
        if (started)
            removeLastEntry();
        return false;
    }
    return true;
}

bool MessageHistoryBuffer::appendUtf16(const std::u16string& text)
{
    // Empty text writes nothing and succeeds only when there is an enabled current entry to append
    // to.
    if (text.empty())
        return m_enabled && !isEmpty();
    // This bounds the byte vector before it is allocated; appendBytes still refuses more than
    // capacity - 1 bytes.
    if (text.size() > m_capacity)
        return false;
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return appendBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void MessageHistoryBuffer::removeLastEntry()
{
    if (isEmpty())
        return;
    if (m_last == m_head) {
        clear();
        return;
    }
    uint32_t removed = m_last;
    // The removed header's previous field gives the entry before it, and the tail moves back to
    // where the removed entry started.
    m_last = readUInt32(removed);
    m_tail = removed;
    writeUInt32(m_last + 6, m_tail);
}

void MessageHistoryBuffer::clear()
{
    // Only the positions are reset; old bytes stay in the array and are overwritten by later
    // entries.
    m_head = m_last = m_tail = 0;
}

bool MessageHistoryBuffer::reset()
{
    m_enabled = true;
    clear();
    return true;
}

void MessageHistoryBuffer::save(ruvo::io::OutputStream& stream)
{
    // The field order here is the order load reads back.
    stream.writeByte(m_enabled ? 1 : 0);
    ruvo::io::writeUInt32(stream, m_head);
    ruvo::io::writeUInt32(stream, m_last);
    ruvo::io::writeUInt32(stream, m_tail);
    ruvo::io::writeUInt32(stream, m_capacity);
    stream.write(m_data.get(), m_capacity);
}

bool MessageHistoryBuffer::chainIsConsistent(const uint8_t* data, uint32_t capacity, uint32_t head, uint32_t last,
    uint32_t tail)
{
    auto u32 = [&](uint32_t position) {
        uint32_t v = 0;
        // A little-endian read from the raw record that wraps the same way readUInt32 does.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | data[(uint64_t(position) + i) % capacity];
        return v;
    };
    // An empty record is valid only when last also sits at the same position.
    if (head == tail)
        return head == last;
    uint32_t used = (tail + capacity - head) % capacity;
    uint32_t walked = 0;
    uint32_t position = head;
    uint32_t previous = head;
    while (true) {
        // Each header must name the entry before it; the first entry must name itself.
        if (u32(position) != previous)
            return false;
        uint32_t end = u32(position + 6);
        if (end >= capacity)
            return false;
        uint32_t size = (end + capacity - position) % capacity;
        if (size < MessageHistoryEntryHeader::Size)
            return false;
        // Every step adds at least 10 bytes, so once walked exceeds used the walk stops; a cycle
        // cannot loop forever.
        walked += size;
        if (walked > used)
            return false;
        // The chain must end at last, with last's end at the tail and every used byte covered.
        if (position == last)
            return end == tail && walked == used;
        previous = position;
        position = end;
    }
}

bool MessageHistoryBuffer::load(ruvo::io::InputStream& stream)
{
    bool enabled = ruvo::io::readByte(stream) != 0;
    uint32_t head = ruvo::io::readUInt32(stream);
    uint32_t last = ruvo::io::readUInt32(stream);
    uint32_t tail = ruvo::io::readUInt32(stream);
    uint32_t capacity = ruvo::io::readUInt32(stream);
    if (capacity != m_capacity || head >= capacity || last >= capacity || tail >= capacity)
        return false;
    // The record is read into a separate array so that a failed check leaves the current ring
    // untouched.
    std::unique_ptr<uint8_t[]> data(new uint8_t[capacity]);
    ruvo::io::readFully(stream, data.get(), capacity);
    if (!chainIsConsistent(data.get(), capacity, head, last, tail))
        return false;
    m_data = std::move(data);
    m_enabled = enabled;
    // An empty record saved at a nonzero position is moved to 0, to keep the rule that an empty
    // ring has head, last and tail at 0.
    if (head == tail)
        head = last = tail = 0;
    m_head = head;
    m_last = last;
    m_tail = tail;
    return true;
}

}
