/*
 * Collects sections, label tables, options, exports, types, variables and resources, all tied to
 * labels in one CodeAssembler. Label offsets are resolved only in writer(), so labels may be
 * referenced before they are bound, but all must be bound by then. writer() emits chunks in a
 * fixed order: CHAR, OPTN, then CZIT, DTDE, VARI and EXPL when they have content, then CODE and
 * RES2.
 */
#include "tests/support/scenario/ScenarioBuilder.h"

#include <stdexcept>

namespace tyr::test {

// The code assembler is given the code-text code page, not the file code page.
ScenarioBuilder::ScenarioBuilder(int fileCodePage, int codeTextCodePage, int vmStringCodePage)
    : m_codePages { fileCodePage, codeTextCodePage, vmStringCodePage }
    , m_code(codeTextCodePage)
{
}

ScenarioBuilder& ScenarioBuilder::section(const std::string& name, Label start)
{
    m_sections.push_back({ name, start });
    return *this;
}

ScenarioBuilder& ScenarioBuilder::labelTable(const std::string& sectionName, uint32_t firstNumber, std::vector<Label> labels, bool u16Entries)
{
    // The section is looked up by name at call time, so section() must come first. If two sections
    // share a name, the first one added gets the table.
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i].name == sectionName) {
            m_tables.push_back({ i, firstNumber, std::move(labels), u16Entries });
            return *this;
        }
    }
    throw std::logic_error("label table for an unknown section");
}

ScenarioBuilder& ScenarioBuilder::option(const std::string& key, OptionNode value)
{
    m_options.emplace_back(key, std::move(value));
    return *this;
}

ScenarioBuilder& ScenarioBuilder::exportFunction(const std::string& name, Label entry)
{
    m_exports.emplace_back(name, entry);
    return *this;
}

uint32_t ScenarioBuilder::type(const std::string& name, TypeNode type)
{
    m_types.emplace_back(name, std::move(type));
    // The returned index is the type's position in registration order, starting at 0.
    return static_cast<uint32_t>(m_types.size() - 1);
}

ScenarioBuilder& ScenarioBuilder::variables(int32_t gameType, int32_t systemType)
{
    m_variables[0] = gameType;
    m_variables[1] = systemType;
    m_hasVariables = true;
    return *this;
}

VyrWriter ScenarioBuilder::writer() const
{
    std::vector<VyrWriter::Section> sections;
    for (auto& pending : m_sections)
        sections.push_back({ pending.name, m_code.offsetOf(pending.start), {} });
    for (auto& table : m_tables) {
        auto& section = sections[table.section];
        // The base is the first label's offset from the section start, and each entry is measured
        // from that base. For example, a section at 100 with labels at 120 and 150 gives base 20
        // and entries 0 and 30. An empty label list leaves the base at 0.
        VyrWriter::LabelTable written { table.u16Entries, 0, table.firstNumber, {} };
        if (!table.labels.empty())
            written.base = m_code.offsetOf(table.labels.front()) - section.start;
        for (auto label : table.labels)
            written.entries.push_back(m_code.offsetOf(label) - section.start - written.base);
        section.labelTables.push_back(std::move(written));
    }

    std::vector<OptionNode::Entry> options = m_options;
    std::vector<std::pair<std::string, uint32_t>> exports;
    std::vector<OptionNode::Entry> exportMap;
    // Each export is written twice: its offset goes into EXPL, and it also becomes an integer
    // entry of the EXPORT_FUNS map, appended after the test's own options.
    for (auto& [name, label] : m_exports) {
        exports.emplace_back(name, m_code.offsetOf(label));
        exportMap.emplace_back(name, OptionNode::integer(static_cast<int32_t>(m_code.offsetOf(label))));
    }
    if (!exportMap.empty())
        options.emplace_back("EXPORT_FUNS", OptionNode::map(std::move(exportMap)));

    VyrWriter writer;
    // CHAR is written first because optionChunk encodes string nodes with the file code page that
    // charChunk records.
    writer.charChunk(static_cast<uint32_t>(m_codePages[0]), static_cast<uint32_t>(m_codePages[1]), static_cast<uint32_t>(m_codePages[2]));
    writer.optionChunk(OptionNode::map(std::move(options)));
    if (!sections.empty())
        writer.sectionChunk(sections);
    if (!m_types.empty())
        writer.typeChunk(m_types);
    if (m_hasVariables)
        writer.variableChunk(m_variables[0], m_variables[1]);
    if (!exports.empty())
        writer.exportChunk(exports);
    writer.codeChunk(m_code.finish());
    writer.resourceChunk(m_resources);
    return writer;
}

}
