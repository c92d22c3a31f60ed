#pragma once

#include "scenario/CodeSection.h"
#include "scenario/ResourceEntry.h"
#include "scenario/VyrOption.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ketvm {
class TypeManager;
}

namespace ruvo::io {
class InputStream;
class OutputStream;
}

namespace tyr {

class VyrReaderEventListener;

// The scenario file (".vyr5"), read in one pass and held for the whole run: code pages, runtime
// file list, option tree, code sections with label tables, VM types, variable block types, exported
// functions, the unscrambled code, the resource table and the debug source tables.
class VyrReader {
public:
    static constexpr uint32_t kFormatVersion = 110000;
    static constexpr int kMaxNesting = 256; // nested types and option nodes

    VyrReader();
    ~VyrReader();

    // Reads the file at the path. On success the new tables replace the old ones (tables for which
    // the file has no chunk are kept) and the path and its directory are stored. On any failure
    // (missing file, wrong magic or version, malformed data) nothing changes and false is returned.
    bool readFile(const std::u16string& path);
    // Reads a scenario from a stream with the same rules, without touching the path.
    bool readStream(ruvo::io::InputStream& stream);
    // Reads the stored path again; on success tells every listener, in registration order.
    bool load();

    // Why the last read failed. Open: the file could not be opened (failureText holds the system's
    // reason). Format: it is not a scenario file of this format version, or it is damaged
    // (failureText says what the reader found: the chunk and the check). None after a success and
    // for the other failures, which report themselves.
    enum class Failure { None, Open, Format };
    Failure failure() const { return m_failure; }
    const std::string& failureText() const { return m_failureText; }
    void addListener(VyrReaderEventListener* listener) { m_listeners.push_back(listener); }

    const std::u16string& path() const { return m_path; }
    const std::u16string& directory() const { return m_directory; }
    // The directory followed by the relative path (plain concatenation).
    std::u16string resolvePath(const std::u16string& relative) const { return m_directory + relative; }

    // True once a "CHAR" chunk set the code pages (they are 0 before).
    bool hasCodePages() const { return m_content.codePagesRead; }
    // The chunks of unknown tags the last read skipped, each as "\"TAG\" (n bytes at byte m)".
    const std::vector<std::string>& skippedChunks() const { return m_content.skippedChunks; }

    int fileCodePage() const { return m_content.codePages[0]; }
    int codeTextCodePage() const { return m_content.codePages[1]; }
    int vmStringCodePage() const { return m_content.codePages[2]; }

    int getRuntimeFileCount() const { return static_cast<int>(m_content.runtimeFiles.size()); }
    // Entry i, or null when i is out of range.
    const std::u16string* getRuntimeFile(int index) const;

    const VyrOptionMapPtr& optionRoot() const { return m_content.options; }
    VyrOptionMapPtr getOptionMap(const std::string& key) const;
    int32_t getOptionInt(const std::string& key, int32_t defaultValue) const;
    std::u16string getOptionString(const std::string& key, const std::u16string& defaultValue) const;
    VyrOptionTuplePtr getOptionTuple(const std::string& key) const;
    // The same lookups for a reader that may be null; a null reader gives the default.
    static int32_t getOptionInt(const VyrReader* reader, const std::string& key, int32_t defaultValue);
    static std::u16string getOptionString(const VyrReader* reader, const std::string& key, const std::u16string& defaultValue);

    // The code bytes. The buffer is shared so that a code reader can keep it alive across reloads.
    const uint8_t* code() const { return m_content.code->data(); }
    uint32_t codeLength() const { return static_cast<uint32_t>(m_content.code->size()); }
    const std::shared_ptr<const std::vector<uint8_t>>& codeBuffer() const { return m_content.code; }

    const std::vector<CodeSection>& sections() const { return m_content.sections; }
    uint32_t sectionCount() const { return static_cast<uint32_t>(m_content.sections.size()); }
    // The section that contains the code offset, or the section count for none.
    uint32_t sectionIndexOf(int64_t offset) const;
    // The first section with exactly that name, or the section count.
    uint32_t findSection(const std::string& name) const;
    // [start, end) of a section inside the code: the end is the next section's start (not below the
    // start, not above the code length) or the code length for the last section.
    std::pair<uint32_t, uint32_t> sectionRange(uint32_t index) const;

    const std::shared_ptr<ketvm::TypeManager>& typeManager() const { return m_content.types; }
    int32_t gameVariableTypeIndex() const { return m_content.gameVariableType; }
    int32_t systemVariableTypeIndex() const { return m_content.systemVariableType; }
    const std::vector<ExportedFunction>& exportedFunctions() const { return m_content.exports; }

    // Until a marker is attached no read marks are set.
    void attachReadCheckList(ResourceReadMarker* marker) { m_readMarker = marker; }
    int getResourceCount() const { return static_cast<int>(m_content.resources.size()); }
    // The entry, or null for an index out of range; a valid index is marked read.
    const ResourceEntry* getResource(int index);
    // The name, empty when out of range.
    std::string getResourceName(int index) const;
    // -1 for an empty or unknown name; of two resources with one name the first is found.
    int findResourceIndex(const std::string& name) const;

    const std::u16string& debugText() const { return m_content.debugText; }
    const std::vector<SourcePositionTable>& sourcePositionTables() const { return m_content.sourceTables; }

    // The "CodePointer" sizes used by saved code positions, read from the options at first use
    // and kept for the rest of the run (a reload does not change them).
    struct CodePointerOptions {
        int32_t contextLenBack { 256 };
        int32_t contextLenFore { 256 };
        int32_t matchingLenBack { 2 };
        int32_t matchingLenFore { 4 };
    };
    const CodePointerOptions& codePointerOptions() const;

private:
    struct Content {
        int codePages[3] { 0, 0, 0 };
        bool codePagesRead { false };
        std::vector<std::string> skippedChunks;
        std::vector<std::u16string> runtimeFiles;
        VyrOptionMapPtr options;
        std::vector<CodeSection> sections;
        std::shared_ptr<ketvm::TypeManager> types;
        int32_t gameVariableType { -1 };
        int32_t systemVariableType { -1 };
        std::vector<ExportedFunction> exports;
        std::shared_ptr<const std::vector<uint8_t>> code;
        std::vector<ResourceEntry> resources;
        std::unordered_map<std::string, int> resourceIndex;
        std::u16string debugText;
        std::vector<SourcePositionTable> sourceTables;
    };
    class ChunkParser;

    // Reads header and chunks into the content; false on any failure (the content is then partly
    // changed, and why says what was wrong).
    static bool parse(ruvo::io::InputStream& stream, Content& content, std::string& why);
    static void readChunks(ruvo::io::InputStream& stream, Content& content);

    std::u16string m_path;
    std::u16string m_directory;
    Failure m_failure { Failure::None };
    std::string m_failureText;
    ResourceReadMarker* m_readMarker { nullptr };
    Content m_content;
    std::vector<VyrReaderEventListener*> m_listeners;
    mutable std::optional<CodePointerOptions> m_codePointerOptions;
};

// Saves a resource index as the resource's name (u32 length and bytes; empty for an index out of range),
// so that saved games survive a renumbering of the scenario's resources.
void writeResourceIndex(ruvo::io::OutputStream& stream, const VyrReader& reader, int index);
// Reads a resource saved by its name (u32 length, at most 0x100000 bytes): -1 for an empty name;
// ruvo::io::IOFormatException for a name the scenario no longer has.
int readResourceIndex(ruvo::io::InputStream& stream, const VyrReader& reader);

}
