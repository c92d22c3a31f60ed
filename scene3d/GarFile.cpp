/*
 * Reads the GAR format through a buffered stream over one descriptor. GarFile::open reads the
 * 28-byte header at offset 0, then the block table at the header's offset, then the root
 * collection from the root block. Sub-collections are read later, by loadAllCollections or on
 * demand by walkPath, from the block named by a child's "BID". Every failure is thrown as
 * gar::IOException carrying a message text, and GarFile's public operations catch it and return
 * that text instead. Lookups use only the table and collections already read, so they keep working
 * after the file is closed.
 */
#include "scene3d/GarFile.h"

#include "core/IOException.h"
#include "core/LittleEndian.h"
#include "core/PathUtil.h"
#include "core/PosixFile.h"
#include "core/TextEncoding.h"

#include <algorithm>
#include <cstring>

namespace gar {

namespace {

// The reader's message texts. They stay inside the reader: callers only see that something failed.
const char* const kSeekFailed = "ファイルのシークに失敗しました。";
const char* const kReadTooLarge = "読み取りサイズが大きすぎます。";
const char* const kReadFailed = "ファイルの読み込みに失敗しました。";
const char* const kWriteTooLarge = "書き込みサイズが大きすぎます。";
const char* const kWriteFailed = "ファイルの書き込みに失敗しました。";
const char* const kStreamNotOpen = "開いていないストリームから読み込もうとしました。";
const char* const kEmptyFileName = "ファイル名が空です。";
const char* const kNoFullPath = "ファイルのフルパス名が取得できませんでした。";
const char* const kCannotOpen = "アーカイブファイルが開けませんでした。";
const char* const kBadMagic = "ファイルヘッダーの識別子が合っていません。";
const char* const kBadVersion = "ファイルヘッダーのバージョンが合っていません。";
const char* const kBadBlockCount = "ファイル内のブロック数が正しくありません。";
const char* const kBadBlock = "ブロックの読み込み・登録に失敗しました。";
const char* const kBadTotalEnd = "全ブロック末尾位置が合っていません。";
const char* const kNoCollectionBlock = "コレクションデータのブロック情報を取得できませんでした。";
const char* const kTooManyChildren = "コレクション内の子要素数が大きすぎます。";
const char* const kTooManyProperties = "プロパティ数が多すぎます。";
const char* const kBadNamePosition = "プロパティ名の位置が正しくありません。";
const char* const kChildRefused = "読み込んだ子要素をコレクションへ追加できませんでした。";
const char* const kRootFailed = "ルートコレクションの読み込みに失敗しました。";
const char* const kRootNotLoaded = "ルートコレクションが読み込まれていません。";
const char* const kUnboundCollection = "ブロックと関連づけられていないコレクションが見つかりました。";
const char* const kCollectionFailed = "コレクションの読み取りに失敗しました。";
const char* const kEmptyPath = "アーカイブ内パス指定が空です。";
const char* const kPathNotRooted = "アーカイブ内パス指定は必ず/や\\で始まらなければなりません。";
const char* const kBadPathCharacter = "パス名に使用できない文字が含まれています。";
const char* const kNoBlock = "ブロック情報を取得できませんでした。";

// Routes each reader error into one exception type, so GarFile's public operations need to catch
// only gar::IOException.
[[noreturn]] void fail(const std::string& text)
{
    throw IOException(text);
}

// Reads shorter than this are served through one buffer of this size. Longer reads go straight
// into the caller's memory.
constexpr size_t kBufferSize = 65536;
constexpr uint8_t kMagic[4] = { 'G', 'A', 'R', ' ' };

bool sizeTooLarge(int64_t count)
{
    uint64_t n = uint64_t(count);
    // The count is reinterpreted as unsigned, so a negative count has its high half set and is
    // refused. For example, -1 and 0xFFFFFFFF are refused, while 0xFFFFFFFE passes.
    return (n >> 32) != 0 || uint32_t(n) == 0xFFFFFFFFu;
}

}

// ---- BinaryFileStreamRuvo

struct BinaryFileStreamRuvo::Impl {
    ruvo::io::PosixFile file;
    std::vector<uint8_t> buffer;
    int64_t bufferStart { 0 }; // file position of buffer[0]
    // The number of valid bytes in the buffer. A value of 0 makes the buffered range empty, so no
    // position hits it and the next read refills.
    size_t bufferLength { 0 };
    // The logical read and write position. The descriptor's own offset is set from it only just
    // before a read or write.
    int64_t position { 0 };
};

BinaryFileStreamRuvo::BinaryFileStreamRuvo() : m_impl(std::make_unique<Impl>()) {}

BinaryFileStreamRuvo::~BinaryFileStreamRuvo() = default;

bool BinaryFileStreamRuvo::openRead(const std::u16string& path)
{
    // Reopening discards the previous descriptor and buffer, and the position starts again at 0.
    close();
    m_impl->file.open(path, ruvo::io::PosixFile::ModeRead | ruvo::io::PosixFile::ModeOpenExisting,
        ruvo::io::PosixFile::ShareRead);
    return m_impl->file.isOpen();
}

void BinaryFileStreamRuvo::close()
{
    m_impl->file.close();
    m_impl->buffer.clear();
    // This releases the buffer's memory as well as emptying it; read resizes it again on the next
    // refill.
    m_impl->buffer.shrink_to_fit();
    m_impl->bufferLength = 0;
    m_impl->position = 0;
}

bool BinaryFileStreamRuvo::isOpen() const
{
    return m_impl->file.isOpen();
}

void BinaryFileStreamRuvo::seek(int64_t position)
{
    if (!isOpen() || position < 0)
        fail(kSeekFailed);
    // seek only records the position. A position past the end of the file is accepted here and
    // fails at the next read.
    m_impl->position = position;
}

void BinaryFileStreamRuvo::read(void* buffer, int64_t count)
{
    if (sizeTooLarge(count))
        fail(kReadTooLarge);
    if (!isOpen())
        fail(kReadFailed);
    Impl& d = *m_impl;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t left = size_t(count);
    try {
        while (left > 0) {
            // A buffer hit copies what the buffer holds from the position onward. For example,
            // with bufferStart 0, length 65536, position 65530 and count 10, six bytes are copied,
            // position 65536 then misses, and the buffer refills from there.
            if (d.position >= d.bufferStart && d.position < d.bufferStart + int64_t(d.bufferLength)) {
                size_t at = size_t(d.position - d.bufferStart);
                size_t n = std::min(left, d.bufferLength - at);
                std::memcpy(out, d.buffer.data() + at, n);
                out += n;
                left -= n;
                d.position += int64_t(n);
                continue;
            }
            d.file.seek(d.position, 0);
            // A large remainder bypasses the buffer. The buffer keeps its old range, which still
            // matches the file because reading changes nothing.
            if (left >= kBufferSize) {
                d.file.read(out, left);
                d.position += int64_t(left);
                return;
            }
            d.buffer.resize(kBufferSize);
            d.bufferStart = d.position;
            // readSome may return fewer bytes near the end of the file. A result of 0 means the
            // position is at or past the end, so the read cannot complete.
            d.bufferLength = d.file.readSome(d.buffer.data(), kBufferSize);
            if (d.bufferLength == 0)
                fail(kReadFailed);
        }
    } catch (const ruvo::io::IOException&) {
        // bufferStart may already name the new position while its contents failed to load, so the
        // buffer is emptied before reporting.
        d.bufferLength = 0;
        fail(kReadFailed);
    }
}

void BinaryFileStreamRuvo::write(const void* buffer, int64_t count)
{
    if (sizeTooLarge(count))
        fail(kWriteTooLarge);
    if (!isOpen())
        fail(kWriteFailed);
    try {
        // The written range may overlap buffered bytes, so the buffer is dropped before writing.
        m_impl->bufferLength = 0;
        m_impl->file.seek(m_impl->position, 0);
        m_impl->file.write(buffer, size_t(count));
        m_impl->position += count;
    } catch (const ruvo::io::IOException&) {
        fail(kWriteFailed);
    }
}

int64_t BinaryFileStreamRuvo::position() const
{
    if (!isOpen())
        fail(kStreamNotOpen);
    return m_impl->position;
}

int64_t BinaryFileStreamRuvo::size() const
{
    if (!isOpen())
        fail(kStreamNotOpen);
    try {
        return m_impl->file.size();
    } catch (const ruvo::io::IOException&) {
        fail(kReadFailed);
    }
}

// ---- BlockAllocationTable

bool BlockAllocationTable::registerBlock(int32_t id, int64_t offset, int64_t size)
{
    uint64_t usize = uint64_t(size);
    // The second test is the overflow-free form of runningEnd + size > Limit. A negative size
    // becomes a huge unsigned value and fails the first test.
    if (usize > Limit || m_runningEnd > Limit - usize)
        return false;
    // Blocks must be contiguous from 0 in table order. For example, (id 5, offset 0, size 100)
    // followed by (id -1, offset 100, size 20) leaves the running end at 120.
    if (uint64_t(offset) != m_runningEnd)
        return false;
    // Id -1 marks an anonymous block: it is stored with hasId false but never indexed, so getBlock
    // cannot find it.
    if (id != -1 && (id < 0 || id > MaxId || m_index.count(id) != 0))
        return false;
    Block block { id != -1, int64_t(m_runningEnd), size, id };
    // The index is recorded before push_back, so it equals the new block's position in m_blocks.
    if (id != -1)
        m_index.emplace(id, m_blocks.size());
    m_blocks.push_back(block);
    m_runningEnd += usize;
    return true;
}

std::optional<BlockAllocationTable::Block> BlockAllocationTable::getBlock(int32_t id) const
{
    // Negative ids are never indexed, including -1.
    if (id < 0)
        return std::nullopt;
    auto it = m_index.find(id);
    if (it == m_index.end())
        return std::nullopt;
    return m_blocks[it->second];
}

// ---- properties and collections

std::optional<std::string> getStringProperty(const PropertyMap& properties, const std::string& name)
{
    auto it = properties.find(name);
    // A string value is tag byte 1 followed by the text, which may be empty.
    if (it == properties.end() || it->second.empty() || uint8_t(it->second[0]) != 1)
        return std::nullopt;
    return it->second.substr(1);
}

std::optional<int32_t> getInt32Property(const PropertyMap& properties, const std::string& name)
{
    auto it = properties.find(name);
    // An int32 value is tag byte 5 plus 4 little-endian bytes, exactly 5 bytes in all.
    if (it == properties.end() || it->second.size() != 5 || uint8_t(it->second[0]) != 5)
        return std::nullopt;
    return int32_t(ruvo::core::loadLe32(reinterpret_cast<const uint8_t*>(it->second.data()) + 1));
}

std::optional<int64_t> getInt64Property(const PropertyMap& properties, const std::string& name)
{
    auto it = properties.find(name);
    // An int64 value is tag byte 10 plus 8 little-endian bytes, exactly 9 bytes in all.
    if (it == properties.end() || it->second.size() != 9 || uint8_t(it->second[0]) != 10)
        return std::nullopt;
    return int64_t(ruvo::core::loadLe64(reinterpret_cast<const uint8_t*>(it->second.data()) + 1));
}

std::optional<int32_t> getContentKind(const PropertyMap& properties)
{
    // An absent "CTYPE" counts as block content. A present one that is not an int32 from 0 to 2
    // gives none, which addChild refuses.
    if (properties.find("CTYPE") == properties.end())
        return ContentBlock;
    std::optional<int32_t> kind = getInt32Property(properties, "CTYPE");
    if (!kind || *kind < ContentBlock || *kind > ContentExternalFile)
        return std::nullopt;
    return kind;
}

Collection::~Collection()
{
    // A sub-collection may outlive this one through another shared_ptr. Clearing its parent keeps
    // parent() from pointing at freed memory.
    for (auto& [name, entry] : m_children)
        if (entry.collection)
            entry.collection->m_parent = nullptr;
}

bool Collection::addChild(PropertyMap properties)
{
    std::optional<std::string> name = getStringProperty(properties, "NAME");
    if (!name)
        return false;
    std::optional<int32_t> kind = getContentKind(properties);
    if (!kind)
        return false;
    if (*kind != ContentExternalFile && !getInt32Property(properties, "BID"))
        return false;
    // A duplicate name is refused instead of replaced, and readCollection then fails the whole
    // record.
    if (m_children.count(*name) != 0)
        return false;
    // The sub-collection starts unread. loadSubCollection fills it in on demand.
    m_children.emplace(*name, Entry { std::move(properties), nullptr });
    return true;
}

Collection::Entry* Collection::findChild(const std::string& name)
{
    auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : &it->second;
}

// ---- paths

int64_t findPathSeparator(const std::string& s, size_t i)
{
    // For example, "/a/b" from index 1 gives 2, and "abc" from index 0 gives 3. A byte of 0xE3
    // gives -1, so non-ASCII names cannot be walked.
    for (; i < s.size(); ++i) {
        uint8_t c = uint8_t(s[i]);
        if (c == '/' || c == '\\')
            return int64_t(i);
        if (c < 0x20 || c >= 0x80)
            return -1;
    }
    return int64_t(s.size());
}

std::optional<std::u16string> normalizeExternalPath(const std::string& bytes)
{
    // Embedded NULs are checked on the raw bytes before decoding.
    if (bytes.empty() || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    // Decode first: a second byte of a double-byte character may be 0x5C, which is no separator.
    std::u16string text = ruvo::util::decodeString(bytes, ruvo::util::getAnsiCodePage());
    // Refusing ':' rules out drive letters such as "C:x" as well as alternate stream names.
    if (text.empty() || text.find(u'\0') != std::u16string::npos || text.find(u':') != std::u16string::npos)
        return std::nullopt;
    std::replace(text.begin(), text.end(), u'\\', u'/');
    // After the replacement this also catches a leading backslash, such as "\\server\share".
    if (text[0] == u'/')
        return std::nullopt;
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The <= bound lets the text after the last separator be handled as one more part. Once start
    // passes the end, the loop stops.
    while (start <= text.size()) {
        size_t end = text.find(u'/', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string part = text.substr(start, end - start);
        // For example, "a/./b/../c" gives the parts [a], [a], [a, b], [a], [a, c], and so "a/c".
        // "../x" fails at once because nothing is left to pop.
        if (part == u"..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    // ".", "./" and "a/.." all leave no part, so they give none.
    if (parts.empty())
        return std::nullopt;
    std::u16string result;
    for (const auto& part : parts) {
        if (!result.empty())
            result += u'/';
        result += part;
    }
    return result;
}

// ---- GarFile

struct GarFile::Impl {
    BinaryFileStreamRuvo stream;
    // The file offset of the block table, taken from the header.
    int64_t tableOffset { 0 };
    int32_t reserved1 { 0 };
    int32_t reserved2 { 0 };
    // Stays -1 until the header is read, and -1 is never a valid collection block.
    int32_t rootBlockId { -1 };
    std::shared_ptr<BlockAllocationTable> table;
    std::shared_ptr<Collection> root;
    std::u16string path;
    std::u16string directory;

    // The file size, taken once at open. It bounds the table size and the sizes read from
    // collection records.
    int64_t fileSize { 0 };
    // Counts the collection reads that passed the cycle and depth checks since the last open. It
    // bounds total work across open, loadAllCollections and walkPath.
    size_t collectionReads { 0 };

    // Every read passes through here, so reading after closeFile throws instead of touching a
    // closed descriptor.
    void requireOpen()
    {
        if (!stream.isOpen())
            fail(kStreamNotOpen);
    }
    void readBytes(void* buffer, int64_t count)
    {
        requireOpen();
        stream.read(buffer, count);
    }
    int32_t readInt32()
    {
        uint8_t b[4];
        readBytes(b, 4);
        return int32_t(ruvo::core::loadLe32(b));
    }
    int64_t readInt64()
    {
        uint8_t b[8];
        readBytes(b, 8);
        return int64_t(ruvo::core::loadLe64(b));
    }
    uint16_t readUInt16()
    {
        uint8_t b[2];
        readBytes(b, 2);
        return ruvo::core::loadLe16(b);
    }

    void readHeader();
    void readBlockTable();
    std::shared_ptr<Collection> readCollection(int32_t blockId, Collection* parent);
    void loadCollections(Collection& collection);
    std::shared_ptr<Collection> loadSubCollection(Collection& collection, Collection::Entry& entry);
};

void GarFile::Impl::readHeader()
{
    // All values are little-endian: 4 magic bytes, u16 major, u16 minor, i64 table offset, two i32
    // values and the i32 root block id, 28 bytes in all. Only version 1.0 is accepted.
    requireOpen();
    stream.seek(0);
    uint8_t magic[4];
    readBytes(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0)
        fail(kBadMagic);
    uint16_t major = readUInt16();
    uint16_t minor = readUInt16();
    if (major != 1 || minor != 0)
        fail(kBadVersion);
    tableOffset = readInt64();
    reserved1 = readInt32();
    reserved2 = readInt32();
    rootBlockId = readInt32();
}

void GarFile::Impl::readBlockTable()
{
    requireOpen();
    stream.seek(tableOffset);
    // The table is an i32 count from 2 to MaxId, an i64 total end, then count entries of i32 id,
    // i64 offset and i64 size.
    int32_t count = readInt32();
    if (count < 2 || count > BlockAllocationTable::MaxId)
        fail(kBadBlockCount);
    int64_t totalEnd = readInt64();
    // Every entry takes 20 bytes: a count the rest of the file cannot hold is refused before allocating.
    int64_t left = fileSize - stream.position();
    // For example, with fileSize 1000 and the position at 200, left is 800. A count of 41 needs
    // 820 bytes and is refused.
    if (left < 0 || int64_t(count) * 20 > left)
        fail(kBadBlockCount);
    std::vector<uint8_t> entries(size_t(count) * 20);
    readBytes(entries.data(), int64_t(entries.size()));
    auto newTable = std::make_shared<BlockAllocationTable>();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = entries.data() + size_t(i) * 20;
        int32_t id = int32_t(ruvo::core::loadLe32(p));
        int64_t offset = int64_t(ruvo::core::loadLe64(p + 4));
        int64_t size = int64_t(ruvo::core::loadLe64(p + 12));
        if (!newTable->registerBlock(id, offset, size))
            fail(kBadBlock);
    }
    // The summed block sizes must equal the total end recorded in the table.
    if (newTable->runningEnd() != uint64_t(totalEnd))
        fail(kBadTotalEnd);
    // The table is replaced only after every entry checks out, so a failed read keeps the previous
    // one.
    table = std::move(newTable);
}

// Reads the collection record at the start of a block. None when the block is already being read on the
// path from the root (a cycle), when the nesting is too deep, or when more collections have been read than
// the archive has blocks (sharing blocks between collections could otherwise multiply the work).
std::shared_ptr<Collection> GarFile::Impl::readCollection(int32_t blockId, Collection* parent)
{
    std::optional<BlockAllocationTable::Block> block = table ? table->getBlock(blockId) : std::nullopt;
    if (!block || !block->hasId)
        fail(kNoCollectionBlock);
    int depth = 0;
    // Walks up the parent chain, counting the depth on the way; a root read has depth 0. For
    // example, reading block 1 again below root(1) then a(2) finds block 1 and gives none.
    for (Collection* c = parent; c; c = c->parent()) {
        if (c->blockId() == blockId)
            return nullptr;
        ++depth;
    }
    // Because of short-circuiting, the counter rises only when the depth is acceptable. An archive
    // of 3 blocks allows at most 3 reads.
    if (depth > MaxDepth || ++collectionReads > table->blocks().size())
        return nullptr;

    stream.seek(block->offset);
    // Sizes read from the record are bounded by what is left of its block (and of the file).
    uint64_t blockEnd = std::min(uint64_t(block->offset) + uint64_t(block->size), uint64_t(fileSize));
    auto left = [&]() -> int64_t {
        int64_t here = stream.position();
        // Once the position reaches or passes blockEnd, left reports 0, so every later size check
        // against it fails.
        return uint64_t(here) >= blockEnd ? 0 : int64_t(blockEnd - uint64_t(here));
    };

    // A record is an i32 whose value is unused, the i32 name-pool size, the pool, another unused
    // i32 and the i32 child count. Each child follows as an i32 property count and properties of
    // i32 name position, i32 value size and value bytes.
    readInt32();
    int32_t poolSize = readInt32();
    if (poolSize < 0 || poolSize > left())
        fail(kReadFailed);
    std::string pool(size_t(poolSize), '\0');
    readBytes(pool.data(), poolSize);
    readInt32();
    uint32_t childCount = uint32_t(readInt32());
    // The unsigned cast makes a negative count huge, so it fails this limit.
    if (childCount >= 0x100000)
        fail(kTooManyChildren);
    // Each child takes at least its 4-byte property count, so a count the block cannot hold fails
    // before any child is read.
    if (int64_t(childCount) * 4 > left())
        fail(kReadFailed);

    auto collection = std::make_shared<Collection>(parent, blockId);
    for (uint32_t c = 0; c < childCount; ++c) {
        uint32_t propertyCount = uint32_t(readInt32());
        if (propertyCount >= 1024)
            fail(kTooManyProperties);
        // Each property takes at least 8 bytes for its name position and value size.
        if (int64_t(propertyCount) * 8 > left())
            fail(kReadFailed);
        PropertyMap properties;
        for (uint32_t k = 0; k < propertyCount; ++k) {
            uint32_t namePosition = uint32_t(readInt32());
            int32_t valueSize = readInt32();
            if (valueSize < 0 || valueSize > left())
                fail(kReadFailed);
            std::string value(size_t(valueSize), '\0');
            readBytes(value.data(), valueSize);
            if (namePosition >= uint32_t(poolSize))
                fail(kBadNamePosition);
            uint8_t length = uint8_t(pool[namePosition]);
            // A pool name is a length byte followed by that many bytes, with a length from 1 to
            // 127 that fits the pool. For example, with poolSize 10 and position 5, length 4 ends
            // at 10 and passes, while length 5 would need 11.
            if (length == 0 || length > 127 || uint64_t(namePosition) + 1 + length > uint64_t(poolSize))
                fail(kBadNamePosition);
            // A name repeated within one child overwrites the earlier value.
            properties[pool.substr(namePosition + 1, length)] = std::move(value);
        }
        if (!collection->addChild(std::move(properties)))
            fail(kChildRefused);
    }
    return collection;
}

std::shared_ptr<Collection> GarFile::Impl::loadSubCollection(Collection& collection, Collection::Entry& entry)
{
    std::optional<int32_t> blockId = getInt32Property(entry.properties, "BID");
    // An anonymous block (-1) is not indexed, so it cannot hold a collection.
    if (!blockId || *blockId == -1)
        fail(kUnboundCollection);
    std::shared_ptr<Collection> sub = readCollection(*blockId, &collection);
    if (!sub)
        fail(kCollectionFailed);
    // The result is cached in the entry, so later walks reuse it instead of reading again.
    entry.collection = sub;
    return sub;
}

void GarFile::Impl::loadCollections(Collection& collection)
{
    for (auto& [name, entry] : collection.children()) {
        // This compares against the optional value, so a missing or non-int32 "CTYPE" never
        // matches and the child is skipped.
        if (getInt32Property(entry.properties, "CTYPE") != ContentCollection)
            continue;
        if (!entry.collection)
            loadSubCollection(collection, entry);
        // Recursion follows only collections that readCollection accepted, so its depth stays
        // within MaxDepth.
        loadCollections(*entry.collection);
    }
}

GarFile::GarFile() : m_impl(std::make_unique<Impl>()) {}

GarFile::~GarFile() = default;

std::string GarFile::open(const std::u16string& path)
{
    Impl& d = *m_impl;
    // An already open archive reports success without reopening or rereading.
    if (d.stream.isOpen())
        return {};
    try {
        if (path.empty())
            fail(kEmptyFileName);
        std::u16string fullPath = ruvo::util::getFullPathName(path);
        std::u16string fullDirectory = ruvo::util::getFullDirectoryPath(path);
        if (fullPath.empty() || fullDirectory.empty())
            fail(kNoFullPath);
        // The stream opens the path as given, while path() later reports the full path.
        if (!d.stream.openRead(path))
            fail(kCannotOpen);
        try {
            d.fileSize = d.stream.size();
            d.collectionReads = 0;
            d.readHeader();
            d.readBlockTable();
            d.root = d.readCollection(d.rootBlockId, nullptr);
            if (!d.root)
                fail(kRootFailed);
        } catch (...) {
            d.stream.close();
            d.table.reset();
            d.root.reset();
            throw;
        }
        // Set only after a successful open, so a failed open leaves the previous values.
        d.path = fullPath;
        d.directory = fullDirectory;
        return {};
    } catch (const IOException& e) {
        return e.message();
    }
}

std::string GarFile::loadAllCollections()
{
    try {
        if (!m_impl->root)
            fail(kRootNotLoaded);
        m_impl->loadCollections(*m_impl->root);
        return {};
    } catch (const IOException& e) {
        return e.message();
    }
}

void GarFile::closeFile()
{
    m_impl->stream.close();
}

std::pair<Collection*, std::string> GarFile::walkPath(const std::string& path)
{
    if (path.empty())
        fail(kEmptyPath);
    if (path[0] != '/' && path[0] != '\\')
        fail(kPathNotRooted);
    if (!m_impl->root)
        fail(kRootNotLoaded);
    Collection* current = m_impl->root.get();
    size_t i = 0;
    for (;;) {
        ++i;
        // For example, "/" ends here at once, giving the root and an empty rest.
        if (i >= path.size())
            return { current, {} };
        int64_t j = findPathSeparator(path, i);
        if (j < 0)
            fail(kBadPathCharacter);
        Collection::Entry* child = current->findChild(path.substr(i, size_t(j) - i));
        // A missing or non-collection child ends the walk, and the rest is returned from that
        // component on, including any further separators.
        if (!child || getInt32Property(child->properties, "CTYPE") != ContentCollection)
            return { current, path.substr(i) };
        if (!child->collection)
            m_impl->loadSubCollection(*current, *child);
        // For example, "/models/cube.r3m" descends into "models" with i at 7, then the next turn
        // finds "cube.r3m" is no collection and returns it with models.
        current = child->collection.get();
        i = size_t(j);
        // A path ending at a collection name, such as "/models", gives that collection and an
        // empty rest.
        if (i >= path.size())
            return { current, {} };
    }
}

std::pair<Collection*, std::string> GarFile::resolvePath(const std::string& path)
{
    auto result = walkPath(path);
    // The rest must be one component: no separator and no byte that findPathSeparator refuses.
    if (!result.first || findPathSeparator(result.second, 0) != int64_t(result.second.size()))
        fail("アーカイブ内パス指定'" + path + "'が無効です。");
    return result;
}

std::string GarFile::getResourceLocation(const std::string& path, ResourceLocation* location)
{
    try {
        auto [collection, name] = resolvePath(path);
        // An empty rest means the path named a collection, not a resource.
        if (name.empty())
            fail("リソース名'" + path + "'が無効です。");
        Collection::Entry* child = collection->findChild(name);
        if (!child)
            fail("リソース'" + path + "'が見つかりません。");
        std::optional<int32_t> kind = getContentKind(child->properties);
        ResourceLocation found;
        if (kind == ContentBlock) {
            std::optional<int32_t> blockId = getInt32Property(child->properties, "BID");
            std::optional<BlockAllocationTable::Block> block;
            if (blockId && *blockId != -1 && m_impl->table)
                block = m_impl->table->getBlock(*blockId);
            if (!block)
                fail(kNoBlock);
            // Block content lies in the archive file itself, at the block's range.
            found = { m_impl->path, block->offset, block->size };
        } else if (kind == ContentExternalFile) {
            std::optional<std::string> file = getStringProperty(child->properties, "EXTF-PATH");
            std::optional<int64_t> offset = getInt64Property(child->properties, "EXTF-OFF");
            std::optional<int64_t> size = getInt64Property(child->properties, "EXTF-SIZE");
            // A path that would leave the archive's folder, or a negative range, gives the empty location
            // like a missing property.
            std::optional<std::u16string> relative = file ? normalizeExternalPath(*file) : std::nullopt;
            // The external path is appended to the archive's folder, which open stored as a full
            // directory path.
            if (relative && offset && size && *offset >= 0 && *size >= 0)
                found = { m_impl->directory + *relative, *offset, *size };
        } else {
            // This branch covers collection children, since addChild refused every other "CTYPE"
            // value.
            fail("内容が取得できないリソース'" + path + "'が指定されました。");
        }
        // The location is written even when it is empty, and the call still returns success.
        if (location)
            *location = found;
        return {};
    } catch (const IOException& e) {
        return e.message();
    }
}

// Empty until an open succeeds.
const std::u16string& GarFile::path() const
{
    return m_impl->path;
}

const std::u16string& GarFile::directory() const
{
    return m_impl->directory;
}

int32_t GarFile::rootBlockId() const
{
    return m_impl->rootBlockId;
}

const BlockAllocationTable* GarFile::blockTable() const
{
    // Null until a block table has been read successfully.
    return m_impl->table.get();
}

Collection* GarFile::rootCollection() const
{
    return m_impl->root.get();
}

}
