#pragma once

#include "tests/support/scenario/CodeAssembler.h"
#include "tests/support/scenario/VyrWriter.h"

#include <string>
#include <vector>

namespace tyr::test {

// A whole scenario put together from assembled code: sections and label tables given by assembler
// labels, exported functions (written to "EXPL" and to the "EXPORT_FUNS" option map), root options,
// types, variable blocks and resources. writer() gives a VyrWriter holding every chunk, to which a
// test may still add raw chunks before taking its bytes.
class ScenarioBuilder {
public:
    using Label = CodeAssembler::Label;

    ScenarioBuilder(int fileCodePage = 932, int codeTextCodePage = 932, int vmStringCodePage = 932);

    CodeAssembler& code() { return m_code; }
    ResourceTable& resources() { return m_resources; }

    // A code section starting at the label; sections are written in the order added.
    ScenarioBuilder& section(const std::string& name, Label start);
    // A label table of the section: label number first + k stands for labels[k]. The table's base is
    // the first label's offset in the section; labels must be bound in ascending order by build time.
    ScenarioBuilder& labelTable(const std::string& sectionName, uint32_t firstNumber, std::vector<Label> labels, bool u16Entries = false);
    ScenarioBuilder& option(const std::string& key, OptionNode value);
    ScenarioBuilder& exportFunction(const std::string& name, Label entry);
    // Registers a named (or, with an empty name, unnamed) type and returns its index.
    uint32_t type(const std::string& name, TypeNode type);
    ScenarioBuilder& variables(int32_t gameType, int32_t systemType);

    VyrWriter writer() const;
    std::vector<uint8_t> bytes() const { return writer().bytes(); }

private:
    struct PendingTable {
        size_t section;
        uint32_t firstNumber;
        std::vector<Label> labels;
        bool u16Entries;
    };
    struct PendingSection {
        std::string name;
        Label start;
    };

    int m_codePages[3];
    CodeAssembler m_code;
    ResourceTable m_resources;
    std::vector<PendingSection> m_sections;
    std::vector<PendingTable> m_tables;
    std::vector<OptionNode::Entry> m_options;
    std::vector<std::pair<std::string, Label>> m_exports;
    std::vector<std::pair<std::string, TypeNode>> m_types;
    int32_t m_variables[2] { -1, -1 };
    bool m_hasVariables { false };
};

}
