/*
 * Reads a scenario file into a Content value: an 8-byte header, then chunks of a 4-byte tag and a
 * 32-bit size, up to an ENDS tag. Each read fills a copy of the current content and replaces the
 * content only when every chunk has parsed, so a failed read leaves the reader as it was and
 * records a failure kind and text. CODE bodies are unscrambled, unknown tags are skipped and
 * listed, and ChunkParser parses the other chunks from bodies held in memory. The accessors answer
 * from the committed content.
 */
#include "scenario/VyrReader.h"

#include "core/FileInputStream.h"
#include "core/IOException.h"
#include "core/Log.h"
#include "core/MessageCatalog.h"
#include "core/OutputStream.h"
#include "core/PathUtil.h"
#include "core/TextEncoding.h"
#include "scenario/ArrayType.h"
#include "scenario/PrimitiveType.h"
#include "scenario/RecordType.h"
#include "scenario/TypeManager.h"
#include "scenario/VMException.h"
#include "scenario/VyrChunkParser.h"
#include "scenario/VyrCodeScrambler.h"
#include "scenario/VyrReaderEventListener.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace tyr {

namespace {

// Byte caps on lengths read from the file: debug texts and table counts, option keys and strings,
// option binaries, and resource names in saves.
constexpr uint32_t kMaxDebugLength = 0x100000;
constexpr uint32_t kMaxOptionString = 0x100000;
constexpr uint32_t kMaxOptionBinary = 0x10000;
constexpr uint32_t kMaxSavedName = 0x100000;

// The only code pages a CHAR chunk may name; any other value makes the chunk fail.
bool isKnownCodePage(uint32_t codePage)
{
    switch (codePage) {
    case 0:
    case 932:
    case 950:
    case 1200:
    case 12000:
    case 65001:
        return true;
    default:
        return false;
    }
}

// Skips the decoder for empty input, so an empty field always gives an empty string.
std::u16string decode(const std::string& bytes, int codePage)
{
    return bytes.empty() ? std::u16string() : ruvo::util::decodeString(bytes, codePage);
}

bool isKnownChunk(const char* tag)
{
    // These must be the tags ChunkParser::parse handles; a tag listed here but not handled there
    // would be read and dropped without a skippedChunks entry.
    static const char* const known[] = { "CHAR", "RTFC", "OPTN", "CZIT", "DTDE", "VARI", "EXPL", "RES2", "DSPI" };
    for (const char* name : known) {
        if (!std::memcmp(tag, name, 4))
            return true;
    }
    return false;
}

// "VYR5" and the format version; false for anything else, a short header included, with why.
bool readHeader(ruvo::io::InputStream& stream, std::string& why)
{
    uint8_t header[8];
    if (stream.read(header, sizeof header) != sizeof header || std::memcmp(header, "VYR5", 4)) {
        why = "not a scenario file (it does not begin with \"VYR5\")";
        return false;
    }
    // The version is the four bytes after the magic, least significant first.
    uint32_t version = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
    if (version != VyrReader::kFormatVersion) {
        why = "format version " + std::to_string(version) + ", this program reads "
            + std::to_string(VyrReader::kFormatVersion);
        return false;
    }
    return true;
}

// A chunk tag as the reports show it: its four bytes, those outside printable ASCII in hex.
std::string describeTag(const char* tag)
{
    // For example, the bytes 'A', 'B', 0x01 and a double quote show as "AB\x01\x22", quotes
    // included.
    std::string text = "\"";
    for (int i = 0; i < 4; ++i) {
        auto byte = static_cast<unsigned char>(tag[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text.push_back(char(byte));
        } else {
            static constexpr char s_hex[] = "0123456789ABCDEF";
            text += "\\x";
            text.push_back(s_hex[byte >> 4]);
            text.push_back(s_hex[byte & 0xF]);
        }
    }
    return text + "\"";
}

// The reader's own texts begin with this; the reports name the file already.
std::string withoutPrefix(const std::string& message)
{
    constexpr std::string_view prefix = "scenario file: ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

void readChunkHeader(ruvo::io::InputStream& stream, char* tag, uint32_t& size)
{
    // A short tag means the file stopped before ENDS; readChunks adds the chunk offset to whatever
    // this throws.
    if (stream.read(tag, 4) != 4)
        ruvo::io::throwIOFormatException("scenario file: ends before the ENDS chunk");
    size = ruvo::io::readUInt32(stream);
}

// Reads a chunk body of the declared size in blocks, so that a size beyond the end of the file
// fails after reading what is there instead of allocating the declared size up front.
std::vector<uint8_t> readChunkBody(ruvo::io::InputStream& stream, uint32_t size)
{
    // For a declared size of 3 MiB with 1.5 MiB left in the file, the first 1 MiB block reads
    // fully and the second comes up short and fails, so at most 2 MiB is allocated.
    constexpr size_t kBlock = 1 << 20;
    std::vector<uint8_t> body;
    while (body.size() < size) {
        size_t want = std::min<size_t>(kBlock, size - body.size());
        size_t at = body.size();
        body.resize(at + want);
        if (stream.read(body.data() + at, want) != want)
            ruvo::io::throwIOFormatException("scenario file: short chunk");
    }
    return body;
}

}

// Parses the bodies of the known chunks (all but CODE, which is read at the stream level).
class VyrReader::ChunkParser {
public:
    ChunkParser(Content& content, VyrChunkParser& in) : m_content(content), m_in(in) {}

    void parse(const char* tag)
    {
        if (!std::memcmp(tag, "CHAR", 4))
            readCharChunk();
        else if (!std::memcmp(tag, "RTFC", 4))
            readRuntimeFileChunk();
        else if (!std::memcmp(tag, "OPTN", 4))
            readOptionChunk();
        else if (!std::memcmp(tag, "CZIT", 4))
            readSectionChunk();
        else if (!std::memcmp(tag, "DTDE", 4))
            readTypeChunk();
        else if (!std::memcmp(tag, "VARI", 4))
            readVariableChunk();
        else if (!std::memcmp(tag, "EXPL", 4))
            readExportChunk();
        else if (!std::memcmp(tag, "RES2", 4))
            readResourceChunk();
        else if (!std::memcmp(tag, "DSPI", 4))
            readDebugChunk();
    }

    VyrOptionPtr readOptionNode(int depth);
    ketvm::TypePtr readType(const std::vector<ketvm::TypePtr>& table, int depth);

private:
    // This comes from this file's CHAR chunk only when that chunk came first; otherwise it is the
    // code page of the previously loaded content, since parsing starts from a copy of it.
    int fileCodePage() const { return m_content.codePages[0]; }

    void readCharChunk()
    {
        int codePages[3];
        // All three code pages are checked before any is stored, so a bad value leaves the earlier
        // code pages in place.
        for (int& codePage : codePages) {
            uint32_t value = m_in.u32();
            if (!isKnownCodePage(value))
                m_in.fail("unsupported code page");
            codePage = static_cast<int>(value);
        }
        m_in.u32(); // present, unused
        std::memcpy(m_content.codePages, codePages, sizeof codePages);
        m_content.codePagesRead = true;
    }

    void readRuntimeFileChunk()
    {
        // Each name takes at least its zero byte, hence a minimum item size of 1.
        uint32_t count = m_in.count(1);
        std::vector<std::u16string> files;
        files.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            files.push_back(decode(m_in.zstring(), fileCodePage()));
        m_content.runtimeFiles = std::move(files);
    }

    void readOptionChunk()
    {
        // A node of any kind may be read, but only a map is accepted as the root.
        auto root = toVyrOptionMap(readOptionNode(0));
        if (!root)
            throw ruvo::io::IOException("scenario file: the option root is not a map");
        m_content.options = std::move(root);
    }

    void readSectionChunk()
    {
        // Each section takes at least a zero byte and a 4-byte start, hence 5.
        uint32_t count = m_in.count(5);
        std::vector<CodeSection> sections(count);
        for (auto& section : sections) {
            section.name = m_in.zstring();
            section.start = m_in.u32();
        }
        // Fewer than four bytes after the sections cannot be a tag: the rest is ignored like any
        // other tag but "CZPT".
        if (m_in.remaining() >= 4 && m_in.tag() == "CZPT") {
            // The label tables follow in section order, one group per section.
            for (auto& section : sections)
                readLabelTables(section);
        }
        m_content.sections = std::move(sections);
    }

    void readLabelTables(CodeSection& section)
    {
        // Each table has at least flags, base, first and an entry count, which makes 16 bytes.
        uint32_t tableCount = m_in.count(16);
        for (uint32_t t = 0; t < tableCount; ++t) {
            uint32_t flags = m_in.u32();
            uint32_t base = m_in.u32();
            uint32_t first = m_in.u32();
            // Flags bit 0 selects 16-bit entries, otherwise 32-bit ones; for example, flags 1 with
            // count 10 reads 20 bytes.
            uint32_t entrySize = (flags & 1) ? 2 : 4;
            uint32_t count = m_in.count(entrySize);
            auto entries = std::make_shared<std::vector<uint32_t>>(count);
            for (auto& entry : *entries)
                entry = entrySize == 2 ? m_in.u16() : m_in.u32();
            if (count)
                section.labelTables.emplace_back(base, first, std::move(entries));
        }
    }

    void readTypeChunk()
    {
        // Each entry takes at least a name terminator and a type tag, hence 2.
        uint32_t count = m_in.count(2);
        auto manager = std::make_shared<ketvm::TypeManager>();
        std::vector<ketvm::TypePtr> table;
        table.reserve(count);
        // Type-building errors of the VM become format failures of this chunk through fail().
        try {
            for (uint32_t i = 0; i < count; ++i) {
                std::string name = m_in.zstring();
                ketvm::TypePtr type = readType(table, 0);
                manager->registerType(type, name);
                // The type is pushed only after it has been read, so it can name earlier entries
                // by index but never itself.
                table.push_back(std::move(type));
            }
        } catch (const ketvm::VMException& error) {
            m_in.fail(error.what());
        }
        m_content.types = std::move(manager);
    }

    void readVariableChunk()
    {
        // Stored as signed values with no range check here; the variable manager reports an
        // invalid index when it makes the objects.
        auto game = static_cast<int32_t>(m_in.u32());
        auto system = static_cast<int32_t>(m_in.u32());
        m_content.gameVariableType = game;
        m_content.systemVariableType = system;
    }

    void readExportChunk()
    {
        // Each export takes at least a zero byte and a 4-byte offset, hence 5.
        uint32_t count = m_in.count(5);
        std::vector<ExportedFunction> exports(count);
        for (auto& function : exports) {
            function.name = m_in.zstring();
            function.offset = m_in.u32();
        }
        m_content.exports = std::move(exports);
    }

    void readResourceChunk();
    ResourceEntry readResourceRecord();
    VyrPoolString readPoolString(const char* what);
    int32_t compactInteger(uint8_t tag);

    void readDebugChunk()
    {
        std::u16string text = decode(m_in.string(kMaxDebugLength), fileCodePage());
        uint32_t count = m_in.u32();
        // The cap is checked first, then 16 bytes per table: a file-name length and three u32
        // fields.
        if (count > kMaxDebugLength)
            m_in.fail("too many debug tables");
        m_in.requireItems(count, 16);
        std::vector<SourcePositionTable> tables(count);
        for (auto& table : tables) {
            table.fileName = decode(m_in.string(kMaxDebugLength), fileCodePage());
            table.firstValue = m_in.u32();
            table.secondValue = m_in.u32();
            table.count = m_in.u32();
            if (table.count > kMaxDebugLength)
                m_in.fail("debug table too long");
            // Each entry has one value in each of the two u16 arrays, 4 bytes in all.
            m_in.requireItems(table.count, 4);
            table.firstValues = readU16Array(table.count);
            table.secondValues = readU16Array(table.count);
        }
        m_content.debugText = std::move(text);
        m_content.sourceTables = std::move(tables);
    }

    std::shared_ptr<const std::vector<uint16_t>> readU16Array(uint32_t count)
    {
        auto values = std::make_shared<std::vector<uint16_t>>(count);
        for (auto& value : *values)
            value = m_in.u16();
        return values;
    }

    Content& m_content;
    VyrChunkParser& m_in;
    std::vector<uint8_t> m_pool;
};

VyrOptionPtr VyrReader::ChunkParser::readOptionNode(int depth)
{
    // Bounds the recursion, so a deeply nested tree fails instead of exhausting the stack.
    if (depth > kMaxNesting)
        m_in.fail("option nodes nested too deeply");
    uint8_t tag = m_in.u8();
    switch (static_cast<VyrOptionTag>(tag)) {
    case VyrOptionTag::Map: {
        // Each entry takes at least a 4-byte key length and a 1-byte node tag, hence 5.
        uint32_t count = m_in.count(5);
        auto map = std::make_shared<VyrOptionMap>();
        for (uint32_t i = 0; i < count; ++i) {
            std::string key = m_in.string(kMaxOptionString);
            VyrOptionPtr value = readOptionNode(depth + 1);
            // For a duplicate key, the later node is read in full and then dropped.
            map->insert(std::move(key), std::move(value));
        }
        return map;
    }
    case VyrOptionTag::Tuple: {
        uint32_t count = m_in.count(1);
        auto tuple = std::make_shared<VyrOptionTuple>();
        tuple->items.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            tuple->items.push_back(readOptionNode(depth + 1));
        return tuple;
    }
    case VyrOptionTag::Integer:
        return std::make_shared<VyrOptionInteger>(static_cast<int32_t>(m_in.u32()));
    case VyrOptionTag::String:
        return std::make_shared<VyrOptionString>(decode(m_in.string(kMaxOptionString), fileCodePage()));
    case VyrOptionTag::Resource:
        return std::make_shared<VyrOptionResource>(m_in.u32());
    case VyrOptionTag::Label:
        return std::make_shared<VyrOptionLabel>(m_in.u32());
    case VyrOptionTag::Binary:
        return std::make_shared<VyrOptionBinary>(m_in.string(kMaxOptionBinary));
    }
    throw ruvo::io::IOException("scenario file: unknown option node tag");
}

ketvm::TypePtr VyrReader::ChunkParser::readType(const std::vector<ketvm::TypePtr>& table, int depth)
{
    if (depth > kMaxNesting)
        m_in.fail("types nested too deeply");
    uint8_t tag = m_in.u8();
    // Tags: 0 is a primitive kind, 1 an array of a count and an element type, 3 a record of named
    // members, and 255 an index into the types read so far; any other tag fails.
    switch (tag) {
    case 0: {
        uint8_t kind = m_in.u8();
        if (kind > ketvm::kMaxPrimitiveKind)
            m_in.fail("unknown primitive kind");
        return ketvm::makePrimitiveType(static_cast<ketvm::PrimitiveKind>(kind));
    }
    case 1: {
        // Unlike record members, the array length is not checked against the body, since no bytes
        // follow per element; only the element type follows.
        uint32_t count = m_in.u32();
        ketvm::TypePtr element = readType(table, depth + 1);
        return ketvm::makeArrayType(std::move(element), count);
    }
    case 3: {
        uint32_t count = m_in.count(2);
        std::vector<ketvm::RecordType::Member> members;
        members.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            std::string name = m_in.zstring();
            members.push_back({ std::move(name), readType(table, depth + 1) });
        }
        return std::make_shared<ketvm::RecordType>(std::move(members));
    }
    case 255: {
        uint32_t index = m_in.u32();
        if (index >= table.size())
            m_in.fail("type reference beyond the table");
        return table[index];
    }
    default:
        m_in.fail("unknown type tag");
    }
}

void VyrReader::ChunkParser::readResourceChunk()
{
    // The pool comes first because the resource records address their strings in it by offset.
    uint32_t poolSize = m_in.count(1);
    std::string pool = m_in.bytes(poolSize);
    m_pool.assign(pool.begin(), pool.end());
    // The smallest record is 7 bytes: three pool strings of at least 2 bytes each (a tag and one
    // offset byte) and a one-byte property count.
    uint32_t count = m_in.count(7);
    std::vector<ResourceEntry> resources;
    resources.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        resources.push_back(readResourceRecord());
    // emplace keeps the first index for a repeated name, so findResourceIndex returns the earliest
    // such resource.
    std::unordered_map<std::string, int> index;
    for (size_t i = 0; i < resources.size(); ++i)
        index.emplace(resources[i].name, static_cast<int>(i));
    m_content.resources = std::move(resources);
    m_content.resourceIndex = std::move(index);
}

ResourceEntry VyrReader::ChunkParser::readResourceRecord()
{
    ResourceEntry entry;
    entry.name = readPoolString("resource name");
    entry.category = readPoolString("resource category");
    entry.fileKind = readPoolString("resource file kind");
    uint8_t tag = m_in.u8();
    if ((tag & 0xF0) == 0x90)
        m_in.fail("resource property count is not an integer");
    int32_t count = compactInteger(tag);
    if (count < 0)
        m_in.fail("negative resource property count");
    // Two bytes per property is a lower bound, since a name pool string alone takes two.
    m_in.requireItems(static_cast<uint32_t>(count), 2);
    entry.properties.resize(static_cast<size_t>(count));
    for (auto& property : entry.properties) {
        property.name = readPoolString("resource property name");
        uint8_t valueTag = m_in.u8();
        // Tags 0x90 to 0x97 are read as a pool string, which then accepts only 0x90 to 0x93; any
        // other tag is read as a compact integer.
        if ((valueTag & 0xF8) == 0x90) {
            property.kind = ResourceProperty::Kind::PoolString;
            // readPoolString reads its own tag, so the tag byte just read is put back.
            m_in.unread();
            property.string = readPoolString("resource property value");
        } else {
            property.integer = compactInteger(valueTag);
        }
    }
    return entry;
}

int32_t VyrReader::ChunkParser::compactInteger(uint8_t tag)
{
    // Small form: the low five bits as a signed value from -16 to 15. Tag 0x05 gives 5, and tag
    // 0x1F gives 15 - 16 = -1.
    if ((tag & 0xE0) == 0)
        return (tag & 0x0F) - (tag & 0x10);
    // Long form: only tags 0x80 to 0x83, followed by 1 to 4 little-endian bytes.
    if ((tag & 0xF8) != 0x80 || (tag & 4))
        m_in.fail("malformed compact value");
    uint32_t length = (tag & 3) + 1;
    uint32_t value = 0;
    for (uint32_t i = 0; i < length; ++i)
        value |= static_cast<uint32_t>(m_in.u8()) << (8 * i);
    // For example, tag 0x80 with byte 0xFF has length 1 and sign bit 0x80, so (0xFF ^ 0x80) - 0x80
    // = -1; a 4-byte value is already full width.
    if (length < 4) {
        uint32_t signBit = 1u << (8 * length - 1);
        value = (value ^ signBit) - signBit; // sign-extend, modulo 2^32
    }
    return static_cast<int32_t>(value);
}

VyrPoolString VyrReader::ChunkParser::readPoolString(const char* what)
{
    uint8_t tag = m_in.u8();
    // Only tags 0x90 to 0x93 are pool strings; clearing bit 4 turns them into the long compact
    // tags 0x80 to 0x83 for the offset.
    if ((tag & 0xF8) != 0x90 || (tag & 4))
        m_in.fail(std::string(what) + " is not a pool string");
    int32_t offset = compactInteger(static_cast<uint8_t>(tag & ~0x10));
    uint64_t size = m_pool.size();
    // The offset must leave room for the 4-byte length; a pool of size 10 allows offsets 0 to 6.
    if (offset < 0 || static_cast<uint64_t>(offset) + 4 > size)
        m_in.fail("pool string outside the pool");
    uint32_t length;
    std::memcpy(&length, m_pool.data() + offset, 4);
    // The sum is computed in 64 bits, so an offset plus a length near 2^32 cannot wrap past the
    // check.
    if (static_cast<uint64_t>(offset) + 4 + length > size)
        m_in.fail("pool string outside the pool");
    return VyrPoolString(reinterpret_cast<const char*>(m_pool.data()) + offset + 4, length);
}

VyrReader::VyrReader()
{
    m_content.types = std::make_shared<ketvm::TypeManager>();
    m_content.code = std::make_shared<const std::vector<uint8_t>>();
}

VyrReader::~VyrReader() = default;

bool VyrReader::readFile(const std::u16string& path)
{
    // Parsing fills a copy; m_content changes only at the end, after both the file and its
    // directory have worked out.
    Content content = m_content;
    m_failure = Failure::None;
    m_failureText.clear();
    {
        ruvo::io::FileInputStream stream(path);
        if (!stream.isOpen()) {
            m_failure = Failure::Open;
            // The system's text for the open error becomes the failure text.
            m_failureText = std::strerror(stream.file().openError());
            return false;
        }
        if (!parse(stream, content, m_failureText)) {
            m_failure = Failure::Format;
            return false;
        }
    }
    // An empty full directory path is logged and fails the read, and the parsed content is
    // dropped.
    std::u16string directory = ruvo::util::getFullDirectoryPath(path);
    if (directory.empty()) {
        ruvo::core::log(ruvo::core::LogLevelError,
            ruvo::core::translate("Cannot get full-path name of the VYR file. An error occured in opening the VYR file."));
        return false;
    }
    m_content = std::move(content);
    m_path = path;
    m_directory = std::move(directory);
    return true;
}

bool VyrReader::load()
{
    // Re-reads the path of the last successful readFile; listeners such as the variable manager
    // are told only when that reload succeeds.
    if (!readFile(m_path))
        return false;
    for (auto* listener : m_listeners)
        listener->loaded(*this);
    return true;
}

bool VyrReader::readStream(ruvo::io::InputStream& stream)
{
    // Like readFile, but from any stream; the path, the directory and the listeners are left
    // alone.
    Content content = m_content;
    m_failure = Failure::None;
    m_failureText.clear();
    if (!parse(stream, content, m_failureText)) {
        m_failure = Failure::Format;
        return false;
    }
    m_content = std::move(content);
    return true;
}

bool VyrReader::parse(ruvo::io::InputStream& stream, Content& content, std::string& why)
{
    try {
        if (!readHeader(stream, why))
            return false;
        readChunks(stream, content);
    } catch (const ruvo::io::IOException& e) {
        // An exception with an empty message falls back to what().
        why = withoutPrefix(e.message().empty() ? std::string(e.what()) : e.message());
        return false;
    }
    return true;
}

void VyrReader::readChunks(ruvo::io::InputStream& stream, Content& content)
{
    // Where the chunk begins in the file, for the reports.
    uint64_t offset = 8;
    // The list is rebuilt on each read, because the content copy still holds the previous read's
    // list.
    content.skippedChunks.clear();
    for (;;) {
        char tag[4];
        uint32_t size;
        try {
            readChunkHeader(stream, tag, size);
        } catch (const ruvo::io::IOException& e) {
            // The offset is where the next chunk would begin, for example the end of a file that
            // stops after its last chunk without ENDS.
            throw ruvo::io::IOFormatException(withoutPrefix(e.message()) + " (at byte " + std::to_string(offset) + ")");
        }
        // The size of ENDS is not used, and nothing after it is read.
        if (!std::memcmp(tag, "ENDS", 4))
            return;
        try {
            if (!std::memcmp(tag, "CODE", 4)) {
                std::vector<uint8_t> code = readChunkBody(stream, size);
                // Unscrambling starts at the first body byte, which the scrambler requires.
                VyrCodeScrambler::unscramble(code.data(), code.size());
                content.code = std::make_shared<const std::vector<uint8_t>>(std::move(code));
            } else if (!isKnownChunk(tag)) {
                // Unknown chunks are passed over by their declared size and listed for the
                // reports.
                ruvo::io::skipFully(stream, size);
                content.skippedChunks.push_back(
                    describeTag(tag) + " (" + std::to_string(size) + " bytes at byte " + std::to_string(offset) + ")");
            } else {
                std::vector<uint8_t> body = readChunkBody(stream, size);
                // The parser sees only this body, so a field running past it fails inside this
                // chunk instead of reading into the next one; bytes left after the parsed fields
                // are ignored.
                VyrChunkParser in(body.data(), body.size());
                ChunkParser(content, in).parse(tag);
            }
        } catch (const ruvo::io::IOException& e) {
            // Every failure inside a chunk is reported with the chunk's tag, size and start
            // offset.
            throw ruvo::io::IOFormatException("chunk " + describeTag(tag) + " (" + std::to_string(size) + " bytes at byte "
                + std::to_string(offset) + "): " + withoutPrefix(e.message().empty() ? std::string(e.what()) : e.message()));
        }
        // The next chunk starts after the 8-byte header and the body; a chunk at byte 8 with size
        // 16 puts the next one at byte 32.
        offset += 8 + uint64_t(size);
    }
}

const std::u16string* VyrReader::getRuntimeFile(int index) const
{
    if (index < 0 || index >= getRuntimeFileCount())
        return nullptr;
    // The pointer points into the current content and is no longer valid once a later read
    // replaces that content.
    return &m_content.runtimeFiles[static_cast<size_t>(index)];
}

VyrOptionMapPtr VyrReader::getOptionMap(const std::string& key) const
{
    return getVyrOptionMap(m_content.options, key);
}

int32_t VyrReader::getOptionInt(const std::string& key, int32_t defaultValue) const
{
    return getVyrOptionInt(m_content.options, key, defaultValue);
}

std::u16string VyrReader::getOptionString(const std::string& key, const std::u16string& defaultValue) const
{
    return getVyrOptionString(m_content.options, key, defaultValue);
}

VyrOptionTuplePtr VyrReader::getOptionTuple(const std::string& key) const
{
    return getVyrOptionTuple(m_content.options, key);
}

int32_t VyrReader::getOptionInt(const VyrReader* reader, const std::string& key, int32_t defaultValue)
{
    return reader ? reader->getOptionInt(key, defaultValue) : defaultValue;
}

std::u16string VyrReader::getOptionString(const VyrReader* reader, const std::string& key, const std::u16string& defaultValue)
{
    return reader ? reader->getOptionString(key, defaultValue) : defaultValue;
}

uint32_t VyrReader::sectionIndexOf(int64_t offset) const
{
    uint32_t count = sectionCount();
    auto& sections = m_content.sections;
    // The search treats the sections as sorted by start. An offset that is negative, before the
    // first section or past the code gives the count, meaning not found.
    if (offset < 0 || count == 0 || offset < sections[0].start)
        return count;
    // Example with starts 0, 100 and 250 and a code length of 400: offset 120 gives 1, offset 300
    // gives 2 and offset 450 gives 3, the count.
    for (uint32_t i = 1; i < count; ++i) {
        if (offset < sections[i].start)
            return i - 1;
    }
    return offset < codeLength() ? count - 1 : count;
}

uint32_t VyrReader::findSection(const std::string& name) const
{
    auto& sections = m_content.sections;
    for (uint32_t i = 0; i < sections.size(); ++i) {
        if (sections[i].name == name)
            return i;
    }
    return sectionCount();
}

std::pair<uint32_t, uint32_t> VyrReader::sectionRange(uint32_t index) const
{
    uint32_t length = codeLength();
    // index must be below sectionCount(). Both ends are clamped to the code, and the end never
    // comes before the start: with starts 100 and 50, section 0 gets the empty range 100 to 100.
    uint32_t start = std::min(m_content.sections[index].start, length);
    uint32_t end = length;
    if (index + 1 < sectionCount())
        end = std::clamp(m_content.sections[index + 1].start, start, length);
    return { start, end };
}

const ResourceEntry* VyrReader::getResource(int index)
{
    if (index < 0 || index >= getResourceCount())
        return nullptr;
    // Only indexed lookups are marked as read; getResourceName and findResourceIndex do not mark
    // anything.
    if (m_readMarker)
        m_readMarker->markResourceRead(index);
    return &m_content.resources[static_cast<size_t>(index)];
}

std::string VyrReader::getResourceName(int index) const
{
    if (index < 0 || index >= getResourceCount())
        return {};
    return m_content.resources[static_cast<size_t>(index)].name;
}

int VyrReader::findResourceIndex(const std::string& name) const
{
    // The empty name stands for no resource, the same as what writeResourceIndex saves for an
    // index out of range.
    if (name.empty())
        return -1;
    auto it = m_content.resourceIndex.find(name);
    return it == m_content.resourceIndex.end() ? -1 : it->second;
}

const VyrReader::CodePointerOptions& VyrReader::codePointerOptions() const
{
    // Computed from the CodePointer options on the first call and kept in m_codePointerOptions;
    // each missing key keeps the default of CodePointerOptions.
    if (!m_codePointerOptions) {
        CodePointerOptions options;
        VyrOptionMapPtr map = getOptionMap("CodePointer");
        options.contextLenBack = getVyrOptionInt(map, "ContextLenBack", options.contextLenBack);
        options.contextLenFore = getVyrOptionInt(map, "ContextLenFore", options.contextLenFore);
        options.matchingLenBack = getVyrOptionInt(map, "CompletelyMatchingLenBack", options.matchingLenBack);
        options.matchingLenFore = getVyrOptionInt(map, "CompletelyMatchingLenFore", options.matchingLenFore);
        m_codePointerOptions = options;
    }
    return *m_codePointerOptions;
}

void writeResourceIndex(ruvo::io::OutputStream& stream, const VyrReader& reader, int index)
{
    // Saves the name rather than the index, so a save still finds its resource after the
    // scenario's table is reordered; an index out of range saves an empty name.
    ruvo::io::writeString(stream, reader.getResourceName(index));
}

int readResourceIndex(ruvo::io::InputStream& stream, const VyrReader& reader)
{
    // An empty name loads as -1, and a name the scenario no longer has fails the load.
    std::string name = ruvo::io::readString(stream, kMaxSavedName);
    if (name.empty())
        return -1;
    int index = reader.findResourceIndex(name);
    if (index < 0)
        throw ruvo::io::IOFormatException("saved resource no longer in the scenario");
    return index;
}

}
