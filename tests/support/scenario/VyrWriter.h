#pragma once

#include "tests/support/scenario/ByteWriter.h"
#include "tests/support/scenario/OptionNode.h"
#include "tests/support/scenario/ResourceTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tyr::test {

// Writes scenario files chunk by chunk, in the order the calls are made, so that tests can repeat,
// reorder or corrupt chunks. bytes() adds the "ENDS" chunk unless omitEnds() was called.
class VyrWriter {
public:
    struct LabelTable {
        bool u16Entries { false };
        uint32_t base { 0 };
        uint32_t firstLabel { 0 };
        std::vector<uint32_t> entries;
    };
    struct Section {
        std::string name;
        uint32_t start { 0 };
        std::vector<LabelTable> labelTables;
    };
    struct DebugTable {
        std::string fileName;
        uint32_t firstValue { 0 };
        uint32_t secondValue { 0 };
        std::vector<uint16_t> firstValues;
        std::vector<uint16_t> secondValues;
    };

    VyrWriter& magic(const std::string& letters) { m_magic = letters; return *this; }
    VyrWriter& version(uint32_t value) { m_version = value; return *this; }
    VyrWriter& omitEnds() { m_withEnds = false; return *this; }

    // The file-string code page also encodes option strings written after this call.
    VyrWriter& charChunk(uint32_t fileCodePage, uint32_t codeTextCodePage, uint32_t vmStringCodePage);
    VyrWriter& runtimeFileChunk(const std::vector<std::string>& files);
    VyrWriter& optionChunk(const OptionNode& root);
    // With label tables the sections are followed by "CZPT" and every section's tables.
    VyrWriter& sectionChunk(const std::vector<Section>& sections, bool withLabelTables = true);
    VyrWriter& typeChunk(const std::vector<std::pair<std::string, TypeNode>>& types);
    VyrWriter& variableChunk(int32_t gameType, int32_t systemType);
    VyrWriter& exportChunk(const std::vector<std::pair<std::string, uint32_t>>& functions);
    // Plain code, scrambled as the format stores it.
    VyrWriter& codeChunk(const std::vector<uint8_t>& code);
    VyrWriter& resourceChunk(const ResourceTable& table);
    VyrWriter& debugChunk(const std::string& text, const std::vector<DebugTable>& tables);
    // Any chunk; the declared size defaults to the body's size.
    VyrWriter& rawChunk(const char* tag, const std::vector<uint8_t>& body);
    VyrWriter& rawChunk(const char* tag, const std::vector<uint8_t>& body, uint32_t declaredSize);
    // Bytes appended after the last chunk (before "ENDS" unless it is omitted).
    VyrWriter& rawBytes(const std::vector<uint8_t>& bytes);

    std::vector<uint8_t> bytes() const;
    // Writes bytes() to a file; throws std::runtime_error on failure.
    void writeFile(const std::string& path) const;

private:
    std::string m_magic { "VYR5" };
    uint32_t m_version { 110000 };
    bool m_withEnds { true };
    int m_fileCodePage { 0 };
    ByteWriter m_chunks;
};

}
