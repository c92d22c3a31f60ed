#pragma once

#include "scenario/ContextHolder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tyr {

// Kinds of history entries. Bit 0x4000 opens a bracket group, bit 0x8000 closes one; the low 14
// bits name the bracket kind.
enum MessageHistoryEntryKind : uint16_t {
    HistoryVoice = 1,      // u32 voice resource index, i32 audio class (-1: the reader's default)
    HistoryPageEnd = 2,    // end of the current message
    HistoryText = 3,       // UTF-16LE text without terminator
    HistoryLineBreak = 4,
    HistoryRubyBase = 8,   // UTF-16LE text
    HistoryRubyReading = 9, // UTF-16LE text
    HistoryOpenFlag = 0x4000,
    HistoryCloseFlag = 0x8000,
    HistoryBracketMask = 0x3FFF,
    HistoryMessageOpen = 0x4005,
    HistoryMessageClose = 0x8005,
    HistoryVoiceGroupOpen = 0x4006,
    HistoryVoiceGroupClose = 0x8006,
    HistoryRubyOpen = 0x4007,
    HistoryRubyClose = 0x8007,
};

// The 10-byte header in front of every entry's payload (little-endian in the ring).
struct MessageHistoryEntryHeader {
    static constexpr uint32_t Size = 10;
    uint32_t previous; // position of the entry written before; the oldest entry holds its own
    uint16_t kind;
    uint32_t end;      // position just after the payload
};

// What the player has been shown: a fixed-size byte ring of variable-length entries (text, line
// and page breaks, voices, ruby and bracket marks). When the ring is full the oldest entries are
// dropped, never half a bracket group. One byte always stays free, so a full ring never looks
// empty; an empty ring has head, last and tail at 0. Saved with every game. Main thread only.
class MessageHistoryBuffer final : public ContextHolder {
public:
    static constexpr uint32_t DefaultCapacity = 0x8000;

    explicit MessageHistoryBuffer(uint32_t capacity = DefaultCapacity);
    ~MessageHistoryBuffer() override;
    MessageHistoryBuffer(const MessageHistoryBuffer&) = delete;
    MessageHistoryBuffer& operator=(const MessageHistoryBuffer&) = delete;

    // Starts a new (current) entry with an empty payload; false when disabled or without room.
    bool beginEntry(uint16_t kind);
    // Appends payload to the current entry; false when disabled, when there is no current entry, or
    // when room can only be made by dropping the current entry itself (the ring is then untouched).
    bool appendBytes(const void* bytes, uint32_t n);
    bool appendUInt32(uint32_t value);
    // Appends UTF-16 text, starting a text entry unless the newest entry is one.
    bool appendText(const std::u16string& text);
    // Appends UTF-16 text (2 bytes a unit) to the current entry, whatever its kind.
    bool appendUtf16(const std::u16string& text);
    void removeLastEntry();
    void clear();

    // Drops whole oldest entries until n bytes are free, dropping an opened bracket group up to and
    // including its close (or to the end of the ring). False only when n can never fit.
    bool makeRoom(uint32_t n);

    // Wrapping reads at any position (nothing is read when n exceeds the capacity).
    void readBytes(uint32_t position, void* bytes, uint32_t n) const;
    uint16_t readUInt16(uint32_t position) const;
    uint32_t readUInt32(uint32_t position) const;
    MessageHistoryEntryHeader readHeader(uint32_t position) const;
    // Payload bytes of the entry at position.
    uint32_t payloadLength(uint32_t position) const;
    // The UTF-16 payload of a text, ruby base or ruby reading entry.
    std::u16string readText(uint32_t position) const;

    uint32_t capacity() const { return m_capacity; }
    uint32_t head() const { return m_head; }
    uint32_t last() const { return m_last; }
    uint32_t tail() const { return m_tail; }
    bool isEmpty() const { return m_head == m_tail; }
    uint32_t usedSpace() const { return (m_tail + m_capacity - m_head) % m_capacity; }
    uint32_t freeSpace() const { return m_capacity - 1 - usedSpace(); }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // Context holder: reset enables and empties the ring; the record is {byte enabled, u32 head,
    // last, tail, capacity, the whole ring}. Loading a record of another capacity, or one whose
    // entries do not form a consistent chain, returns false and keeps the current state.
    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;

private:
    uint32_t wrap(uint64_t position) const { return static_cast<uint32_t>(position % m_capacity); }
    // Bytes the entry at position occupies, header included; an end equal to the position counts
    // as the whole ring.
    uint32_t entrySize(uint32_t position) const;
    void writeBytes(uint32_t position, const void* bytes, uint32_t n);
    void writeUInt32(uint32_t position, uint32_t value);
    void writeUInt16(uint32_t position, uint16_t value);
    // Where the oldest entry would be after making room for n (n below the capacity); emptied is
    // set when every entry, and so the current one, would go.
    uint32_t planRoom(uint32_t n, bool& emptied) const;
    void applyRoom(uint32_t newHead, bool emptied);
    static bool chainIsConsistent(const uint8_t* data, uint32_t capacity, uint32_t head, uint32_t last, uint32_t tail);

    uint32_t m_capacity;
    std::unique_ptr<uint8_t[]> m_data;
    uint32_t m_head { 0 };
    uint32_t m_last { 0 };
    uint32_t m_tail { 0 };
    bool m_enabled { true };
};

}
