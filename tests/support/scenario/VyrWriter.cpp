/*
 * Builds a scenario file by appending chunks, in call order, to one buffer; each chunk is a
 * four-character tag, a u32 size and a body. bytes() puts the magic and version in front of the
 * chunks and, when m_withEnds is set, appends an empty ENDS chunk. The typed helpers build chunk
 * bodies, while rawChunk with a declared size and rawBytes let a test write inconsistent data.
 * charChunk stores the file code page that a later optionChunk uses, so CHAR must precede OPTN.
 */
#include "tests/support/scenario/VyrWriter.h"

#include "scenario/VyrCodeScrambler.h"

#include <fstream>
#include <stdexcept>

namespace tyr::test {

VyrWriter& VyrWriter::charChunk(uint32_t fileCodePage, uint32_t codeTextCodePage, uint32_t vmStringCodePage)
{
    m_fileCodePage = static_cast<int>(fileCodePage);
    ByteWriter body;
    // The fourth field is always written as zero.
    body.u32(fileCodePage).u32(codeTextCodePage).u32(vmStringCodePage).u32(0);
    return rawChunk("CHAR", body.data());
}

VyrWriter& VyrWriter::runtimeFileChunk(const std::vector<std::string>& files)
{
    ByteWriter body;
    body.u32(static_cast<uint32_t>(files.size()));
    for (auto& file : files)
        body.zstring(file);
    return rawChunk("RTFC", body.data());
}

VyrWriter& VyrWriter::optionChunk(const OptionNode& root)
{
    ByteWriter body;
    root.write(body, m_fileCodePage);
    return rawChunk("OPTN", body.data());
}

VyrWriter& VyrWriter::sectionChunk(const std::vector<Section>& sections, bool withLabelTables)
{
    ByteWriter body;
    body.u32(static_cast<uint32_t>(sections.size()));
    for (auto& section : sections)
        body.zstring(section.name).u32(section.start);
    // The label tables follow a CZPT tag, one group per section in section order. Each group has a
    // table count, and each table has its width flag, base, first label number, entry count and
    // entries.
    if (withLabelTables) {
        body.tag("CZPT");
        for (auto& section : sections) {
            body.u32(static_cast<uint32_t>(section.labelTables.size()));
            for (auto& table : section.labelTables) {
                body.u32(table.u16Entries ? 1 : 0).u32(table.base).u32(table.firstLabel);
                body.u32(static_cast<uint32_t>(table.entries.size()));
                for (uint32_t entry : table.entries) {
                    // Narrow entries are truncated to 16 bits, so a value above 65535 loses its
                    // high bits.
                    if (table.u16Entries)
                        body.u16(static_cast<uint16_t>(entry));
                    else
                        body.u32(entry);
                }
            }
        }
    }
    return rawChunk("CZIT", body.data());
}

VyrWriter& VyrWriter::typeChunk(const std::vector<std::pair<std::string, TypeNode>>& types)
{
    ByteWriter body;
    body.u32(static_cast<uint32_t>(types.size()));
    for (auto& [name, type] : types) {
        body.zstring(name);
        type.write(body);
    }
    return rawChunk("DTDE", body.data());
}

VyrWriter& VyrWriter::variableChunk(int32_t gameType, int32_t systemType)
{
    ByteWriter body;
    body.i32(gameType).i32(systemType);
    return rawChunk("VARI", body.data());
}

VyrWriter& VyrWriter::exportChunk(const std::vector<std::pair<std::string, uint32_t>>& functions)
{
    ByteWriter body;
    body.u32(static_cast<uint32_t>(functions.size()));
    for (auto& [name, offset] : functions)
        body.zstring(name).u32(offset);
    return rawChunk("EXPL", body.data());
}

VyrWriter& VyrWriter::codeChunk(const std::vector<uint8_t>& code)
{
    // The code is scrambled in a copy: the caller's buffer stays plain, and CODE holds the
    // scrambled form.
    std::vector<uint8_t> scrambled = code;
    VyrCodeScrambler::scramble(scrambled.data(), scrambled.size());
    return rawChunk("CODE", scrambled);
}

VyrWriter& VyrWriter::resourceChunk(const ResourceTable& table)
{
    return rawChunk("RES2", table.body());
}

VyrWriter& VyrWriter::debugChunk(const std::string& text, const std::vector<DebugTable>& tables)
{
    ByteWriter body;
    body.string(text).u32(static_cast<uint32_t>(tables.size()));
    for (auto& table : tables) {
        body.string(table.fileName).u32(table.firstValue).u32(table.secondValue);
        // Only the firstValues count is written; secondValues follows with no count of its own.
        body.u32(static_cast<uint32_t>(table.firstValues.size()));
        for (uint16_t value : table.firstValues)
            body.u16(value);
        for (uint16_t value : table.secondValues)
            body.u16(value);
    }
    return rawChunk("DSPI", body.data());
}

VyrWriter& VyrWriter::rawChunk(const char* tag, const std::vector<uint8_t>& body)
{
    return rawChunk(tag, body, static_cast<uint32_t>(body.size()));
}

VyrWriter& VyrWriter::rawChunk(const char* tag, const std::vector<uint8_t>& body, uint32_t declaredSize)
{
    // The declared size is written as given, even when it does not match the body's length.
    m_chunks.tag(tag).u32(declaredSize).bytes(body);
    return *this;
}

VyrWriter& VyrWriter::rawBytes(const std::vector<uint8_t>& bytes)
{
    m_chunks.bytes(bytes);
    return *this;
}

std::vector<uint8_t> VyrWriter::bytes() const
{
    ByteWriter file;
    file.bytes(m_magic).u32(m_version).bytes(m_chunks.data());
    if (m_withEnds)
        file.tag("ENDS").u32(0);
    return file.data();
}

void VyrWriter::writeFile(const std::string& path) const
{
    std::vector<uint8_t> data = bytes();
    // An existing file is truncated. Failure to open or to write is detected after the write and
    // raised as std::runtime_error.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

}
