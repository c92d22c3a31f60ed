#pragma once

#include "message/MessageHistoryBuffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tyr::test {

// Writes history entries into a real ring, one entry per call, as the message window and the
// scenario would.
struct HistoryRing {
    std::shared_ptr<MessageHistoryBuffer> shared;
    MessageHistoryBuffer& buffer;

    explicit HistoryRing(uint32_t capacity = MessageHistoryBuffer::DefaultCapacity)
        : shared(std::make_shared<MessageHistoryBuffer>(capacity))
        , buffer(*shared)
    {
    }

    HistoryRing& text(const std::u16string& t)
    {
        buffer.beginEntry(HistoryText);
        buffer.appendUtf16(t);
        return *this;
    }
    HistoryRing& entry(uint16_t kind)
    {
        buffer.beginEntry(kind);
        return *this;
    }
    HistoryRing& page() { return entry(HistoryPageEnd); }
    HistoryRing& voice(int32_t resource, int32_t audioClass = -1)
    {
        buffer.beginEntry(HistoryVoice);
        buffer.appendUInt32(static_cast<uint32_t>(resource));
        buffer.appendUInt32(static_cast<uint32_t>(audioClass));
        return *this;
    }
    // {base, reading} pairs inside one ruby bracket, written as the message window writes them.
    HistoryRing& ruby(const std::vector<std::pair<std::u16string, std::u16string>>& pairs)
    {
        buffer.beginEntry(HistoryRubyOpen);
        for (const auto& [base, reading] : pairs) {
            if (!reading.empty()) {
                buffer.beginEntry(HistoryRubyReading);
                buffer.appendUtf16(reading);
            }
            if (!base.empty()) {
                buffer.beginEntry(HistoryRubyBase);
                buffer.appendUtf16(base);
            }
        }
        buffer.beginEntry(HistoryRubyClose);
        return *this;
    }
};

}
