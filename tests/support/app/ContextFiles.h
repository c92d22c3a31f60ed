#pragma once

#include "scenario/ContextHolder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tyr::test {

// One summary item as it lies in a file; size defaults to the data's length.
struct SummaryItemBytes {
    std::string name;
    std::string type; // four characters
    std::string data;
    std::optional<uint32_t> size {};
};

// The parts of a game context file, written byte by byte from this description so that tests can
// make sound files and every kind of damaged one.
struct GameFileParts {
    std::string block; // bytes in front of the header text (the "RGMH" block), empty for none
    std::u16string headerText;
    std::optional<uint32_t> count; // default: the number of items
    std::vector<SummaryItemBytes> items;
    std::string blob; // the records, written plain or scrambled with key
    uint8_t key { 0 };
    std::optional<uint32_t> blobLength; // default: the blob's length
};

std::string buildGameFile(const GameFileParts& parts);
// Header text and a blob.
std::string buildSystemContextFile(const std::u16string& headerText, const std::string& blob, uint8_t key = 0);

// A saved game file cut short in one of its records: file ends with its blob of blobLength bytes,
// stored plain, which holds record (the bytes one holder saved). In the copy the blob ends with
// damaged where the record began (typically the record's first bytes, some of them changed), its
// length field set to match. Empty when the blob does not hold the record.
std::string cutInRecord(const std::string& file, size_t blobLength, const std::string& record, const std::string& damaged);

// Bytes of the primitive fields, little-endian.
std::string u16le(const std::u16string& text, bool terminator = true);
std::string u32le(uint32_t value);
std::string u64le(uint64_t value);
// The blob bytes scrambled as files keep them.
std::string scramble(const std::string& bytes, uint8_t key);

// A holder with a 4-byte tag and one int32 value, which records what is done to it. It can be set
// to throw ruvo::io::IOException from save, to answer false from load or postLoad, and to run
// something (which may throw) as its load begins.
class ValueHolder final : public ContextHolder {
public:
    explicit ValueHolder(std::string tag, std::vector<std::string>* log = nullptr) : m_tag(std::move(tag)), m_log(log) {}

    bool reset() override;
    void save(ruvo::io::OutputStream& stream) override;
    bool load(ruvo::io::InputStream& stream) override;
    bool postLoad() override;

    int32_t value { 0 };
    bool throwOnSave { false };
    bool refuseLoad { false };
    bool refusePostLoad { false };
    std::function<void()> onLoad;

private:
    void note(const char* what);
    std::string m_tag;
    std::vector<std::string>* m_log;
};

}
