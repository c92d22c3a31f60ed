/*
 * Builds the byte images of game and system context files for tests, and provides a holder that
 * logs what is done to it. The little-endian helpers write every field. buildGameFile and
 * buildSystemContextFile both end in a length-prefixed blob, written plain or scrambled, and
 * cutInRecord rewrites such a blob so that it stops inside one record. ValueHolder writes its tag
 * and value in save and checks them back in load, with switches that make each step fail.
 */
#include "tests/support/app/ContextFiles.h"

#include "core/EasyEncryptStream.h"
#include "core/IOException.h"
#include "core/InputStream.h"
#include "core/OutputStream.h"

namespace tyr::test {

std::string u16le(const std::u16string& text, bool terminator)
{
    std::string out;
    // Each UTF-16 unit is written as its low byte, then its high byte; with the terminator two
    // zero bytes follow, so "Hi" gives 'H',0,'i',0,0,0.
    for (char16_t c : text) {
        out.push_back(char(c & 0xFF));
        out.push_back(char(c >> 8));
    }
    if (terminator)
        out.append(2, '\0');
    return out;
}

std::string u32le(uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(char(value >> (8 * i)));
    return out;
}

std::string u64le(uint64_t value)
{
    return u32le(uint32_t(value)) + u32le(uint32_t(value >> 32));
}

std::string scramble(const std::string& bytes, uint8_t key)
{
    ruvo::io::EasyScrambleState state(key);
    std::string out;
    for (char c : bytes)
        out.push_back(char(state.apply(uint8_t(c))));
    return out;
}

static std::string blobBytes(const std::string& blob, uint8_t key, std::optional<uint32_t> length)
{
    // Scrambling keeps one byte per byte, so the default length field matches the stored blob
    // either way. Key 0 writes the blob plain, and a given length replaces the real one so tests
    // can make the two disagree.
    return u32le(length.value_or(uint32_t(blob.size()))) + (key ? scramble(blob, key) : blob);
}

std::string cutInRecord(const std::string& file, size_t blobLength, const std::string& record, const std::string& damaged)
{
    // The blob and its 4-byte length field in front of it must both fit in the file.
    if (blobLength + 4 > file.size())
        return {};
    const size_t blobAt = file.size() - blobLength;
    const size_t recordAt = file.find(record, blobAt);
    if (record.empty() || recordAt == std::string::npos)
        return {};
    // Example: a 12-byte blob whose record starts at its byte 4, with 3 damaged bytes, becomes a 4
    // + 3 = 7 byte blob, and the length field just before it is rewritten to 7.
    const std::string blob = file.substr(blobAt, recordAt - blobAt) + damaged;
    return file.substr(0, blobAt - 4) + u32le(uint32_t(blob.size())) + blob;
}

std::string buildGameFile(const GameFileParts& parts)
{
    std::string out = parts.block + u16le(parts.headerText);
    out += u32le(parts.count.value_or(uint32_t(parts.items.size())));
    for (const SummaryItemBytes& item : parts.items) {
        out += item.name;
        out.push_back('\0');
        out += u32le(item.size.value_or(uint32_t(item.data.size())));
        // Only the first four characters of type are written; a shorter type writes fewer bytes.
        out += item.type.substr(0, 4);
        out += item.data;
    }
    return out + blobBytes(parts.blob, parts.key, parts.blobLength);
}

std::string buildSystemContextFile(const std::u16string& headerText, const std::string& blob, uint8_t key)
{
    return u16le(headerText) + blobBytes(blob, key, std::nullopt);
}

void ValueHolder::note(const char* what)
{
    // Entries read as "<tag> <step>" and are kept only when a log was given.
    if (m_log)
        m_log->push_back(m_tag + " " + what);
}

bool ValueHolder::reset()
{
    note("reset");
    value = 0;
    return true;
}

void ValueHolder::save(ruvo::io::OutputStream& stream)
{
    if (throwOnSave)
        throw ruvo::io::IOException("holder cannot save");
    stream.write(m_tag.data(), 4);
    ruvo::io::writeInt32(stream, value);
}

bool ValueHolder::load(ruvo::io::InputStream& stream)
{
    // onLoad runs before any byte is read, so if it throws the stream is left untouched.
    note("load");
    if (onLoad)
        onLoad();
    std::string tag = ruvo::io::readFixedString(stream, 4);
    // A refused load has already consumed the tag's four bytes but leaves the value unread.
    if (tag != m_tag || refuseLoad)
        return false;
    value = ruvo::io::readInt32(stream);
    return true;
}

bool ValueHolder::postLoad()
{
    note("postLoad");
    return !refusePostLoad;
}

}
