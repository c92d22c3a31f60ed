/*
 * Maps code offsets to label numbers and back. Each CodeLabelTable holds sorted entries relative
 * to its base, so label first + k sits at base + entries[k]. tableFor picks the table whose range
 * holds a section offset, and labelAtOrBefore searches inside one table.
 */
#include "scenario/CodeSection.h"

#include <algorithm>

namespace tyr {

std::optional<CodeLabelTable::Label> CodeLabelTable::labelAtOrBefore(uint32_t sectionOffset) const
{
    if (m_entries->empty() || sectionOffset < m_base)
        return std::nullopt;
    uint32_t wanted = sectionOffset - m_base;
    auto& entries = *m_entries;
    // lower_bound finds the first entry not below wanted. Past the end, the last entry is the
    // nearest. On a miss, step back one; at the front nothing lies at or before. Example: base
    // 100, entries {4, 10}, offset 107 gives wanted 7, which lands on 10, steps back to 4, and
    // yields offset 104 with label first + 0.
    auto it = std::lower_bound(entries.begin(), entries.end(), wanted);
    if (it == entries.end())
        --it;
    else if (*it != wanted) {
        if (it == entries.begin())
            return std::nullopt;
        --it;
    }
    auto index = static_cast<uint32_t>(it - entries.begin());
    return Label { m_base + *it, m_firstLabel + index };
}

bool CodeLabelTable::holdsLabel(uint32_t number) const
{
    // Widening to 64 bits keeps first + count from wrapping near the top of the u32 range.
    return number >= m_firstLabel && static_cast<uint64_t>(number) < static_cast<uint64_t>(m_firstLabel) + count();
}

uint32_t CodeLabelTable::labelOffset(uint32_t number) const
{
    return m_base + entry(number - m_firstLabel);
}

const CodeLabelTable* CodeSection::tableFor(uint32_t sectionOffset) const
{
    // upper_bound gives the first table whose base is above the offset, so the one before it has
    // the greatest base not above.
    auto above = std::upper_bound(labelTables.begin(), labelTables.end(), sectionOffset,
        [](uint32_t offset, const CodeLabelTable& table) { return offset < table.base(); });
    if (above == labelTables.begin())
        return nullptr;
    return &*(above - 1);
}

}
