#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The GAR archive: one file holding a tree of named collections whose leaves are byte ranges of the archive
// itself or of files beside it. The reader is self-contained: its failures are gar::IOException with a
// message text, and GarFile's open, load and location operations turn them into that text (empty = success).
// Engine code uses the free functions of scene3d/GarArchive.h, which never let an archive error out.
namespace gar {

class IOException : public std::exception {
public:
    explicit IOException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

class InputStream {
public:
    virtual ~InputStream() = default;
    // From the start of the file.
    virtual void seek(int64_t position) = 0;
    // Exactly count bytes, or throws.
    virtual void read(void* buffer, int64_t count) = 0;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void seek(int64_t position) = 0;
    virtual void write(const void* buffer, int64_t count) = 0;
};

// One file descriptor, read through a small buffer. The archive reader only reads.
class BinaryFileStreamRuvo : public InputStream, public OutputStream {
public:
    BinaryFileStreamRuvo();
    ~BinaryFileStreamRuvo() override;
    BinaryFileStreamRuvo(const BinaryFileStreamRuvo&) = delete;
    BinaryFileStreamRuvo& operator=(const BinaryFileStreamRuvo&) = delete;

    // An existing file for reading; false when it cannot be opened.
    bool openRead(const std::u16string& path);
    void close();
    bool isOpen() const;

    void seek(int64_t position) override;
    void read(void* buffer, int64_t count) override;
    void write(const void* buffer, int64_t count) override;
    // The position of the next byte read; the file size (both throw on a closed handle).
    int64_t position() const;
    int64_t size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where an entry's bytes are: a file, an offset and a size. The empty location has an empty path.
struct ResourceLocation {
    std::u16string path;
    int64_t offset { 0 };
    int64_t size { 0 };

    bool empty() const { return path.empty(); }
};

// The blocks that partition the archive file, in table order, and the index from id to block.
class BlockAllocationTable {
public:
    struct Block {
        bool hasId { false };
        int64_t offset { 0 };
        int64_t size { 0 };
        int32_t id { -1 };
    };
    static constexpr int32_t MaxId = 0xFFFFFF;
    static constexpr uint64_t Limit = ~uint64_t(0) - 1; // 2^64 - 2

    // Appends a block at the running end; false when the size or the end passes the limit, the offset is not
    // the running end, or the id is neither -1 nor a free id in 0..MaxId.
    bool registerBlock(int32_t id, int64_t offset, int64_t size);
    // The block of an id, or none for a negative or unknown id.
    std::optional<Block> getBlock(int32_t id) const;

    uint64_t runningEnd() const { return m_runningEnd; }
    const std::vector<Block>& blocks() const { return m_blocks; }

private:
    std::vector<Block> m_blocks;
    // Keyed by id: a table names few of the 16,777,216 possible ids, so the index holds only those.
    std::unordered_map<int32_t, size_t> m_index;
    uint64_t m_runningEnd { 0 };
};

// A child's properties: name to value bytes (the value's first byte is its type).
using PropertyMap = std::map<std::string, std::string>;

// Typed property values; a missing property, another type tag or another length give none.
std::optional<std::string> getStringProperty(const PropertyMap& properties, const std::string& name);
std::optional<int32_t> getInt32Property(const PropertyMap& properties, const std::string& name);
std::optional<int64_t> getInt64Property(const PropertyMap& properties, const std::string& name);

// The content kinds of a child ("CTYPE").
enum : int32_t {
    ContentBlock = 0,
    ContentCollection = 1,
    ContentExternalFile = 2,
};

// A directory of the archive: its children by name (byte order), each a property map and, for a
// sub-collection, the collection once read.
class Collection {
public:
    struct Entry {
        PropertyMap properties;
        std::shared_ptr<Collection> collection;
    };

    Collection(Collection* parent, int32_t blockId) : m_parent(parent), m_blockId(blockId) {}
    ~Collection();
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    // Refuses a child without a string "NAME", with a "CTYPE" other than the int32 0, 1 or 2, without an
    // int32 "BID" unless it is an external file, or whose name is taken.
    bool addChild(PropertyMap properties);
    Entry* findChild(const std::string& name);
    std::map<std::string, Entry>& children() { return m_children; }

    Collection* parent() const { return m_parent; }
    int32_t blockId() const { return m_blockId; }

private:
    Collection* m_parent;
    int32_t m_blockId;
    std::map<std::string, Entry> m_children;
};

// The content kind of a child: absent counts as 0; none for a value other than the int32 0, 1 or 2.
std::optional<int32_t> getContentKind(const PropertyMap& properties);

// From index i on: the index of the first '/' or '\', the length of s when there is none, or -1 when a byte
// below 0x20 or from 0x80 up comes first.
int64_t findPathSeparator(const std::string& s, size_t i);

// "EXTF-PATH" bytes, in the ANSI code page and relative to the archive's folder, as a relative path with
// '/' separators and no "." or ".." left; none when it is empty, absolute, names a drive or a stream (':'),
// holds a NUL or climbs out of the folder.
std::optional<std::u16string> normalizeExternalPath(const std::string& bytes);

class GarFile {
public:
    // Collections nest at most this deep below the root.
    static constexpr int MaxDepth = 64;

    GarFile();
    ~GarFile();
    GarFile(const GarFile&) = delete;
    GarFile& operator=(const GarFile&) = delete;

    // Opens the file and reads its header, block table and root collection. Returns "" on success, else
    // the error text; a failed open leaves nothing open.
    std::string open(const std::u16string& path);
    // Reads every sub-collection below the root, depth first.
    std::string loadAllCollections();
    // Closes the file; lookups keep working on what was read.
    void closeFile();
    // Resolves an in-archive path ("/models/cube.r3m") and fills the location when one is passed.
    std::string getResourceLocation(const std::string& path, ResourceLocation* location);

    // The collection that holds the path's last resolvable component, and the rest of the path. Throws
    // gar::IOException.
    std::pair<Collection*, std::string> walkPath(const std::string& path);
    // walkPath, requiring a single remaining component. Throws gar::IOException.
    std::pair<Collection*, std::string> resolvePath(const std::string& path);

    const std::u16string& path() const;
    const std::u16string& directory() const;
    int32_t rootBlockId() const;
    const BlockAllocationTable* blockTable() const;
    Collection* rootCollection() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
