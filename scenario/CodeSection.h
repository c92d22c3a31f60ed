#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tyr {

// One label table of a code section: label first + k stands for the code offset
// section start + base + entries[k]. Entries are offsets relative to the base, sorted ascending
// by the file's promise, and kept as stored (u16 tables are widened to u32 in memory).
class CodeLabelTable {
public:
    struct Label {
        uint32_t offset; // relative to the section start
        uint32_t number;
    };

    CodeLabelTable(uint32_t base, uint32_t firstLabel, std::shared_ptr<const std::vector<uint32_t>> entries)
        : m_base(base), m_firstLabel(firstLabel), m_entries(std::move(entries)) {}

    uint32_t base() const { return m_base; }
    uint32_t firstLabel() const { return m_firstLabel; }
    uint32_t count() const { return static_cast<uint32_t>(m_entries->size()); }
    uint32_t entry(uint32_t index) const { return (*m_entries)[index]; }

    // The nearest label at or before a section-relative offset at or above the base, or none.
    std::optional<Label> labelAtOrBefore(uint32_t sectionOffset) const;
    // Whether the label number lies in [first, first + count).
    bool holdsLabel(uint32_t number) const;
    // The section-relative offset of a label that holdsLabel() accepts (base + entry, modulo 2^32).
    uint32_t labelOffset(uint32_t number) const;

private:
    uint32_t m_base;
    uint32_t m_firstLabel;
    std::shared_ptr<const std::vector<uint32_t>> m_entries;
};

struct CodeSection {
    std::string name;
    uint32_t start { 0 };
    std::vector<CodeLabelTable> labelTables; // ascending by base

    // The table with the greatest base not above the section-relative offset, or null.
    const CodeLabelTable* tableFor(uint32_t sectionOffset) const;
};

struct ExportedFunction {
    std::string name;
    uint32_t offset { 0 };
};

// A debug source table of the scenario, kept as read; nothing in the runtime interprets it.
struct SourcePositionTable {
    std::u16string fileName;
    uint32_t firstValue { 0 };
    uint32_t secondValue { 0 };
    uint32_t count { 0 };
    std::shared_ptr<const std::vector<uint16_t>> firstValues;
    std::shared_ptr<const std::vector<uint16_t>> secondValues;
};

}
